// Running a program from a test: arguments, environment changes, standard input, captured
// output and a time limit.
#pragma once

#include <chrono>
#include <functional>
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

// A program left running while the test acts on it; its output goes to files read at the end.
// Standard input is an empty pipe that stays open until Finish or the destructor.
class RunningProcess {
 public:
  RunningProcess(const std::vector<std::string>& command, const ProcessOptions& options = {});
  ~RunningProcess();
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;

  int Pid() const { return pid_; }
  void Signal(int signal) const;
  // Standard error so far.
  std::string ErrorSoFar() const;
  // Waits for the end (killing the process group at the time limit) and collects the output.
  ProcessResult Finish(std::chrono::milliseconds timeout);

 private:
  int pid_ = -1;
  int input_ = -1;
  std::string outPath_, errPath_;
  bool finished_ = false;
};

// Waits until `predicate` holds, checking every 20 ms; false at the time limit.
bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

// The directory of the project's programs (the runner, the host, the bridge).
std::string BinaryDirectory();

}  // namespace testing_support
