// The Win32 subset the runner is written against. On Windows it includes the system headers;
// on Linux it declares the project's own layer, one header per part.
#pragma once

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#include <commdlg.h>
#include <windowsx.h>  // GET_X_LPARAM, GET_Y_LPARAM
#include <fcntl.h>
#include <io.h>
#else
#include "win32_types.h"
#include "win32_kernel.h"
#include "kernel/posix.h"
#if __has_include("win32_user.h")
#include "win32_user.h"
#endif
#if __has_include("win32_gdi.h")
#include "win32_gdi.h"
#endif
#if __has_include("win32_comdlg.h")
#include "win32_comdlg.h"
#endif
#endif

// ---- The few things that differ between the two systems the runner builds for.
#ifdef _WIN32
// Between a directory and the name in it, as GetModuleFileNameA returns paths.
constexpr char kPathSeparator = '\\';
// A drive's root directory, such as C:\ with its backslash, keeps its final separator where
// other directories drop it.
constexpr int kRootDirectoryLength = 3;
// The debugging transport that the runner loads from its own directory before the VM's agent.
constexpr char kTransportLibraryFile[] = "dt_shmem.dll";
// Reads one character from a stream that only the calling thread uses, without its lock.
inline int GetCharUnlocked(FILE* stream) { return _getc_nolock(stream); }
// Whether a waiter took the named event within the time, the wait ending early when `stop` is
// signalled. Windows cannot wait for an event's reset: there it is never known.
inline bool WaitUntilEventTaken(HANDLE, HANDLE, DWORD) { return false; }
#else
constexpr char kPathSeparator = '/';
constexpr int kRootDirectoryLength = 1;
constexpr char kTransportLibraryFile[] = "libdt_shmem.so";
inline int GetCharUnlocked(FILE* stream) { return getc_unlocked(stream); }
inline bool WaitUntilEventTaken(HANDLE event, HANDLE stop, DWORD milliseconds) {
  return tolvane::kernel::WaitUntilEventReset(event, stop, milliseconds);
}
#endif
