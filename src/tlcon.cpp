// The console module. The window itself is not built yet: until it is, a run whose output or
// input needs the console ends with message 2009, and the properties are kept for it.
#include "tlcon.h"

#include "edtext.h"

HWND consoleWindow;

namespace {
ConsoleProperties consoleProperties;
}

void InitConsoleModule(ConsoleProperties properties) {
  consoleProperties = properties;
  InitLineDatabaseModule(properties.spacesPerTab, properties.verifyDB);
}

void CreateConsole() { ReportFatalError(2009, static_cast<int32_t>(ERROR_NOT_SUPPORTED)); }

void RequestInputLine(HWND, char* buffer) {
  buffer[0] = '\0';
  ReportFatalError(2009, static_cast<int32_t>(ERROR_NOT_SUPPORTED));
}
