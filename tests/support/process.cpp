#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testing_support {
namespace {

std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    size_t equals = entry.find('=');
    if (equals != std::string::npos) merged[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) merged[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : merged) out.push_back(name + "=" + value);
  return out;
}

// Starts the command in a process group of its own with the given descriptor actions; returns
// posix_spawnp's error.
int Spawn(const std::vector<std::string>& command, const ProcessOptions& options,
          posix_spawn_file_actions_t* actions, pid_t* pid) {
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(actions, options.workingDirectory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argv;
  for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment = MergedEnvironment(options.environment);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  int error = posix_spawnp(pid, argv[0], actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(actions);
  posix_spawnattr_destroy(&attributes);
  return error;
}

}  // namespace

std::string BinaryDirectory() { return TOLVANE_BIN_DIR; }

ProcessResult RunProcess(const std::vector<std::string>& command, const ProcessOptions& options) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid;
  int error = Spawn(command, options, &actions, &pid);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (error != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    throw std::runtime_error("cannot start " + command[0] + ": " + strerror(error));
  }

  ProcessResult result;
  size_t written = 0;
  int inFd = in[1];
  if (options.input.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  auto deadline = std::chrono::steady_clock::now() + options.timeout;
  int openOutputs = 2;
  while (openOutputs > 0) {
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(-pid, SIGKILL);
      break;
    }
    if (poll(fds, inFd >= 0 ? 3 : 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        (i == 0 ? out[0] : err[0]) = -1;
        --openOutputs;
      }
    }
    if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = write(inFd, options.input.data() + written, options.input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      if (put < 0 || written == options.input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  for (int fd : {out[0], err[0], inFd})
    if (fd >= 0) close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

RunningProcess::RunningProcess(const std::vector<std::string>& command, const ProcessOptions& options) {
  static int serial = 0;
  std::string base = "/tmp/tolvane-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
  outPath_ = base + ".out";
  errPath_ = base + ".err";
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  input_ = in[1];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int error = Spawn(command, options, &actions, &pid_);
  close(in[0]);
  if (error != 0) throw std::runtime_error("cannot start " + command[0] + ": " + strerror(error));
}

RunningProcess::~RunningProcess() {
  if (!finished_) Finish(std::chrono::milliseconds(0));
  unlink(outPath_.c_str());
  unlink(errPath_.c_str());
}

void RunningProcess::Signal(int signal) const { kill(pid_, signal); }

std::string RunningProcess::ErrorSoFar() const {
  std::ifstream in(errPath_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ProcessResult RunningProcess::Finish(std::chrono::milliseconds timeout) {
  ProcessResult result;
  if (input_ >= 0) close(input_);
  input_ = -1;
  int status = 0;
  bool ended = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
  if (!ended) {
    result.timedOut = true;
    kill(-pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  finished_ = true;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream out(outPath_, std::ios::binary);
  result.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
  result.err = ErrorSoFar();
  return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& command, const ProcessOptions& options,
                           const std::string& errorFile) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int error = Spawn(command, options, &actions, &pid_);
  close(in[0]);
  close(out[1]);
  input_ = in[1];
  outputPipe_ = out[0];
  if (error != 0) throw std::runtime_error("cannot start " + command[0] + ": " + strerror(error));
  processFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (processFd_ < 0) throw std::runtime_error(std::string("pidfd_open: ") + strerror(errno));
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
  size_t before = output_.size();
  ReadUntil([](const std::string&) { return false; }, wait);
  return output_.substr(before);
}

bool ChildProcess::ReadSome(int waitMilliseconds) {
  pollfd entry{outputPipe_, POLLIN, 0};
  if (outputEnded_ || poll(&entry, 1, waitMilliseconds) <= 0) return false;
  char buffer[4096];
  ssize_t got = read(outputPipe_, buffer, sizeof buffer);
  if (got <= 0) {
    outputEnded_ = got == 0;
    return false;
  }
  output_.append(buffer, static_cast<size_t>(got));
  return true;
}

void ChildProcess::WriteInput(const std::string& text) {
  if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error(std::string("write: ") + strerror(errno));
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

XvfbDisplay::XvfbDisplay(const std::string& screen) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  constexpr int kReportDescriptor = 9;  // Xvfb writes its display number here once it is ready
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, report[1], kReportDescriptor);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  int error = Spawn({"Xvfb", "-displayfd", std::to_string(kReportDescriptor), "-nolisten", "tcp", "-screen", "0", screen},
                    {}, &actions, &pid_);
  close(report[1]);
  if (error != 0) {
    close(report[0]);
    throw std::runtime_error(std::string("cannot start Xvfb: ") + strerror(error));
  }
  std::string number;
  pollfd ready{report[0], POLLIN, 0};
  char c;
  while (poll(&ready, 1, 20000) > 0 && read(report[0], &c, 1) == 1 && c != '\n') number += c;
  close(report[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not report its display");
  name_ = ":" + number;
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

int RunnerOf(int hostPid) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    size_t close = line.rfind(')');
    if (close == std::string::npos || line.find("(tolvane)") == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int parent;
    rest >> state >> parent;
    if (parent == hostPid) return std::stoi(entry.path().filename());
  }
  return -1;
}

bool WaitsWritingToAPipe(int pid) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream wchan(task.path() / "wchan");
    std::string where;
    if (std::getline(wchan, where) && where.find("pipe_write") != std::string::npos) return true;
  }
  return false;
}

bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (predicate()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(20000);
  }
}

}  // namespace testing_support
