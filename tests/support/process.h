// Running a program from a test: arguments, environment changes, standard input, captured
// output and a time limit.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int exitCode = -1;  // 128 + signal when a signal ended it
  bool timedOut = false;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::map<std::string, std::string> environment;  // added to (or replacing in) the test's own
  std::string input;                               // written to the program's standard input
  std::chrono::milliseconds timeout{60000};
  std::string workingDirectory;
};

ProcessResult RunProcess(const std::vector<std::string>& command, const ProcessOptions& options = {});

// The directory of the project's programs (the runner, the host, the bridge).
std::string BinaryDirectory();

}  // namespace testing_support
