#include "compile.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "class_cache.h"
#include "class_file.h"
#include "host_signals.h"
#include "java_source.h"
#include "java_tools.h"

extern char** environ;

namespace vorel {
namespace fs = std::filesystem;
namespace {

// Read before anything is made for the run, so that a source that cannot be read leaves nothing.
std::string ReadSource(const fs::path& source) {
  std::error_code error;
  fs::file_status status = fs::status(source, error);
  if (!fs::exists(status)) throw std::runtime_error(source.string() + " does not exist");
  if (!fs::is_regular_file(status)) throw std::runtime_error(source.string() + " is not a file");
  std::ifstream in(source, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) throw std::runtime_error(source.string() + " cannot be read: " + strerror(errno));
  return text.str();
}

std::string Join(const std::vector<std::string>& parts, char separator) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

std::vector<std::string> CompilerCommand(const fs::path& javac, const CompileRequest& request, const fs::path& root,
                                         const fs::path& output) {
  return {javac.string(), "-encoding", "UTF-8", "-proc:none", "-implicit:class", "-d", output.string(),
          "-sourcepath", root.string(), "-classpath", Join({root.string(), request.classPath}, ':'),
          request.source.string()};
}

// The compiler and its JDK: classes compiled by one JDK are not taken for another's.
std::string CompilerIdentity(const fs::path& javac) {
  std::error_code error;
  fs::path real = fs::canonical(javac, error);
  if (error) real = javac;
  struct stat info {};
  fs::path modules = real.parent_path().parent_path() / "lib" / "modules";
  if (stat(modules.c_str(), &info) != 0) stat(real.c_str(), &info);
  return real.string() + "\n" + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

uint64_t CacheKey(const fs::path& javac, const std::vector<std::string>& command) {
  uint64_t key = ContentHash(CompilerIdentity(javac));
  for (const auto& word : command) key = ContentHash(std::string(1, '\0') + word, key);
  return key;
}

// The compiler's VM starts in about half the time with the classes of an earlier compile mapped
// from an archive (the JDK's class data sharing) and with the quick JIT alone, which is all a
// program of a few files needs. The archive is made by the first compile with a JDK and kept in
// the cache beside the classes; only a HotSpot VM with its own archive of the JDK's classes can
// do either, so other VMs get no options.
class CompilerStart {
 public:
  CompilerStart(const fs::path& javac, const std::optional<ClassCache>& cache) {
    std::error_code error;
    fs::path jdk = fs::canonical(javac, error).parent_path().parent_path();
    if (error || !fs::exists(jdk / "lib" / "server" / "classes.jsa", error)) return;
    // The VM's own notes about the archive are no business of the user's.
    options_ = {"-J-XX:TieredStopAtLevel=1", "-J-XX:+UseSerialGC", "-J-Xlog:disable"};
    if (!cache) return;
    archive_ = cache->Directory().parent_path() /
               ("javac-" + std::to_string(ContentHash(CompilerIdentity(javac))) + ".jsa");
    if (fs::exists(archive_)) {
      options_.push_back("-J-XX:SharedArchiveFile=" + archive_.string());
    } else {
      making_ = archive_.string() + "." + std::to_string(getpid());
      options_.push_back("-J-XX:ArchiveClassesAtExit=" + making_.string());
    }
  }
  ~CompilerStart() {
    std::error_code ignored;
    if (!making_.empty()) fs::remove(making_, ignored);
  }
  CompilerStart(const CompilerStart&) = delete;
  CompilerStart& operator=(const CompilerStart&) = delete;

  // The options go right after the compiler's path.
  std::vector<std::string> With(std::vector<std::string> command) const {
    command.insert(command.begin() + 1, options_.begin(), options_.end());
    return command;
  }
  // The compile succeeded: an archive it made is put in place for the next ones.
  void Keep() {
    if (making_.empty()) return;
    std::error_code ignored;
    if (fs::exists(making_, ignored)) fs::rename(making_, archive_, ignored);
    making_.clear();
  }

 private:
  std::vector<std::string> options_;
  fs::path archive_;
  fs::path making_;
};

// Runs the compiler, its messages on the host's standard error. A signal that ends the run stops
// it; the others are dropped, there being no program yet to pause.
CompileStatus RunCompiler(const std::vector<std::string>& command, HostSignals& signals) {
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  DefaultSignalsInChild(attributes);
  pid_t pid;
  int error = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) throw std::runtime_error("cannot start " + command[0] + ": " + strerror(error));
  Descriptor ended(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));

