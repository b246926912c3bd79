// The bridge's own lines in the runner's diagnostic log: "[2nn] From tldll: ...", CR LF, each
// written whole and flushed at once, to the handle the runner passes to DLL_SetLogging.
#pragma once

#include "win32_types.h"

namespace tolvane::bridge {

void SetLogging(bool enabled, HANDLE logFile);
bool LoggingEnabled();
void LogLine(int number, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace tolvane::bridge
