#include "java_tools.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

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

}  // namespace vorel
