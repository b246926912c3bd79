// The console in the test's own process, on the test's private Xvfb server, made as the runner
// makes it for a program of the given name.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runner.h"
#include "tlcon.h"
#include "window_test_support.h"

namespace console_test {

// Once per process, as in the runner.
inline void MakeConsole(const char* programName) {
  window_test::Server();
  setenv("VOREL_SESSION", ("console-test-" + std::to_string(getpid())).c_str(), 1);
  runnerInstance = GetModuleHandleA(nullptr);
  settings.className = const_cast<char*>(programName);
  InitConsoleModule(DefaultConsoleSettings());
  CreateConsole();
  MarkConsoleVisible();
  // As in the runner, the process ends at once around the console's GUI thread, which runs
  // to the end: no static destructors under its feet.
  std::atexit(+[] {
    fflush(nullptr);
    _exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
  });
}

}  // namespace console_test
