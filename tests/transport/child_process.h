// A process started for a test, with its standard input and output on pipes and its standard
// error in a file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::testing {

class ChildProcess {
 public:
  // Starts `argv` in `directory` with the test's environment plus `environment`.
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
               const std::string& directory, const std::string& errorFile);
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

}  // namespace tolvane::testing
