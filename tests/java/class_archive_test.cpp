// The archive of JDK classes that the host makes for the runner's VM: made after the first run
// with a JDK, mapped by the runs after it, and never a cause of a failed or noisy run.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "java_run.h"

namespace {

using java_run::HostRun;
using java_run::Workspace;
namespace fs = std::filesystem;

std::vector<fs::path> ArchivesIn(const fs::path& cache) {
  std::vector<fs::path> archives;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(cache / "vorel", error))
    if (item.path().extension() == ".jsa" && item.path().filename().string().rfind("vm-", 0) == 0)
      archives.push_back(item.path());
  return archives;
}

// Runs ClassSharing through the host and returns what it printed.
std::string SharingOfARun(const std::string& name, const std::map<std::string, std::string>& environment) {
  fs::path output = Workspace::Get() / (name + ".out");
  HostRun run = java_run::RunHost(
      {"run", "--classpath", Workspace::Get().Classes().string(), "--output", output.string(), "ClassSharing"},
      environment);
  EXPECT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
  EXPECT_EQ(run.process.err.find("archive"), std::string::npos) << "the archive is no business of the user's\n"
                                                                << run.process.err;
  return java_run::ReadWholeFile(output);
}

fs::path FreshFolder(const std::string& name) {
  fs::path folder = Workspace::Get() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(ClassArchive, TheFirstRunMakesTheArchiveThatTheRunsAfterItMap) {
  fs::path cache = FreshFolder("archive-cache");
  std::map<std::string, std::string> environment = {{"XDG_CACHE_HOME", cache.string()}};

  EXPECT_EQ(SharingOfARun("archive-first", environment), "the JDK's, sharing\n");
  std::vector<fs::path> archives = ArchivesIn(cache);
  ASSERT_EQ(archives.size(), 1u) << "made once the first run ended";

  EXPECT_EQ(SharingOfARun("archive-second", environment), archives[0].string() + ", sharing\n");
  EXPECT_EQ(ArchivesIn(cache), archives);
}

// A JDK of links to the build's JDK, but with a VM library of its own (so that it counts as
// another VM) and a `java` that cannot make archives and counts its calls.
fs::path JdkWhoseJavaFails(const fs::path& home, const fs::path& calls) {
  fs::path real = java_run::JdkHome();
  for (const auto& item : fs::directory_iterator(real))
    if (item.path().filename() != "bin" && item.path().filename() != "lib")
      fs::create_symlink(item.path(), home / item.path().filename());
  fs::create_directories(home / "bin");
  fs::create_directories(home / "lib" / "server");
  for (const auto& item : fs::directory_iterator(real / "lib"))
    if (item.path().filename() != "server") fs::create_symlink(item.path(), home / "lib" / item.path().filename());
  for (const auto& item : fs::directory_iterator(real / "lib" / "server"))
    if (item.path().filename() != "libjvm.so")
      fs::create_symlink(item.path(), home / "lib" / "server" / item.path().filename());
  fs::copy_file(fs::canonical(java_run::JavaVmLibrary()), home / "lib" / "server" / "libjvm.so");
  fs::path java = home / "bin" / "java";
  std::ofstream(java) << "#!/bin/sh\necho called >> '" << calls.string() << "'\necho 'no archive' >&2\nexit 1\n";
  fs::permissions(java, fs::perms::owner_all);
  return home;
}

TEST(ClassArchive, AVmThatCannotMakeOneRunsWithTheJdksArchiveAndIsAskedOnce) {
  fs::path cache = FreshFolder("archive-failing-cache");
  fs::path calls = cache / "calls";
  fs::path home = JdkWhoseJavaFails(FreshFolder("archive-failing-jdk"), calls);
  std::map<std::string, std::string> environment = {{"XDG_CACHE_HOME", cache.string()},
                                                    {"JAVA_HOME", home.string()}};

  EXPECT_EQ(SharingOfARun("archive-failing-first", environment), "the JDK's, sharing\n");
  EXPECT_EQ(SharingOfARun("archive-failing-second", environment), "the JDK's, sharing\n");
  EXPECT_TRUE(ArchivesIn(cache).empty());
  EXPECT_EQ(java_run::ReadWholeFile(calls), "called\n");
}

}  // namespace
