// Start-up helpers of the entry point.
#include <cstring>

#include "runner.h"

char environmentName[] = "\"Vorel\"";

void FindRunnerDirectory() {
  char path[1024];
  GetModuleFileNameA(nullptr, path, sizeof path);
  char* slash = strrchr(path, kPathSeparator);
  if (!slash) ReportFatalError(IDS_ILLEGAL_APPLICATION_PATH_NAME, path);
  slash[1] = '\0';
  strcpy(settings.runnerDirectory, path);
}
