// The functions the runner imports from the bridge library; their contract is in
// contract/tldll.h.
#include "contract/tldll.h"

#include <cstring>

#include "bridge_core.h"
#include "bridge_log.h"

// Everything else in the library stays hidden.
#define TLDLL_EXPORT __attribute__((visibility("default")))

using namespace tolvane::bridge;

extern "C" TLDLL_EXPORT int DLL_SetLogging(int enabled, HANDLE logFile) {
  SetLogging(enabled != 0, logFile);
  LogLine(200, "Logging started");
  return 1;
}

extern "C" TLDLL_EXPORT HGLOBAL DLL_GetWrittenLine(void) { return TakeWrittenOutput(); }

extern "C" TLDLL_EXPORT int DLL_SetLineToRead(const char* line) {
  return DLL_SetLineToReadLength(line, line ? static_cast<int>(std::strlen(line)) : 0);
}

extern "C" TLDLL_EXPORT int DLL_SetLineToReadLength(const char* line, int length) {
  if (length < 0 || (length > 0 && !line)) return 0;
  return AnswerInputLine(line, static_cast<size_t>(length)) ? 1 : 0;
}

extern "C" TLDLL_EXPORT int DLL_SetLinesToRead(const char* lines, int length, int echo) {
  if (length <= 0 || !lines) return 0;
  return AnswerInputBlock(lines, static_cast<size_t>(length), echo != 0) ? 1 : 0;
}

extern "C" TLDLL_EXPORT int DLL_SetReadError(const char* message) {
  SetInputError(message ? message : "");
  return 1;
}

extern "C" TLDLL_EXPORT int DLL_OutputPending(void) { return OutputPending() ? 1 : 0; }

extern "C" TLDLL_EXPORT HANDLE DLL_CaptureStandardOutput(void) {
  int ownError = CaptureStandardOutput();
  return ownError < 0 ? nullptr : reinterpret_cast<HANDLE>(static_cast<intptr_t>(ownError));
}

extern "C" TLDLL_EXPORT void DLL_SetInputWithoutWaiting(int yes) { SetInputWithoutWaiting(yes != 0); }
