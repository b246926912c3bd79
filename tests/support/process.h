// Running a program from a test: arguments, environment changes, standard input, captured
// output and a time limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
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

// A program the test talks to while it runs: standard input and output on pipes, standard error
// in a file. The options' input and time limit are not used.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& command, const ProcessOptions& options, const std::string& errorFile);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills the process if it still runs.
  ~ChildProcess();

  pid_t Pid() const { return pid_; }
  // All standard output read so far.
  const std::string& Output() const { return output_; }
  // Reads what arrives within `wait`; returns only the new text.
  std::string ReadFor(std::chrono::milliseconds wait);
  // Reads until `done(Output())` holds or `limit` passes; returns whether it held.
  template <typename Predicate>
  bool ReadUntil(Predicate done, std::chrono::milliseconds limit);
  void WriteInput(const std::string& text);
  void CloseInput();
  void Kill();
  // The wait status once the process has ended, none if it outlived `limit` (it is then killed).
  std::optional<int> Wait(std::chrono::milliseconds limit);

 private:
  // Reads what is there, waiting up to `waitMilliseconds` for the first bytes; true when some came.
  bool ReadSome(int waitMilliseconds);

  pid_t pid_ = -1;
  int input_ = -1;
  int outputPipe_ = -1;
  int processFd_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  bool outputEnded_ = false;
  std::string output_;
};

template <typename Predicate>
bool ChildProcess::ReadUntil(Predicate done, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done(output_)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || outputEnded_) return done(output_);
    ReadSome(static_cast<int>(left.count()));
  }
  return true;
}

// A private Xvfb server with one screen of the given size ("800x600x24"), stopped with the object.
// Throws std::runtime_error when it cannot start.
class XvfbDisplay {
 public:
  explicit XvfbDisplay(const std::string& screen = "800x600x24");
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// The runner's process, a child of the host's; -1 when there is none.
int RunnerOf(int hostPid);
// 1 when one of the process's threads waits in a write to a full pipe.
bool WaitsWritingToAPipe(int pid);

// Waits until `predicate` holds, checking every 20 ms; false at the time limit.
bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

// The directory of the project's programs (the runner, the host, the bridge).
std::string BinaryDirectory();

}  // namespace testing_support
