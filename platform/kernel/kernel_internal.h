// Internals of the kernel part of the layer, shared by its files only; other parts and programs
// use posix.h.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "posix.h"

namespace tolvane::kernel {

// A kernel object behind a handle. Every object has a descriptor that polls readable while the
// object may be signalled; the state itself is decided under the object's own lock.
class Waitable {
 public:
  virtual ~Waitable() = default;
  virtual int PollDescriptor() const = 0;
  // Called once its descriptor polled readable: true when the object is signalled; an
  // automatic-reset object is reset by a successful acquire.
  virtual bool TryAcquire() = 0;
};

// Registers an object under a new handle: a duplicate of its descriptor numbered 3 or higher.
HANDLE RegisterHandle(std::shared_ptr<Waitable> object, bool inheritable = false);
// The object behind a handle, or none for a plain descriptor.
std::shared_ptr<Waitable> LookupHandle(HANDLE handle);

// Sets the thread's last error from errno and returns the given failure value.
template <typename T>
T FailWithErrno(T result) {
  SetLastError(static_cast<DWORD>(errno));
  return result;
}

// Drops the share mode of a file opened on `fd`; called when its handle is closed.
void ForgetSharedOpen(int fd);

// NamedObjectDirectory(), checked once for each choice of the variables that name it: named
// objects are made and opened often. A caller that finds the directory gone forgets it and
// asks again, which makes it anew.
std::string CachedNamedObjectDirectory();
void ForgetCachedNamedObjectDirectory();

// Removes the named objects this process created; called on every way out of the process.
void RemoveCreatedNamedObjects();

// Runs what the layer's parts registered with CallBeforeProcessExit, once.
void RunWorkBeforeProcessExit();

}  // namespace tolvane::kernel
