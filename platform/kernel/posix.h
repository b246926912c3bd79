// What the project's own Linux programs (the IDE host, the debugging transport, the window part
// of the layer, the tests) use of the kernel part beyond the Win32 API: handles as descriptors,
// the session directory that holds named objects, and a wait that takes one more descriptor.
#pragma once

#include <cstdint>
#include <string>

#include "../win32_kernel.h"

namespace tolvane::kernel {

inline int DescriptorOf(HANDLE handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }
inline HANDLE HandleOf(int descriptor) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(descriptor)); }

// The user's private runtime directory, created mode 0700 and checked to belong to the user: the
// first of $XDG_RUNTIME_DIR/vorel, $TMPDIR/vorel-<uid> (/tmp without TMPDIR) and the user's cache
// directory's vorel that can be taken. Empty when none can; errno and
// NamedObjectDirectoryProblem() tell why.
std::string UserRuntimeDirectory();
// The per-user directory that holds named objects of this session (created mode 0700 and checked
// to belong to the user). Empty when it cannot be made; errno tells why.
std::string NamedObjectDirectory();
// Which paths the last failed UserRuntimeDirectory() or NamedObjectDirectory() refused, and why.
std::string NamedObjectDirectoryProblem();
// A file made in the session directory that the process removes on every way out of it.
void NoteCreatedNamedObject(const std::string& path);
void ForgetCreatedNamedObject(const std::string& path);

// Waits until one of the handles is signalled or the time runs out. `extraDescriptor`, when not
// -1, is polled too: when no handle is signalled but it is readable, the result is `count`
// (the window part passes a descriptor of its message queue here).
DWORD WaitForHandles(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds, int extraDescriptor);

// Waits until a named event is no longer signalled (a waiter took it, or it was reset): true
// then; false when `stop` (a handle or descriptor, or null) became readable first, the time ran
// out, or the handle is not a named event.
bool WaitUntilEventReset(HANDLE event, HANDLE stop, DWORD milliseconds);

}  // namespace tolvane::kernel
