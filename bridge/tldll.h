// The functions the runner imports by name from tldll.dll. The runner loads the library with
// LoadLibraryA before the VM exists and finds each function with GetProcAddress; the pointer
// types below are what it casts them to.
//
// Output: the library sets the manual-reset event "TolvaneHaveALine" when output becomes
// available; the runner resets it and calls DLL_GetWrittenLine, which hands over everything
// queued since the last call as one GMEM_FIXED block of length + 1 bytes (NUL-terminated, the
// length is GlobalSize - 1, so NUL bytes of the program's output travel too). The runner frees
// the block with GlobalFree.
//
// Input: the library sets "TolvaneNeedALine" when a Java thread waits for a line; the runner
// answers once per signal with DLL_SetLineToRead or DLL_SetLineToReadLength. A line ends with
// "\n"; the empty line means end of input. DLL_SetReadError, called just before the empty line,
// makes the waiting read fail with java.io.IOException carrying the message instead.
#pragma once

#include "win32_types.h"

#define TLDLL_API __attribute__((visibility("default")))

extern "C" {

// Turns the library's own log lines on or off; they go to logFile (a descriptor in a HANDLE).
TLDLL_API int DLL_SetLogging(int enabled, HANDLE logFile);
TLDLL_API HGLOBAL DLL_GetWrittenLine(void);
TLDLL_API int DLL_SetLineToRead(const char* line);
TLDLL_API int DLL_SetLineToReadLength(const char* line, int length);
TLDLL_API int DLL_SetReadError(const char* message);
// 1 while output is queued, or being queued, that the runner has not fetched yet.
TLDLL_API int DLL_OutputPending(void);
// The handler is called from the VM's shutdown when the program ends it with System.exit, and
// also when the VM is destroyed normally (the handler tells the two apart). It may block.
TLDLL_API void DLL_SetExitHandler(void (*handler)(void));

}  // extern "C"

typedef int (*DLL_SetLoggingProc)(int enabled, HANDLE logFile);
typedef HGLOBAL (*DLL_GetWrittenLineProc)(void);
typedef int (*DLL_SetLineToReadProc)(const char* line);
typedef int (*DLL_SetLineToReadLengthProc)(const char* line, int length);
typedef int (*DLL_SetReadErrorProc)(const char* message);
typedef int (*DLL_OutputPendingProc)(void);
typedef void (*DLL_SetExitHandlerProc)(void (*handler)(void));
