// The handle table: kernel objects by handle number. A handle is a descriptor of its own, so
// handle numbers never collide with descriptors the process holds otherwise.
#include <fcntl.h>
#include <unistd.h>

#include <unordered_map>

#include "kernel_internal.h"

namespace tolvane::kernel {
namespace {

std::mutex tableLock;
std::unordered_map<int, std::shared_ptr<Waitable>>& Table() {
  static std::unordered_map<int, std::shared_ptr<Waitable>> table;
  return table;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<Waitable> object, bool inheritable) {
  int fd = fcntl(object->PollDescriptor(), inheritable ? F_DUPFD : F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return FailWithErrno<HANDLE>(nullptr);
  std::lock_guard guard(tableLock);
  Table()[fd] = std::move(object);
  return HandleOf(fd);
}

std::shared_ptr<Waitable> LookupHandle(HANDLE handle) {
  std::lock_guard guard(tableLock);
  auto it = Table().find(DescriptorOf(handle));
  return it == Table().end() ? nullptr : it->second;
}

}  // namespace tolvane::kernel

using namespace tolvane::kernel;

BOOL CloseHandle(HANDLE handle) {
  int fd = DescriptorOf(handle);
  std::shared_ptr<Waitable> object;
  {
    std::lock_guard guard(tableLock);
    auto it = Table().find(fd);
    if (it != Table().end()) {
      object = std::move(it->second);
      Table().erase(it);
    }
  }
  ForgetSharedOpen(fd);
  // The object may outlive its handle (a running thread, an event other handles share).
  if (fd < 0 || close(fd) != 0) return FailWithErrno(FALSE);
  return TRUE;
}
