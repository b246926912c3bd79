// Waiting on kernel objects and descriptors together with one poll(2): the thread sleeps in the
// kernel until a descriptor becomes readable or the time runs out, then the objects decide.
#include <poll.h>
#include <time.h>

#include <vector>

#include "kernel_internal.h"

namespace tolvane::kernel {
namespace {

// The monotonic clock does not follow changes of the system time, so setting the clock neither
// stretches nor cuts a wait.
int64_t NowMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Entry i belongs to pollfd i in WaitForHandles. The shared pointer keeps the object alive while
// the thread sleeps.
struct Entry {
  int fd;
  std::shared_ptr<Waitable> object;  // none for a plain descriptor
};

// poll takes an int, so a longer wait is done in rounds: 3000000000 ms sleeps at most 2147483647
// first, then the remaining 852516353.
int PollTimeout(int64_t milliseconds) {
  return static_cast<int>(milliseconds > 0x7fffffff ? 0x7fffffff : milliseconds);
}

bool DescriptorSignalled(short revents) { return (revents & (POLLIN | POLLHUP | POLLERR)) != 0; }

}  // namespace

DWORD WaitForHandles(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds, int extraDescriptor) {
  if (waitAll) {
    SetLastError(ERROR_NOT_SUPPORTED);  // nothing here waits for all of several objects
    return WAIT_FAILED;
  }
  if (count > MAXIMUM_WAIT_OBJECTS || (count == 0 && extraDescriptor < 0) || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<Entry> entries;
  std::vector<pollfd> fds;
  for (DWORD i = 0; i < count; ++i) {
    Entry entry{DescriptorOf(handles[i]), LookupHandle(handles[i])};
    // poll skips negative descriptors, so such a handle would never end an infinite wait.
    if (entry.fd < 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    entries.push_back(entry);
    fds.push_back({entry.fd, POLLIN, 0});
  }
  if (extraDescriptor >= 0) fds.push_back({extraDescriptor, POLLIN, 0});

  const bool forever = milliseconds == INFINITE;
  const int64_t deadline = forever ? 0 : NowMilliseconds() + milliseconds;
  int timeout = forever ? -1 : PollTimeout(milliseconds);
  for (;;) {
    int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) return FailWithErrno(WAIT_FAILED);
    for (auto& fd : fds) {
      // A closed descriptor makes poll return at once each time; failing here keeps the loop from
      // spinning.
      if (fd.revents & POLLNVAL) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
      }
    }
    if (ready > 0) {
      for (DWORD i = 0; i < count; ++i) {
        if (!DescriptorSignalled(fds[i].revents)) continue;
        // Readable is only a hint: another thread may have taken the object since, and then the
        // wait goes on. The lowest index wins.
        if (!entries[i].object || entries[i].object->TryAcquire()) return WAIT_OBJECT_0 + i;
      }
      // The extra descriptor was pushed last, hence back().
      if (extraDescriptor >= 0 && DescriptorSignalled(fds.back().revents)) return count;
    }
    if (forever) continue;
    // Counting from the fixed deadline keeps signals and lost races from lengthening the wait.
    // With 0 ms, poll runs once and this returns.
    int64_t left = deadline - NowMilliseconds();
    if (left <= 0) return WAIT_TIMEOUT;
    timeout = PollTimeout(left);
  }
}

}  // namespace tolvane::kernel

using namespace tolvane::kernel;

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForHandles(1, &handle, false, milliseconds, -1);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  return WaitForHandles(count, handles, waitAll != 0, milliseconds, -1);
}
