// Start-up helpers of the entry point.
#include <cstring>

#include "runner.h"

char runnerDirectory[1024];
char* savedCommandLine;
char environmentName[] = "\"Vorel\"";

void FindRunnerDirectory() {
  char path[1024];
  GetModuleFileNameA(nullptr, path, sizeof path);
  char* slash = strrchr(path, kPathSeparator);
  if (!slash) ReportFatalError(1017, path);
  slash[1] = '\0';
  strcpy(runnerDirectory, path);
}
