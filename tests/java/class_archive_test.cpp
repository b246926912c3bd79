// The archive of JDK classes that the host has made for the runner's VM: made apart from the
// first run with a JDK, mapped by the runs after it, and never a cause of a failed or noisy run.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

  // Options for the VM from the environment may not suit an archive made without them.
  environment["JAVA_TOOL_OPTIONS"] = "-XX:-UseCompressedOops";
  SharingRun optioned = RunClassSharing("archive-optioned", environment);
  EXPECT_EQ(optioned.printed, "the JDK's, sharing\n");
  EXPECT_FALSE(optioned.askedForArchive);
}

// A JDK of links to the build's JDK, but with a VM library of its own (so that it counts as
// another VM) and a `java` that cannot make archives: it notes each call and the descriptors it
// holds, says why on its standard error, then does `failure`.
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
  std::ofstream(java) << "#!/bin/sh\necho called >> '" << calls.string() << "'\nls -l /proc/$$/fd/ >> '"
                      << calls.string() << ".fds'\necho 'no archive here' >&2\n" << failure << "\n";
  fs::permissions(java, fs::perms::owner_all);
  return home;
}

// A pipe the host was given, which the archive's maker and its VM must not hold.
struct InheritedPipe {
  int ends[2] = {-1, -1};
  InheritedPipe() { EXPECT_EQ(pipe(ends), 0); }
  ~InheritedPipe() {
    close(ends[0]);
    close(ends[1]);
  }
  std::string Name() const {
    struct stat info {};
    fstat(ends[1], &info);
    return "pipe:[" + std::to_string(info.st_ino) + "]";
  }
};

// A VM that fails or crashes is asked again a day later, one stopped from outside at the next run.
TEST(ClassArchive, AVmThatCannotMakeOneRunsWithTheJdksArchive) {
  struct Case {
    const char* name;
    const char* failure;
    const char* noted;  // the failure note's first line; empty: none
  };
  const Case cases[] = {{"failing", "exit 3", "java ended with exit status 3"},
                        {"crashing", "kill -ABRT $$", "java ended by signal 6"},
                        {"stopped", "kill -TERM $$", ""}};
  InheritedPipe given;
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
    EXPECT_EQ(java_run::ReadWholeFile(calls.string() + ".fds").find(given.Name()), std::string::npos)
        << "the maker's VM holds a pipe the host was given";
    std::vector<fs::path> notes = FilesIn(cache, ".jsa.failed");
    ASSERT_EQ(notes.size(), *c.noted ? 1u : 0u);

    bool noted = *c.noted;
    SharingRun second = RunClassSharing(name + "-second", environment);
    EXPECT_EQ(second.printed, "the JDK's, sharing\n");
    EXPECT_EQ(second.askedForArchive, !noted);
    if (noted) {
      std::string note = java_run::ReadWholeFile(notes[0]);
      EXPECT_EQ(note.rfind(std::string(c.noted) + "\n", 0), 0u) << note;
      EXPECT_NE(note.find("no archive here"), std::string::npos) << "what the VM said is kept: " << note;
      fs::last_write_time(notes[0], fs::last_write_time(notes[0]) - std::chrono::hours(25));
      EXPECT_TRUE(RunClassSharing(name + "-a-day-later", environment).askedForArchive);
    }
    EXPECT_TRUE(WaitFor([&] { return java_run::ReadWholeFile(calls) == "called\ncalled\n" && MakersDone(cache); },
                        60s));
    EXPECT_TRUE(FilesIn(cache, ".jsa").empty());
  }
}

}  // namespace
