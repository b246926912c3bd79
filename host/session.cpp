#include "session.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "kernel/posix.h"

namespace vorel {
namespace fs = std::filesystem;
namespace {

constexpr const char kPrefix[] = "host-";

// Session names are "host-<pid>-<random>"; a session whose process is gone left its directory.
void RemoveAbandonedSessions(const fs::path& base) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(base, error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(kPrefix, 0) != 0) continue;
    pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + sizeof kPrefix - 1));
    if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), error);
  }
}

}  // namespace

Session::Session() {
  std::random_device random;
  name_ = kPrefix + std::to_string(getpid()) + "-" + std::to_string(random());
  setenv("VOREL_SESSION", name_.c_str(), 1);
  std::string base = tolvane::kernel::UserRuntimeDirectory();
  // Many sessions may have been left behind: the sweep must not delay the run's start.
  if (!base.empty()) sweeper_ = std::thread(RemoveAbandonedSessions, fs::path(base));
}

fs::path Session::Directory() const { return tolvane::kernel::NamedObjectDirectory(); }

Session::~Session() {
  if (sweeper_.joinable()) sweeper_.join();
  std::error_code error;
  fs::path directory = Directory();
  if (!directory.empty()) fs::remove_all(directory, error);
}

}  // namespace vorel
