#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace tolvane::testing {
namespace {

std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    if (!overrides.contains(text.substr(0, text.find('=')))) merged.push_back(text);
  }
  for (const auto& [name, value] : overrides) merged.push_back(name + "=" + value);
  return merged;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                           const std::string& directory, const std::string& errorFile) {
  int inputPipe[2];
  int outputPipe[2];
  Check(pipe2(inputPipe, O_CLOEXEC) == 0 && pipe2(outputPipe, O_CLOEXEC) == 0, "pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<std::string> arguments = argv;
  std::vector<std::string> variables = MergedEnvironment(environment);
  int result = posix_spawn(&pid_, arguments[0].c_str(), &actions, nullptr, Pointers(arguments).data(),
                           Pointers(variables).data());
  posix_spawn_file_actions_destroy(&actions);
  close(inputPipe[0]);
  close(outputPipe[1]);
  input_ = inputPipe[1];
  outputPipe_ = outputPipe[0];
  errno = result;
  Check(result == 0, "posix_spawn");
  processFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  Check(processFd_ >= 0, "pidfd_open");
}

ChildProcess::~ChildProcess() {
  if (!reaped_) {
    Kill();
    waitpid(pid_, nullptr, 0);
  }
  CloseInput();
  close(outputPipe_);
  close(processFd_);
}

std::string ChildProcess::ReadFor(std::chrono::milliseconds wait) {
  std::size_t before = output_.size();
  ReadUntil([](const std::string&) { return false; }, wait);
  return output_.substr(before);
}

bool ChildProcess::ReadSome(int waitMilliseconds) {
  pollfd entry{outputPipe_, POLLIN, 0};
  if (outputEnded_ || poll(&entry, 1, waitMilliseconds) <= 0) return false;
  char buffer[4096];
  ssize_t got = read(outputPipe_, buffer, sizeof(buffer));
  if (got <= 0) {
    outputEnded_ = got == 0;
    return false;
  }
  output_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

void ChildProcess::WriteInput(const std::string& text) {
  Check(write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size()), "write");
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

void ChildProcess::Kill() {
  if (!reaped_) kill(pid_, SIGKILL);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
  if (!reaped_) {
    pollfd entry{processFd_, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(limit.count())) <= 0) {
      Kill();
      return std::nullopt;
    }
    waitpid(pid_, &status_, 0);
    reaped_ = true;
  }
  while (ReadSome(0)) {
  }
  return status_;
}

}  // namespace tolvane::testing
