// Internals of the kernel part of the layer shared by its files and by the window part
// (which waits on kernel objects together with its X connection).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "../win32_kernel.h"

namespace tolvane::kernel {

// A kernel object behind a handle. Every object has a descriptor that polls readable while the
// object may be signalled; the state itself is decided under the object's own lock.
class Waitable {
 public:
  virtual ~Waitable() = default;
  virtual int PollDescriptor() const = 0;
  // True when signalled; an automatic-reset object is reset by a successful acquire.
  virtual bool TryAcquire() = 0;
};

// Registers an object under a new handle: a duplicate of its descriptor numbered 3 or higher.
HANDLE RegisterHandle(std::shared_ptr<Waitable> object, bool inheritable = false);
// The object behind a handle, or none for a plain descriptor.
std::shared_ptr<Waitable> LookupHandle(HANDLE handle);

inline int DescriptorOf(HANDLE handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }
inline HANDLE HandleOf(int descriptor) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(descriptor)); }

// Sets the thread's last error from errno and returns the given failure value.
template <typename T>
T FailWithErrno(T result) {
  SetLastError(static_cast<DWORD>(errno));
  return result;
}

// The user's private runtime directory ($XDG_RUNTIME_DIR/vorel, else /tmp/vorel-<uid>), created
// mode 0700 and checked to belong to the user. Empty when it cannot be made; errno tells why.
std::string UserRuntimeDirectory();
// The per-user directory that holds named objects of this session (created mode 0700 and checked
// to belong to the user). Empty when it cannot be made; errno tells why.
std::string NamedObjectDirectory();
void NoteCreatedNamedObject(const std::string& path);
void ForgetCreatedNamedObject(const std::string& path);
// Removes the named objects this process created; called on every way out of the process.
void RemoveCreatedNamedObjects();

// Waits until one of the handles is signalled or the time runs out. `extraDescriptor`, when not
// -1, is polled too: when no handle is signalled but it is readable, the result is `count`
// (the window part passes a descriptor of its message queue here).
DWORD WaitForHandles(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds, int extraDescriptor);

}  // namespace tolvane::kernel
