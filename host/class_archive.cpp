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
#include <cctype>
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
// Options the run's VM takes from the environment: an archive made without them may not suit it.
constexpr const char* kRunVmVariables[] = {"JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS"};
// Variables that would put a class path or the launcher's options into the archive's VM (those
// above keep an archive from being made at all).
constexpr std::string_view kVmVariables[] = {"CLASSPATH=", "JDK_JAVA_OPTIONS="};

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

// Spawns in `directory` with standard input on /dev/null, standard output and error into
// `output`, no other descriptor of this process (a pipe it was given must not wait for the
// child) and the host's signals at their defaults; `flags` adds spawn flags. 0 when it could not.
pid_t SpawnQuietly(std::vector<std::string> words, std::vector<std::string> environment, const fs::path& directory,
                   const fs::path& output, short flags) {
  std::vector<char*> argv = Pointers(words);
  std::vector<char*> envp = Pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  DefaultSignalsInChild(attributes);
  short set = 0;
  posix_spawnattr_getflags(&attributes, &set);
  posix_spawnattr_setflags(&attributes, static_cast<short>(set | flags));
  pid_t pid = 0;
  if (int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()); failed != 0) {
    pid = 0;
    errno = failed;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

enum class Ending { Exited, Signalled, TookTooLong, Interrupted, Unwatched };

// Waits for `pid` until it ends, `limit` passes or a signal ends the run; it is killed then, and
// at once when it cannot be watched (without a pidfd neither the limit nor the signals could be).
Ending AwaitWithin(pid_t pid, std::chrono::milliseconds limit, HostSignals& signals, int& status) {
  Descriptor ended(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  auto deadline = std::chrono::steady_clock::now() + limit;
  std::optional<Ending> cut;
  if (ended.Get() < 0) cut = Ending::Unwatched;
  while (!cut) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      cut = Ending::TookTooLong;
      break;
    }
    pollfd watched[2] = {{ended.Get(), POLLIN, 0}, {signals.PendingDescriptor(), POLLIN, 0}};
    if (poll(watched, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) cut = Ending::Unwatched;
    else if (watched[0].revents != 0) break;
    else if (watched[1].revents != 0 && EndsTheRun(signals.Take())) cut = Ending::Interrupted;
  }
  if (cut) kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (cut) return *cut;
  return WIFEXITED(status) ? Ending::Exited : Ending::Signalled;
}

// The signals that stop a VM from outside (a shutdown, the user, a lack of memory); a VM that
// crashes ends by another (SIGABRT after its error report).
bool SentFromOutside(int signal) {
  return signal == SIGKILL || signal == SIGTERM || signal == SIGINT || signal == SIGHUP;
}

// The name's part after ".jsa": "" for an archive, ".failed", ".lock", ".PID" or ".PID.log".
std::optional<std::string> ArchiveSuffix(const std::string& name) {
  size_t at = name.find(kSuffix);
  if (name.rfind(kPrefix, 0) != 0 || at == std::string::npos) return std::nullopt;
  return name.substr(at + kSuffixLength);
}

std::string TextOf(const fs::path& file, size_t most) {
  std::ifstream in(file, std::ios::binary);
  std::string text(most, '\0');
  in.read(text.data(), static_cast<std::streamsize>(most));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

}  // namespace

std::optional<ClassArchive> ClassArchive::For(const fs::path& javaVm, const fs::path& classList, int heapMegabytes) {
  auto cache = UserCacheFolder();
  if (!cache) return std::nullopt;
  return InFolder(*cache, javaVm, classList, heapMegabytes);
}

std::optional<ClassArchive> ClassArchive::InFolder(const fs::path& folder, const fs::path& javaVm,
                                                   const fs::path& classList, int heapMegabytes) {
  for (const char* name : kRunVmVariables)
    if (const char* value = std::getenv(name); value && *value) return std::nullopt;
  std::error_code error;
  fs::path library = fs::canonical(javaVm, error);
  if (error) return std::nullopt;
  fs::path home = library.parent_path().parent_path().parent_path();  // <home>/lib/server/libjvm.so
  fs::path java = home / "bin" / "java";
  auto vm = Identity(library);
  auto image = Identity(home / "lib" / "modules");
  auto list = Identity(classList);
  if (!vm || !image || !list || access(java.c_str(), X_OK) != 0) return std::nullopt;
  uint64_t key = ContentHash(*vm + "\n" + *image + "\n" + *list + "\n" + kCodePageOption + "\n" +
                             std::to_string(heapMegabytes));
  return ClassArchive(library, java, fs::absolute(classList, error), heapMegabytes,
                      folder / (kPrefix + Hex(key) + kSuffix));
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

ClassArchive::Making ClassArchive::StartMaking(const fs::path& maker) const {
  std::error_code error;
  if (fs::exists(archive_, error) || FailedLately()) return Making::NotNeeded;
  // A session of its own: the terminal's signals and the end of the run's process group leave it be.
  pid_t pid = SpawnQuietly({maker.string(), javaVm_.string(), classList_.string(), std::to_string(heapMegabytes_)},
                           WholeEnvironment(), archive_.parent_path(), "/dev/null", POSIX_SPAWN_SETSID);
  return pid != 0 ? Making::Started : Making::CannotStart;
}

void ClassArchive::Make(std::chrono::milliseconds limit, HostSignals& signals) const {
  Descriptor lock(open(Marker(".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.Get() < 0 || flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) return;  // another maker is at it
  std::error_code error;
  if (fs::exists(archive_, error) || FailedLately()) return;
  RemoveOwnLeftovers();
  fs::path made = Marker(("." + std::to_string(getpid())).c_str());
  fs::path log = made;
  log += ".log";
  if (Dump(made, log, limit, signals) && rename(made.c_str(), archive_.c_str()) == 0) {
    fs::remove(Marker(".failed"), error);
    RemoveOthers();
  }
  fs::remove(made, error);
  fs::remove(log, error);
}

// Runs `java -Xshare:dump`; true when it made the archive, on disk for good. A VM that fails,
// crashes or takes longer than the limit is noted with what it said, so that the next runs do not
// ask it again soon; one stopped from outside may succeed next time. The VM leaves its signals
// alone (-Xrs), so that a SIGTERM ends it as a signal rather than as an exit status.
bool ClassArchive::Dump(const fs::path& into, const fs::path& log, std::chrono::milliseconds limit,
                        HostSignals& signals) const {
  std::vector<std::string> words = {java_.string(),
                                    "-Xshare:dump",
                                    "-Xrs",
                                    "-XX:ErrorFile=/dev/null",
                                    "-XX:-CreateCoredumpOnCrash",
                                    "-XX:SharedClassListFile=" + classList_.string(),
                                    "-XX:SharedArchiveFile=" + into.string(),
                                    kCodePageOption};
  if (heapMegabytes_ > 0) words.push_back("-Xmx" + std::to_string(heapMegabytes_) + "m");
  pid_t pid = SpawnQuietly(words, VmEnvironment(), archive_.parent_path(), log, 0);
  if (pid == 0) return false;
  int status = 0;
  Ending ending = AwaitWithin(pid, limit, signals, status);
  if (ending == Ending::Exited && WEXITSTATUS(status) == 0) {
    Descriptor file(open(into.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() >= 0 && fsync(file.Get()) == 0) return true;
  }
  std::string failure;
  if (ending == Ending::Exited) failure = "java ended with exit status " + std::to_string(WEXITSTATUS(status));
  if (ending == Ending::Signalled && !SentFromOutside(WTERMSIG(status)))
    failure = "java ended by signal " + std::to_string(WTERMSIG(status));
  if (ending == Ending::TookTooLong) failure = "java took longer than the limit";
  if (!failure.empty()) std::ofstream(Marker(".failed")) << failure << "\n" << TextOf(log, 4096);
  return false;
}

// What a maker of this archive that was killed left behind (no other maker is at it now).
void ClassArchive::RemoveOwnLeftovers() const {
  std::error_code error;
  std::string own = archive_.filename().string();
  for (const auto& item : fs::directory_iterator(archive_.parent_path(), error)) {
    std::string name = item.path().filename().string();
    auto suffix = ArchiveSuffix(name);
    if (name.rfind(own, 0) == 0 && suffix && suffix->size() > 1 && std::isdigit(static_cast<unsigned char>((*suffix)[1])))
      fs::remove(item.path(), error);
  }
}

// Keeps the archives used last and any used within the hour (a run about to start may want
// one; a VM maps its archive when it starts, so a removal harms no run already started), and
// removes what was left of others: part-made archives and locks a maker (at most minutes long)
// had long finished with, and failure notes that have run out.
void ClassArchive::RemoveOthers() const {
  struct Entry {
    fs::path path;
    fs::file_time_type used;
  };
  std::vector<Entry> archives;
  std::error_code error;
  auto now = fs::file_time_type::clock::now();
  for (const auto& item : fs::directory_iterator(archive_.parent_path(), error)) {
    auto suffix = ArchiveSuffix(item.path().filename().string());
    auto changed = item.last_write_time(error);
    if (!suffix || error || item.path().string().rfind(archive_.string(), 0) == 0) continue;
    if (suffix->empty()) archives.push_back({item.path(), changed});
    else if (*suffix == ".failed" ? now - changed > kRetryAfter : now - changed > kInUse) fs::remove(item.path(), error);
  }
  if (archives.size() < kKeptArchives) return;
  std::sort(archives.begin(), archives.end(), [](const Entry& a, const Entry& b) { return a.used > b.used; });
  for (size_t i = kKeptArchives - 1; i < archives.size(); ++i) {
    auto used = fs::last_write_time(archives[i].path, error);  // again: a run may have taken it meanwhile
    if (!error && now - used > kInUse) fs::remove(archives[i].path, error);
  }
}

}  // namespace vorel
