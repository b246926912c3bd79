// The archive of JDK classes that the host has made for the runner's VM: made apart from the
// first run with a JDK, mapped by the runs after it, and never a cause of a failed or noisy run.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "java_run.h"
#include "process.h"

namespace {

using java_run::HostRun;
using java_run::Workspace;
using testing_support::WaitFor;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kToBeMade[] = "class archive: to be made at ";

std::vector<fs::path> FilesIn(const fs::path& cache, const std::string& ending) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(cache / "vorel", error)) {
    std::string name = item.path().filename().string();
    if (name.rfind("vm-", 0) == 0 && name.size() > ending.size() &&
        name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
      files.push_back(item.path());
  }
  return files;
}

// True once no maker holds the lock of an archive in `cache`: it has done its work.
bool MakersDone(const fs::path& cache) {
  for (const auto& lock : FilesIn(cache, ".jsa.lock")) {
    int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    bool free = fd < 0 || flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    if (!free) return false;
  }
  return true;
}

struct SharingRun {
  std::string printed;  // ClassSharing's line
  bool askedForArchive = false;
};

SharingRun RunClassSharing(const std::string& name, const std::map<std::string, std::string>& environment) {
  fs::path output = Workspace::Get() / (name + ".out");
  HostRun run = java_run::RunHost(
      {"run", "--classpath", Workspace::Get().Classes().string(), "--output", output.string(), "ClassSharing"},
      environment);
  EXPECT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
  EXPECT_EQ(run.process.err.find("cds]"), std::string::npos) << "the VM's notes on archives reach the user\n"
                                                             << run.process.err;
  return {java_run::ReadWholeFile(output), run.process.err.find(kToBeMade) != std::string::npos};
}

fs::path FreshFolder(const std::string& name) {
  fs::path folder = Workspace::Get() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(ClassArchive, TheFirstRunHasTheArchiveMadeThatTheRunsAfterItMap) {
  fs::path cache = FreshFolder("archive-cache");
  std::map<std::string, std::string> environment = {{"XDG_CACHE_HOME", cache.string()}};

  SharingRun first = RunClassSharing("archive-first", environment);
  EXPECT_EQ(first.printed, "the JDK's, sharing\n");
  EXPECT_TRUE(first.askedForArchive);
  ASSERT_TRUE(WaitFor([&] { return FilesIn(cache, ".jsa").size() == 1 && MakersDone(cache); }, 60s));
  std::vector<fs::path> archives = FilesIn(cache, ".jsa");

  SharingRun second = RunClassSharing("archive-second", environment);
  EXPECT_EQ(second.printed, archives[0].string() + ", sharing\n");
  EXPECT_FALSE(second.askedForArchive);
  EXPECT_EQ(FilesIn(cache, ".jsa"), archives);
}

// A JDK of links to the build's JDK, but with a VM library of its own (so that it counts as
// another VM) and a `java` that cannot make archives: it notes each call, then does `failure`.
fs::path JdkWhoseJavaFails(const fs::path& home, const fs::path& calls, const std::string& failure) {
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
  std::ofstream(java) << "#!/bin/sh\necho called >> '" << calls.string() << "'\necho 'no archive' >&2\n"
                      << failure << "\n";
  fs::permissions(java, fs::perms::owner_all);
  return home;
}

// A VM that ends in failure is not asked again soon; one killed by a signal is asked at the next run.
TEST(ClassArchive, AVmThatCannotMakeOneRunsWithTheJdksArchive) {
  struct Case {
    const char* name;
    const char* failure;
    bool askedAgain;
  };
  const Case cases[] = {{"failing", "exit 1", false}, {"killed", "kill -KILL $$", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = std::string("archive-") + c.name;
    fs::path cache = FreshFolder(name + "-cache");
    fs::path calls = cache / "calls";
    fs::path home = JdkWhoseJavaFails(FreshFolder(name + "-jdk"), calls, c.failure);
    std::map<std::string, std::string> environment = {{"XDG_CACHE_HOME", cache.string()},
                                                      {"JAVA_HOME", home.string()}};

    SharingRun first = RunClassSharing(name + "-first", environment);
    EXPECT_EQ(first.printed, "the JDK's, sharing\n");
    EXPECT_TRUE(first.askedForArchive);
    ASSERT_TRUE(WaitFor([&] { return java_run::ReadWholeFile(calls) == "called\n" && MakersDone(cache); }, 60s));

    SharingRun second = RunClassSharing(name + "-second", environment);
    EXPECT_EQ(second.printed, "the JDK's, sharing\n");
    EXPECT_EQ(second.askedForArchive, c.askedAgain);
    if (c.askedAgain) {
      EXPECT_TRUE(WaitFor([&] { return java_run::ReadWholeFile(calls) == "called\ncalled\n"; }, 60s));
    }
    EXPECT_TRUE(FilesIn(cache, ".jsa").empty());
  }
}

}  // namespace
