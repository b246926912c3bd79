// Where named objects live: a directory private to the user, one subdirectory per IDE session
// (VOREL_SESSION, set by the IDE host for the runner it starts) so that two runs never share
// events, and "default" for a runner started on its own.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kernel_internal.h"

namespace tolvane::kernel {
namespace {

// Creates the directory if missing and accepts it only when it is a real directory of this
// user that nobody else can enter.
bool EnsurePrivateDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 0077) != 0) {
    errno = EACCES;
    return false;
  }
  return true;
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
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base;
  if (runtime && *runtime == '/') {
    base = std::string(runtime) + "/vorel";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    base = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/vorel-" + std::to_string(geteuid());
  }
  return EnsurePrivateDirectory(base) ? base : std::string();
}

std::string NamedObjectDirectory() {
  std::string base = UserRuntimeDirectory();
  if (base.empty()) return base;
  const char* session = std::getenv("VOREL_SESSION");
  std::string name = session && *session ? session : "default";
  if (!SafeComponent(name)) {
    errno = EINVAL;
    return std::string();
  }
  std::string dir = base + "/" + name;
  return EnsurePrivateDirectory(dir) ? dir : std::string();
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
