// Where named objects live: a directory private to the user, one subdirectory per IDE session
// (VOREL_SESSION, set by the IDE host for the runner it starts) so that two runs never share
// events, and "default" for a runner started on its own.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel_internal.h"

namespace tolvane::kernel {
namespace {

std::mutex problemLock;
std::string& LastProblem() {
  static std::string problem;
  return problem;
}

void NoteProblem(std::string problem) {
  std::lock_guard guard(problemLock);
  LastProblem() = std::move(problem);
}

std::string OctalMode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Why `path` cannot hold named objects, or nothing when it can: it is made if missing, and taken
// only when it is a real directory of this user that nobody else can enter. errno tells the
// kind of refusal.
std::string PrivateDirectoryProblem(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return "cannot create " + path + ": " + std::strerror(errno);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "cannot examine " + path + ": " + std::strerror(errno);
  errno = EACCES;
  if (S_ISLNK(st.st_mode)) return path + " is a symbolic link, not a directory";
  if (!S_ISDIR(st.st_mode)) return path + " is not a directory";
  if (st.st_uid != geteuid())
    return path + " belongs to another user (uid " + std::to_string(st.st_uid) + "), not to this one (uid " +
           std::to_string(geteuid()) + ")";
  if (st.st_mode & 0077) return path + " is open to other users (mode " + OctalMode(st.st_mode) + ")";
  return {};
}

bool EnsurePrivateDirectory(const std::string& path) {
  std::string problem = PrivateDirectoryProblem(path);
  if (problem.empty()) return true;
  int error = errno;
  NoteProblem(std::move(problem));
  errno = error;
  return false;
}

std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value == '/' ? value : "";
}

// The directories that may hold the user's named objects, best first. A place in the shared
// temporary directory can be taken by another user before this one comes; the user's own cache
// directory cannot, so it stands in when the first ones are refused.
std::vector<std::string> RuntimeDirectoryCandidates() {
  std::vector<std::string> candidates;
  if (std::string runtime = AbsoluteVariable("XDG_RUNTIME_DIR"); !runtime.empty())
    candidates.push_back(runtime + "/vorel");
  std::string tmp = AbsoluteVariable("TMPDIR");
  candidates.push_back((tmp.empty() ? "/tmp" : tmp) + "/vorel-" + std::to_string(geteuid()));
  std::string cache = AbsoluteVariable("XDG_CACHE_HOME");
  if (cache.empty())
    if (std::string home = AbsoluteVariable("HOME"); !home.empty()) cache = home + "/.cache";
  if (!cache.empty()) candidates.push_back(cache + "/vorel");
  return candidates;
}

bool SafeComponent(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\0') return false;
  return true;
}

std::mutex createdLock;
std::vector<std::string>& CreatedPaths() {
  static std::vector<std::string> paths;
  return paths;
}

using ListChange = void (*)(const char* path, int created);

}  // namespace

// The list of this copy of the layer. A program exports it (the runner does), so that a library
// with a copy of its own (the debugging transport) adds to the program's list: one list, which
// the program removes on every way out, also the ones that skip exit handlers.
extern "C" __attribute__((visibility("default"))) void TolvaneChangeNamedObjectList(const char* path, int created) {
  std::lock_guard guard(createdLock);
  auto& paths = CreatedPaths();
  if (created)
    paths.emplace_back(path);
  else
    std::erase(paths, path);
}

namespace {

ListChange ProcessList() {
  static ListChange change = [] {
    auto exported = reinterpret_cast<ListChange>(dlsym(RTLD_DEFAULT, "TolvaneChangeNamedObjectList"));
    return exported ? exported : &TolvaneChangeNamedObjectList;
  }();
  return change;
}

}  // namespace

std::string UserRuntimeDirectory() {
  std::string problems;
  int error = 0;
  for (const auto& candidate : RuntimeDirectoryCandidates()) {
    mkdir(candidate.substr(0, candidate.rfind('/')).c_str(), 0700);  // the user's cache directory, when new
    std::string problem = PrivateDirectoryProblem(candidate);
    if (problem.empty()) return candidate;
    error = errno;
    problems += (problems.empty() ? "" : "; ") + problem;
  }
  NoteProblem(std::move(problems));
  errno = error;
  return std::string();
}

std::string NamedObjectDirectoryProblem() {
  std::lock_guard guard(problemLock);
  return LastProblem();
}

std::string NamedObjectDirectory() {
  std::string base = UserRuntimeDirectory();
  if (base.empty()) return base;
  const char* session = std::getenv("VOREL_SESSION");
  std::string name = session && *session ? session : "default";
  if (!SafeComponent(name)) {
    NoteProblem("the session name \"" + name + "\" is not a plain name");
    errno = EINVAL;
    return std::string();
  }
  std::string dir = base + "/" + name;
  return EnsurePrivateDirectory(dir) ? dir : std::string();
}

namespace {

// The variables that choose the directory, so that a change of any of them chooses again.
std::string DirectoryChoice() {
  std::string choice;
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME", "HOME", "VOREL_SESSION"}) {
    const char* value = std::getenv(name);
    choice += value ? value : "";
    choice += '\0';
  }
  return choice;
}

std::mutex cacheLock;
std::string cachedChoice;
std::string cachedDirectory;

}  // namespace

std::string CachedNamedObjectDirectory() {
  std::string choice = DirectoryChoice();
  {
    std::lock_guard guard(cacheLock);
    if (!cachedDirectory.empty() && cachedChoice == choice) return cachedDirectory;
  }
  std::string directory = NamedObjectDirectory();
  if (!directory.empty()) {
    std::lock_guard guard(cacheLock);
    cachedChoice = std::move(choice);
    cachedDirectory = directory;
  }
  return directory;
}

void ForgetCachedNamedObjectDirectory() {
  std::lock_guard guard(cacheLock);
  cachedDirectory.clear();
}

void NoteCreatedNamedObject(const std::string& path) {
  static std::once_flag atExit;
  std::call_once(atExit, [] {
    CreatedPaths();  // made first, so that it is still there when the exit handler runs
    std::atexit(RemoveCreatedNamedObjects);
  });
  ProcessList()(path.c_str(), 1);
}

void ForgetCreatedNamedObject(const std::string& path) { ProcessList()(path.c_str(), 0); }

void RemoveCreatedNamedObjects() {
  std::lock_guard guard(createdLock);
  for (auto& path : CreatedPaths()) unlink(path.c_str());
  CreatedPaths().clear();
}

}  // namespace tolvane::kernel
