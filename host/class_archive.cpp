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
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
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
constexpr size_t kSuffixLength = sizeof kSuffix - 1;
// Archives of other VMs (or of older class lists) are kept while used this lately, and the four
// used last in any case.
constexpr size_t kKeptArchives = 4;
constexpr auto kInUse = std::chrono::hours(1);
// A VM that could not make its archive is asked again after this long (a full disk may have
// been cleared, a slow machine may be idle).
constexpr auto kRetryAfter = std::chrono::hours(24);
// The code page of the runner's VM: the archive's VM starts as the runner's does.
constexpr char kCodePageOption[] = "-Dfile.encoding=windows-1252";
// Variables that would put a class path or other options into the archive's VM.
constexpr std::string_view kVmVariables[] = {"CLASSPATH=", "JAVA_TOOL_OPTIONS=", "JDK_JAVA_OPTIONS=",
                                             "_JAVA_OPTIONS="};

// A file as the VM's own checks see it: an update of the JDK (or of the list) in place changes
// one of these. Device and inode numbers are left out: they differ between the machines that
// share a home folder, and between the starts of a container.
std::optional<std::string> Identity(const fs::path& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return path.string() + " " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec);
}

char** EndOf(char** list) {
  while (*list) ++list;
  return list;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::vector<std::string> WholeEnvironment() { return {environ, EndOf(environ)}; }

std::vector<std::string> VmEnvironment() {
  std::vector<std::string> kept;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text(*entry);
    bool dropped = std::any_of(std::begin(kVmVariables), std::end(kVmVariables),
                               [&](std::string_view name) { return text.rfind(name, 0) == 0; });
    if (!dropped) kept.emplace_back(text);
  }
  return kept;
}

