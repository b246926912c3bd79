// Waiting for a named event to be reset. A named event is a FIFO that holds a byte while it is
// signalled (events.cpp). Cut down to one page, the FIFO is writable exactly while it is empty:
// a byte in it fills its only buffer, and the reader that drains it wakes those who wait to
// write. So a poll for writing sleeps until a waiter has taken the event or it was reset.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/posix.h"

namespace tolvane::kernel {
namespace {

bool WritableOnlyWhenEmpty(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  long page = sysconf(_SC_PAGESIZE);
  return fcntl(fd, F_SETPIPE_SZ, static_cast<int>(page)) == page;
}

}  // namespace

bool WaitUntilEventReset(HANDLE event, HANDLE stop, DWORD milliseconds) {
  const int fd = DescriptorOf(event);
  if (!WritableOnlyWhenEmpty(fd)) return false;
  pollfd fds[2] = {{fd, POLLOUT, 0}, {stop ? DescriptorOf(stop) : -1, POLLIN, 0}};
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD waited = GetTickCount() - start;
    const DWORD left = waited < milliseconds ? milliseconds - waited : 0;
    int ready = poll(fds, 2, static_cast<int>(left > 0x7fffffff ? 0x7fffffff : left));
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0 && (fds[0].revents & POLLOUT)) return true;
    if (ready > 0 && (fds[0].revents & (POLLERR | POLLNVAL))) return false;
    if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) return false;
    if (ready == 0 && left == 0) return false;
  }
}

}  // namespace tolvane::kernel
