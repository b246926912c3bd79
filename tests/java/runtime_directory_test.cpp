// Where a run keeps its named events: a place another user took first in the shared temporary
// directory neither stops a run nor goes unexplained; the VM leaves no file of its own there.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "java_run.h"

namespace {

using java_run::HostRun;
using java_run::Workspace;
namespace fs = std::filesystem;

struct Plant {
  const char* name;
  void (*make)(const fs::path& place);
};

const Plant kPlants[] = {
    {"a file", [](const fs::path& place) { std::ofstream(place) << "planted"; }},
    {"a symbolic link", [](const fs::path& place) { fs::create_directory_symlink(place.parent_path(), place); }},
    {"a directory open to others",
     [](const fs::path& place) {
       fs::create_directory(place);
       fs::permissions(place, fs::perms::all);
     }},
    {"a directory of another user",
     [](const fs::path& place) {
       fs::create_directory(place);
       ASSERT_EQ(chown(place.c_str(), getuid() + 1, getgid()), 0) << "needs the right to give files away";
     }},
};

// A scratch temporary directory and cache directory for one case, with the place the runner's
// events would take in the temporary directory planted by "another user".
struct Places {
  fs::path tmp, cache, taken;
  explicit Places(const std::string& name) {
    fs::path base = Workspace::Get() / ("runtime-" + name);
    fs::remove_all(base);
    tmp = base / "tmp";
    cache = base / "cache";
    fs::create_directories(tmp);
    taken = tmp / ("vorel-" + std::to_string(geteuid()));
  }
  std::map<std::string, std::string> Environment() const {
    return {{"TMPDIR", tmp.string()}, {"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", cache.string()}};
  }
};

TEST(RuntimeDirectory, APlaceTakenInTheTemporaryDirectoryDoesNotStopARun) {
  Workspace& workspace = Workspace::Get();
  int index = 0;
  for (const Plant& plant : kPlants) {
    SCOPED_TRACE(plant.name);
    if (std::string(plant.name) == "a directory of another user" && geteuid() != 0) continue;
    Places places("run-" + std::to_string(index++));
    plant.make(places.taken);
    fs::path output = places.tmp.parent_path() / "hello.out";
    HostRun run = java_run::RunHost(
        {"run", "--classpath", workspace.Classes().string(), "--output", output.string(), "Hello"},
        places.Environment());

    ASSERT_FALSE(run.process.timedOut);
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(java_run::ReadWholeFile(output), "Hello, world!\n");
    EXPECT_TRUE(fs::is_directory(places.cache / "vorel"));
  }
}

TEST(RuntimeDirectory, WhenEveryPlaceIsRefusedTheHostSaysWhichAndWhy) {
  Workspace& workspace = Workspace::Get();
  Places places("refused");
  kPlants[0].make(places.taken);
  fs::create_directories(places.cache);
  fs::create_directory_symlink(places.tmp, places.cache / "vorel");
  HostRun run = java_run::RunHost({"run", "--classpath", workspace.Classes().string(), "Hello"},
                                  places.Environment());

  ASSERT_FALSE(run.process.timedOut);
  EXPECT_NE(run.process.exitCode, 0);
  EXPECT_NE(run.process.err.find(places.taken.string() + " is not a directory"), std::string::npos)
      << run.process.err;
  EXPECT_NE(run.process.err.find((places.cache / "vorel").string() + " is a symbolic link, not a directory"),
            std::string::npos)
      << run.process.err;
}

// The launcher's VM makes the file, which shows the probe sees it; the runner's VM does not.
TEST(RuntimeDirectory, TheRunnersVmMakesNoPerformanceDataFile) {
  Workspace& workspace = Workspace::Get();
  EXPECT_EQ(java_run::LauncherOutput("PerformanceFile", {}, "/dev/null"), "made\n");
  fs::path output = workspace / "performance-file.out";
  HostRun run = java_run::RunHost(
      {"run", "--classpath", workspace.Classes().string(), "--output", output.string(), "PerformanceFile"});

  ASSERT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
  EXPECT_EQ(java_run::ReadWholeFile(output), "none\n");
}

}  // namespace
