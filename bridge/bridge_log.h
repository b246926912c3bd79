// The bridge's own lines in the runner's diagnostic log: "[2nn] From tldll: ...", CR LF, each
// written whole and flushed at once, to the handle the runner passes to DLL_SetLogging.
//   200 logging started               206 read error passed to the program
//   201 Java streams connected        207 input line ignored: no read waiting
//   202 the runner's events missing   209 threads paused    210 threads resumed
//   203 input line requested          211 threads cannot be paused
//   204 input line received           212 memory short for an output block
//   205 end of input                  213 descriptors 1 and 2 captured
#pragma once

#include "win32_types.h"

namespace tolvane::bridge {

void SetLogging(bool enabled, HANDLE logFile);
void LogLine(int number, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace tolvane::bridge
