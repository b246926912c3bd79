#include "class_archive.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "class_cache.h"
#include "host_signals.h"
#include "runner_process.h"

extern char** environ;

namespace vorel {
namespace fs = std::filesystem;
namespace {

constexpr char kPrefix[] = "vm-";
constexpr char kSuffix[] = ".jsa";
// Archives of other VMs (or of older class lists) kept beside the one in use.
constexpr size_t kKeptArchives = 4;
// What a host killed while it made an archive left behind is removed after this long.
constexpr auto kAbandoned = std::chrono::hours(1);
// The code page of the runner's VM: the archive's VM starts as the runner's does.
constexpr char kCodePageOption[] = "-Dfile.encoding=windows-1252";
// Variables that would put a class path or other options into the archive's VM.
constexpr std::string_view kVmVariables[] = {"CLASSPATH=", "JAVA_TOOL_OPTIONS=", "JDK_JAVA_OPTIONS=",
                                             "_JAVA_OPTIONS="};

// A file as the VM's own checks see it: an update of the JDK (or of the list) in place changes
// one of these.
std::optional<std::string> Identity(const fs::path& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return path.string() + " " + std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + " " +
         std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec);
}

std::vector<char*> VmEnvironment(std::vector<std::string>& storage) {
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text(*entry);
    bool dropped = std::any_of(std::begin(kVmVariables), std::end(kVmVariables),
                               [&](std::string_view name) { return text.rfind(name, 0) == 0; });
    if (!dropped) storage.emplace_back(text);
  }
  std::vector<char*> pointers;
  for (auto& entry : storage) pointers.push_back(entry.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Waits for `pid` until it ends (true with its status), `limit` passes or a signal ends the run.
bool AwaitWithin(pid_t pid, std::chrono::milliseconds limit, HostSignals& signals, int& status) {
  Descriptor ended(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  auto deadline = std::chrono::steady_clock::now() + limit;
  bool done = ended.Get() < 0;  // no pidfd: waitpid alone, the limit unkept
  while (!done) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd watched[2] = {{ended.Get(), POLLIN, 0}, {signals.PendingDescriptor(), POLLIN, 0}};
    if (poll(watched, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    if (watched[0].revents != 0) done = true;
    else if (watched[1].revents != 0 && EndsTheRun(signals.Take())) break;
  }
  if (!done) kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return done;
}

}  // namespace

std::optional<ClassArchive> ClassArchive::For(const fs::path& javaVm, const fs::path& classList) {
  std::error_code error;
  fs::path library = fs::canonical(javaVm, error);
  if (error) return std::nullopt;
  fs::path home = library.parent_path().parent_path().parent_path();  // <home>/lib/server/libjvm.so
  fs::path java = home / "bin" / "java";
  auto vm = Identity(library);
  auto image = Identity(home / "lib" / "modules");
  auto list = Identity(classList);
  if (!vm || !image || !list || access(java.c_str(), X_OK) != 0) return std::nullopt;
  auto cache = UserCacheFolder();
  if (!cache) return std::nullopt;
  uint64_t key = ContentHash(*vm + "\n" + *image + "\n" + *list + "\n" + kCodePageOption);
  return ClassArchive(java, classList, *cache / (kPrefix + Hex(key) + kSuffix));
}

std::optional<fs::path> ClassArchive::Existing() const {
  if (access(archive_.c_str(), R_OK) != 0) return std::nullopt;
  return archive_;
}

fs::path ClassArchive::Marker(const char* suffix) const {
  fs::path marker = archive_;
  marker += suffix;
  return marker;
}

void ClassArchive::Make(std::chrono::milliseconds limit, HostSignals& signals) const {
  std::error_code error;
  if (Existing() || fs::exists(Marker(".failed"), error)) return;
  // Held until this host ends: a host that finds it taken leaves the archive to its holder.
  Descriptor lock(open(Marker(".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.Get() < 0 || flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) return;
  if (Existing() || fs::exists(Marker(".failed"), error)) return;  // the host that held the lock
  fs::path made = Marker(("." + std::to_string(getpid())).c_str());
  if (Dump(made, limit, signals) && rename(made.c_str(), archive_.c_str()) == 0) RemoveOthers();
  fs::remove(made, error);
  unlink(Marker(".lock").c_str());
}

// Runs `java -Xshare:dump`; true when it made the archive. A VM that cannot is noted, so that
// the next runs do not try again; one stopped by the limit or a signal may succeed another time.
bool ClassArchive::Dump(const fs::path& into, std::chrono::milliseconds limit, HostSignals& signals) const {
  std::string listOption = "-XX:SharedClassListFile=" + classList_.string();
  std::string archiveOption = "-XX:SharedArchiveFile=" + into.string();
  std::vector<std::string> words = {java_.string(), "-Xshare:dump", listOption, archiveOption, kCodePageOption};
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> storage;
  std::vector<char*> environment = VmEnvironment(storage);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  DefaultSignalsInChild(attributes);
  pid_t pid;
  int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environment.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (!AwaitWithin(pid, limit, signals, status)) return false;
  bool made = WIFEXITED(status) && WEXITSTATUS(status) == 0 && access(into.c_str(), R_OK) == 0;
  if (!made) std::ofstream(Marker(".failed")) << "java -Xshare:dump ended with status " << status << "\n";
  return made;
}

// A VM maps its archive when it starts, so removing one in use harms no run.
void ClassArchive::RemoveOthers() const {
  struct Entry {
    fs::path path;
    fs::file_time_type made;
  };
  std::vector<Entry> archives;
  std::error_code error;
  auto now = fs::file_time_type::clock::now();
  for (const auto& item : fs::directory_iterator(archive_.parent_path(), error)) {
    std::string name = item.path().filename().string();
    if (name.rfind(kPrefix, 0) != 0) continue;
    auto made = item.last_write_time(error);
    size_t suffix = name.find(kSuffix);
    if (suffix == std::string::npos || error) continue;
    bool whole = suffix + sizeof kSuffix - 1 == name.size();
    if (!whole && name[suffix + sizeof kSuffix - 1] == '.' && now - made > kAbandoned) fs::remove(item.path(), error);
    if (whole && item.path() != archive_) archives.push_back({item.path(), made});
  }
  if (archives.size() < kKeptArchives) return;
  std::sort(archives.begin(), archives.end(), [](const Entry& a, const Entry& b) { return a.made > b.made; });
  for (size_t i = kKeptArchives - 1; i < archives.size(); ++i) {
    fs::remove(archives[i].path, error);
    fs::path failed = archives[i].path;
    fs::remove(failed += ".failed", error);
  }
}

}  // namespace vorel
