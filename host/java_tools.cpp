#include "java_tools.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vorel {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path> OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    fs::path candidate = fs::path(directory.empty() ? "." : directory) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// The JDK's home: JAVA_HOME, else two levels above the real `java` on the path.
std::optional<fs::path> JavaHome() {
  if (const char* home = std::getenv("JAVA_HOME"); home && *home) return fs::path(home);
  auto java = OnPath("java");
  if (!java) return std::nullopt;
  std::error_code error;
  fs::path real = fs::canonical(*java, error);
  if (error) return std::nullopt;
  return real.parent_path().parent_path();
}

// Steps over white space and comments; returns the index of the next token.
size_t SkipBlanks(const std::string& s, size_t i) {
  for (;;) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? s.size() : end + 2;
    } else {
      return i;
    }
  }
}

int RunAndWait(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

fs::path FindJavaVmLibrary() {
  auto home = JavaHome();
  if (!home) throw std::runtime_error("no Java found: set JAVA_HOME or put `java` on the PATH");
  for (const char* relative : {"lib/server/libjvm.so", "jre/lib/amd64/server/libjvm.so", "lib/client/libjvm.so"}) {
    fs::path candidate = *home / relative;
    if (fs::exists(candidate)) return candidate;
  }
  throw std::runtime_error("no libjvm.so under " + home->string());
}

fs::path FindJavaCompiler() {
  if (auto home = JavaHome(); home && access((*home / "bin/javac").c_str(), X_OK) == 0) return *home / "bin/javac";
  if (auto javac = OnPath("javac")) return *javac;
  throw std::runtime_error("no `javac` found: install a JDK or set JAVA_HOME");
}

std::string DeclaredPackage(const std::string& source) {
  size_t i = SkipBlanks(source, 0);
  if (source.compare(i, 7, "package") != 0 || i + 7 >= source.size() ||
      !std::isspace(static_cast<unsigned char>(source[i + 7])))
    return "";
  std::string name;
  for (i = SkipBlanks(source, i + 7); i < source.size() && source[i] != ';'; i = SkipBlanks(source, i + 1)) {
    char c = source[i];
    name += c == '.' ? '/' : c;
  }
  return name;
}

std::optional<CompiledProgram> CompileSource(const fs::path& source, const fs::path& outputDirectory) {
  std::ifstream in(source, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + source.string());
  std::stringstream text;
  text << in.rdbuf();
  int status = RunAndWait({FindJavaCompiler().string(), "-encoding", "UTF-8", "-d", outputDirectory.string(),
                           source.string()});
  if (status != 0) return std::nullopt;
  std::string package = DeclaredPackage(text.str());
  std::string className = source.stem().string();
  if (!package.empty()) className = package + "/" + className;
  return CompiledProgram{outputDirectory, className};
}

}  // namespace vorel