  bool stopped = false;
  for (;;) {
    pollfd watched[2] = {{ended.Get(), POLLIN, 0}, {signals.PendingDescriptor(), POLLIN, 0}};
    if (poll(watched, 2, -1) < 0 && errno != EINTR) break;
    if (watched[0].revents != 0) break;
    if (watched[1].revents != 0 && EndsTheRun(signals.Take())) {
      kill(pid, SIGKILL);
      stopped = true;
      break;
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (stopped) return CompileStatus::Stopped;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? CompileStatus::Compiled : CompileStatus::Failed;
}

// The sources the compiler read: for each class it wrote, the file its SourceFile attribute names
// in its package's folder under the root, and the source itself.
std::vector<fs::path> SourcesOf(const fs::path& classes, const fs::path& root, const fs::path& source) {
  std::vector<fs::path> sources = {source};
  std::error_code error;
  for (const auto& item : fs::recursive_directory_iterator(classes, error)) {
    if (item.path().extension() != ".class") continue;
    std::ifstream in(item.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto name = SourceFileOf(bytes.str());
    if (!name) continue;
    fs::path candidate = root / fs::relative(item.path().parent_path(), classes) / *name;
    candidate = candidate.lexically_normal();
    if (candidate != source && fs::exists(candidate) &&
        std::find(sources.begin(), sources.end(), candidate) == sources.end())
      sources.push_back(candidate);
  }
  return sources;
}

// A source saved again while the compiler read it may not match its classes.
bool UnchangedSince(const std::vector<fs::path>& sources, fs::file_time_type start) {
  std::error_code error;
  for (const auto& source : sources)
    if (fs::last_write_time(source, error) >= start || error) return false;
  return true;
}

}  // namespace

fs::path SourceRoot(const fs::path& source, const std::string& package) {
  fs::path root = source.parent_path();
  std::vector<std::string> parts;
  std::istringstream names(package);
  for (std::string part; std::getline(names, part, '/');) parts.push_back(part);
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (root.filename() != *part) return source.parent_path();
    root = root.parent_path();
  }
  return root;
}

std::string ClassToRun(const fs::path& classDirectory, const std::string& package, const std::string& firstTopLevel,
                       const std::string& chosen) {
  if (chosen.empty()) return package.empty() ? firstTopLevel : package + "/" + firstTopLevel;
  std::string name = chosen;
  for (char& c : name)
    if (c == '.') c = '/';
  std::vector<std::string> candidates = {name};
  if (!package.empty() && name.rfind(package + "/", 0) != 0) candidates.push_back(package + "/" + name);
  for (std::string candidate : candidates) {
    // Nested classes: the separators from the right turn into '$' one at a time.
    for (size_t slash = candidate.size();;) {
      if (fs::exists(classDirectory / (candidate + ".class"))) return candidate;
      slash = candidate.rfind('/', slash - 1);
      if (slash == std::string::npos || slash == 0) break;
      candidate[slash] = '$';
    }
  }
  return name;
}

Compilation CompileProgram(const CompileRequest& request, HostSignals& signals) {
  CompileRequest absolute = request;
  absolute.source = fs::absolute(request.source).lexically_normal();
  JavaSourceOutline outline = ReadOutline(ReadSource(absolute.source));
  if (outline.firstTopLevel.empty()) outline.firstTopLevel = absolute.source.stem().string();

  Compilation result;
  CompiledProgram& program = result.program;
  program.sourceRoot = SourceRoot(absolute.source, outline.package);
  fs::path javac = FindJavaCompiler();
  std::optional<ClassCache> cache = ClassCache::ForUser();
  uint64_t key = CacheKey(javac, CompilerCommand(javac, absolute, program.sourceRoot, "-"));
  if (auto entry = cache ? cache->Find(key) : std::nullopt) {
    program.classDirectory = *entry;
  } else {
    program.temporary = cache ? cache->NewWorkDirectory() : TemporaryDirectory(fs::temp_directory_path(), "vorel-classes-");
    auto compileStart = fs::file_time_type::clock::now();
    CompilerStart start(javac, cache);
    result.status =
        RunCompiler(start.With(CompilerCommand(javac, absolute, program.sourceRoot, program.temporary.Path())), signals);
    if (result.status != CompileStatus::Compiled) return result;
    start.Keep();
    program.classDirectory = program.temporary.Path();
    auto sources = SourcesOf(program.classDirectory, program.sourceRoot, absolute.source);
    if (cache && UnchangedSince(sources, compileStart)) {
      if (auto entry = cache->Keep(program.temporary, key, sources)) program.classDirectory = *entry;
    }
  }
  result.status = CompileStatus::Compiled;
  program.className = ClassToRun(program.classDirectory, outline.package, outline.firstTopLevel, request.chosenClass);
  return result;
}

}  // namespace vorel
