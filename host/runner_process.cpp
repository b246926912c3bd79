#include "runner_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "host_signals.h"

extern char** environ;

namespace vorel {

void Descriptor::Reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

Pipe MakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + strerror(errno));
  return Pipe{Descriptor(fds[0]), Descriptor(fds[1])};
}

RunnerProcess::RunnerProcess(const std::filesystem::path& runner, const std::vector<std::string>& arguments,
                             const std::vector<InheritedDescriptor>& descriptors, bool showOwnOutput) {
  // Sources are moved above every target first, so that no placement overwrites a source.
  std::vector<Descriptor> moved;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (showOwnOutput)
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  for (const auto& d : descriptors) {
    moved.emplace_back(fcntl(d.source, F_DUPFD_CLOEXEC, 100));
    if (moved.back().Get() < 0) throw std::runtime_error(std::string("cannot pass a descriptor: ") + strerror(errno));
    posix_spawn_file_actions_adddup2(&actions, moved.back().Get(), d.target);
  }

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  DefaultSignalsInChild(attributes);

  std::vector<char*> argv;
  std::string program = runner.string();
  argv.push_back(program.data());
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int error = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) throw std::runtime_error("cannot start " + program + ": " + strerror(error));

  exitWatch_ = Descriptor(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
  if (exitWatch_.Get() < 0) {
    Kill();
    throw std::runtime_error(std::string("cannot watch the runner: ") + strerror(errno));
  }
}

int RunnerProcess::Wait() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void RunnerProcess::Kill() { kill(-pid_, SIGKILL); }

}  // namespace vorel
