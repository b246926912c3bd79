// The seam between the runner and its bridge library tldll.dll, which carries the Java program's
// standard streams: the two events, the exports and who owns what they pass. The runner loads
// the library by full path from its own directory before the VM exists and never unloads it; the
// support classes load the same file into the VM, which registers the streams' natives.
#pragma once

#include <cstddef>
#include <type_traits>

#include "win32.h"

namespace tldll {

// The library's file name, beside the runner.
inline constexpr char kLibraryName[] = "tldll.dll";

// Events the runner's I/O thread creates (manual reset, not signalled) before the VM starts, and
// resets before acting on each; the library opens them when the Java streams connect.
inline constexpr char kNeedALine[] = "TolvaneNeedALine";  // a Java thread waits for an input line
inline constexpr char kHaveALine[] = "TolvaneHaveALine";  // output is queued for DLL_GetWrittenLine

}  // namespace tldll

extern "C" {

// Called once, right after loading: the library's own log lines ("[2nn] From tldll: ...") go
// to logFile, a descriptor in a HANDLE, when enabled is 1. Returns 1.
int DLL_SetLogging(int enabled, HANDLE logFile);

// Answers kHaveALine: everything queued since the last call, as one GMEM_FIXED block of
// length + 1 bytes, NUL-terminated; the length is GlobalSize - 1 (WrittenLength), so NUL bytes of
// the output travel too. The block passes to the caller, who frees it with GlobalFree. Null only
// when no memory is left at all.
HGLOBAL DLL_GetWrittenLine(void);

// Answers one kNeedALine with a NUL-terminated line ending with "\n"; the empty line means
// end of input. The library copies the text before returning. Returns 1, or 0 when no read waits.
int DLL_SetLineToRead(const char* line);

// As DLL_SetLineToRead, with the length given, so that a line may hold NUL bytes.
int DLL_SetLineToReadLength(const char* line, int length);

// Answers one kNeedALine, for input from a file on disk, with a block of `length` bytes of whole
// lines, each ending with "\n" (NUL bytes allowed): the waiting read takes the first line and
// later reads take the others in order without signalling; the next kNeedALine comes once every
// line is taken. With echo 1 each line is queued as program output when a read takes it, so that
// it stands among the output where the read took it. The library copies the block before
// returning. Returns 1, or 0 when no read waits or the block is empty (nothing is kept).
int DLL_SetLinesToRead(const char* lines, int length, int echo);

// Called just before an empty answer: the waiting read fails with java.io.IOException carrying
// the message instead of ending the input. Returns 1.
int DLL_SetReadError(const char* message);

// 1 while output is queued, or being queued, that DLL_GetWrittenLine has not handed over yet.
int DLL_OutputPending(void);

// Called once the Java streams are connected (after the support class's initialize): from then
// on what the process writes to its descriptors 1 and 2 is program output, queued in order with
// the Java streams. Returns a handle of the former descriptor 2 for the runner's own texts, or
// null when the streams are not connected or the capture could not start (nothing changed).
HANDLE DLL_CaptureStandardOutput(void);

// Called once before the VM starts: 1 when every input line is at hand without waiting (the input
// is a file on disk), so that System.in.available() can report the next line's bytes.
void DLL_SetInputWithoutWaiting(int yes);

}  // extern "C"

namespace tldll {

// The exports the runner calls, found by name.
struct Imports {
  decltype(&DLL_SetLogging) setLogging;
  decltype(&DLL_SetLineToReadLength) setLineToReadLength;
  decltype(&DLL_GetWrittenLine) getWrittenLine;
  decltype(&DLL_SetLinesToRead) setLinesToRead;
  decltype(&DLL_SetReadError) setReadError;
  decltype(&DLL_OutputPending) outputPending;
  decltype(&DLL_CaptureStandardOutput) captureStandardOutput;
  decltype(&DLL_SetInputWithoutWaiting) setInputWithoutWaiting;
};

// Looks up every export of Imports in the loaded library. Returns the name of the first one
// missing (the rest are then not looked up), or null when all were found.
inline const char* ImportExports(HMODULE library, Imports* imports) {
  const char* missing = nullptr;
  auto find = [&](auto& function, const char* name) {
    if (missing) return;
    FARPROC address = GetProcAddress(library, name);
    if (!address) {
      missing = name;
      return;
    }
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(reinterpret_cast<void*>(address));
  };
  find(imports->setLogging, "DLL_SetLogging");
  find(imports->setLineToReadLength, "DLL_SetLineToReadLength");
  find(imports->getWrittenLine, "DLL_GetWrittenLine");
  find(imports->setLinesToRead, "DLL_SetLinesToRead");
  find(imports->setReadError, "DLL_SetReadError");
  find(imports->outputPending, "DLL_OutputPending");
  find(imports->captureStandardOutput, "DLL_CaptureStandardOutput");
  find(imports->setInputWithoutWaiting, "DLL_SetInputWithoutWaiting");
  return missing;
}

// The length of the text in a block from DLL_GetWrittenLine.
inline size_t WrittenLength(HGLOBAL block) {
  SIZE_T size = GlobalSize(block);
  return size > 0 ? size - 1 : 0;
}

}  // namespace tldll
