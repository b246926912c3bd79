// The functions the runner imports from tldll.dll (see tldll.h).
#include "tldll.h"

#include <cstring>

#include "bridge_core.h"
#include "bridge_log.h"

using namespace tolvane::bridge;

extern "C" int DLL_SetLogging(int enabled, HANDLE logFile) {
  SetLogging(enabled != 0, logFile);
  LogLine(200, "Logging started");
  return 1;
}

extern "C" HGLOBAL DLL_GetWrittenLine(void) { return TakeWrittenOutput(); }

extern "C" int DLL_SetLineToRead(const char* line) {
  return DLL_SetLineToReadLength(line, line ? static_cast<int>(std::strlen(line)) : 0);
}

extern "C" int DLL_SetLineToReadLength(const char* line, int length) {
  if (length < 0 || (length > 0 && !line)) return 0;
  return AnswerInputLine(line, static_cast<size_t>(length)) ? 1 : 0;
}

extern "C" int DLL_SetReadError(const char* message) {
  SetInputError(message ? message : "");
  return 1;
}

extern "C" int DLL_OutputPending(void) { return OutputPending() ? 1 : 0; }

extern "C" void DLL_SetExitHandler(void (*handler)(void)) { SetExitHandler(handler); }