// Spawns with standard input and output on /dev/null, in `directory`, with the host's signals
// at their defaults; `flags` adds spawn flags. 0 when it could not.
pid_t SpawnQuietly(std::vector<std::string> words, std::vector<std::string> environment, const fs::path& directory,
                   short flags) {
  std::vector<char*> argv = Pointers(words);
  std::vector<char*> envp = Pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  DefaultSignalsInChild(attributes);
  short set = 0;
  posix_spawnattr_getflags(&attributes, &set);
  posix_spawnattr_setflags(&attributes, static_cast<short>(set | flags));
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

enum class Ending { Exited, Killed, TookTooLong, Interrupted };

// Waits for `pid` until it ends, `limit` passes or a signal ends the run (then it is killed).
Ending AwaitWithin(pid_t pid, std::chrono::milliseconds limit, HostSignals& signals, int& status) {
  Descriptor ended(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  auto deadline = std::chrono::steady_clock::now() + limit;
  std::optional<Ending> cut;
  while (ended.Get() >= 0 && !cut) {  // no pidfd: waitpid alone, the limit unkept
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) cut = Ending::TookTooLong;
    pollfd watched[2] = {{ended.Get(), POLLIN, 0}, {signals.PendingDescriptor(), POLLIN, 0}};
    if (cut || (poll(watched, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)) break;
    if (watched[0].revents != 0) break;
    if (watched[1].revents != 0 && EndsTheRun(signals.Take())) cut = Ending::Interrupted;
  }
  if (cut) kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (cut) return *cut;
  return WIFEXITED(status) ? Ending::Exited : Ending::Killed;
}

bool NoSuchProcess(const std::string& digits) {
  char* end = nullptr;
  long pid = std::strtol(digits.c_str(), &end, 10);
  return !digits.empty() && *end == '\0' && pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

std::optional<ClassArchive> ClassArchive::For(const fs::path& javaVm, const fs::path& classList, int heapMegabytes) {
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
  uint64_t key = ContentHash(*vm + "\n" + *image + "\n" + *list + "\n" + kCodePageOption + "\n" +
                             std::to_string(heapMegabytes));
  return ClassArchive(javaVm, java, classList, heapMegabytes, *cache / (kPrefix + Hex(key) + kSuffix));
}

std::optional<fs::path> ClassArchive::Existing() const {
  bool noted = utimensat(AT_FDCWD, archive_.c_str(), nullptr, 0) == 0;  // as used, for the clean-up
  if (!noted && (errno == ENOENT || access(archive_.c_str(), R_OK) != 0)) return std::nullopt;
  return archive_;
}

fs::path ClassArchive::Marker(const char* suffix) const {
  fs::path marker = archive_;
  marker += suffix;
  return marker;
}

bool ClassArchive::FailedLately() const {
  std::error_code error;
  auto failed = fs::last_write_time(Marker(".failed"), error);
  return !error && fs::file_time_type::clock::now() - failed < kRetryAfter;
}

bool ClassArchive::StartMaking(const fs::path& maker) const {
  std::error_code error;
  if (fs::exists(archive_, error) || FailedLately()) return false;
  // A session of its own: the terminal's signals and the end of the run's process group leave it be.
  return SpawnQuietly({maker.string(), javaVm_.string(), classList_.string(), std::to_string(heapMegabytes_)},
                      WholeEnvironment(), archive_.parent_path(), POSIX_SPAWN_SETSID) != 0;
}

void ClassArchive::Make(std::chrono::milliseconds limit, HostSignals& signals) const {
  Descriptor lock(open(Marker(".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.Get() < 0 || flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) return;  // another maker is at it
  std::error_code error;
  if (fs::exists(archive_, error) || FailedLately()) return;
  RemoveLeftovers();
  fs::path made = Marker(("." + std::to_string(getpid())).c_str());
  if (Dump(made, limit, signals) && rename(made.c_str(), archive_.c_str()) == 0) {
    fs::remove(Marker(".failed"), error);
    RemoveOthers();
  }
  fs::remove(made, error);
}

// Runs `java -Xshare:dump`; true when it made the archive, on disk for good. A VM that ends in
// failure, or takes longer than the limit, is noted so that the next runs do not ask it again
// soon; one killed by a signal (a shutdown, a lack of memory) may succeed next time.
bool ClassArchive::Dump(const fs::path& into, std::chrono::milliseconds limit, HostSignals& signals) const {
  std::vector<std::string> words = {java_.string(), "-Xshare:dump", "-XX:SharedClassListFile=" + classList_.string(),
                                    "-XX:SharedArchiveFile=" + into.string(), kCodePageOption};
  if (heapMegabytes_ > 0) words.push_back("-Xmx" + std::to_string(heapMegabytes_) + "m");
  pid_t pid = SpawnQuietly(words, VmEnvironment(), archive_.parent_path(), 0);
  if (pid == 0) return false;
  int status = 0;
  Ending ending = AwaitWithin(pid, limit, signals, status);
  if (ending == Ending::Exited && WEXITSTATUS(status) == 0) {
    Descriptor file(open(into.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() >= 0 && fsync(file.Get()) == 0) return true;
  }
  if (ending == Ending::Exited) std::ofstream(Marker(".failed")) << "ended with status " << status << "\n";
  if (ending == Ending::TookTooLong) std::ofstream(Marker(".failed")) << "took longer than the limit\n";
  return false;
}

// What a maker that was killed left: its part-made archive.
void ClassArchive::RemoveLeftovers() const {
  std::error_code error;
  std::string own = archive_.filename().string() + ".";
  for (const auto& item : fs::directory_iterator(archive_.parent_path(), error)) {
    std::string name = item.path().filename().string();
    if (name.rfind(own, 0) == 0 && NoSuchProcess(name.substr(own.size()))) fs::remove(item.path(), error);
  }
}

// A VM maps its archive when it starts, so removing one harms no run already started; one used
// within the hour may still be wanted by a run about to start.
void ClassArchive::RemoveOthers() const {
  struct Entry {
    fs::path path;
    fs::file_time_type used;
  };
  std::vector<Entry> archives;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(archive_.parent_path(), error)) {
    std::string name = item.path().filename().string();
    bool archive = name.rfind(kPrefix, 0) == 0 && name.size() > kSuffixLength &&
                   name.compare(name.size() - kSuffixLength, kSuffixLength, kSuffix) == 0;
    auto used = item.last_write_time(error);
    if (archive && !error && item.path() != archive_) archives.push_back({item.path(), used});
  }
  if (archives.size() < kKeptArchives) return;
  std::sort(archives.begin(), archives.end(), [](const Entry& a, const Entry& b) { return a.used > b.used; });
  auto now = fs::file_time_type::clock::now();
  for (size_t i = kKeptArchives - 1; i < archives.size(); ++i) {
    if (now - archives[i].used < kInUse) continue;
    for (const char* suffix : {"", ".failed", ".lock"}) {
      fs::path file = archives[i].path;
      fs::remove(file += suffix, error);
    }
  }
}

}  // namespace vorel
