#include "class_archive.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "host_signals.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;

// A JDK's files as the archive's key sees them, in a scratch folder that is also the cache.
class ClassArchiveInCache : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/class-archive-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    home_ = root_ / "jdk";
    fs::create_directories(home_ / "lib" / "server");
    fs::create_directories(home_ / "bin");
    Write(home_ / "lib" / "server" / "libjvm.so", "vm");
    Write(home_ / "lib" / "modules", "image");
    Write(home_ / "bin" / "java", "#!/bin/sh\n");
    fs::permissions(home_ / "bin" / "java", fs::perms::owner_all);
    Write(list_ = root_ / "classes.txt", "java/lang/Object\n");
    const char* cache = getenv("XDG_CACHE_HOME");
    if (cache) savedCache_ = cache;
    setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
  }
  void TearDown() override {
    if (savedCache_.empty()) unsetenv("XDG_CACHE_HOME");
    else setenv("XDG_CACHE_HOME", savedCache_.c_str(), 1);
    fs::remove_all(root_);
  }
  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
  static std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::optional<fs::path> ArchivePath(int heapMegabytes = 0) const {
    auto archive = ClassArchive::For(home_ / "lib" / "server" / "libjvm.so", list_, heapMegabytes);
    return archive ? std::optional(archive->Path()) : std::nullopt;
  }

  fs::path root_, home_, list_;
  std::string savedCache_;
};

TEST_F(ClassArchiveInCache, TheArchiveChangesWithTheVmTheClassImageTheListAndTheHeap) {
  auto first = ArchivePath();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->parent_path(), root_ / "cache" / "vorel");
  EXPECT_EQ(ArchivePath(), first) << "the same files, the same archive";
  EXPECT_NE(ArchivePath(512), first) << "a heap of its own";

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"the VM library rewritten", [&] { Write(home_ / "lib" / "server" / "libjvm.so", "vm 2"); }},
      {"the class image updated in place",
       [&] {
         fs::last_write_time(home_ / "lib" / "modules",
                             fs::last_write_time(home_ / "lib" / "modules") + std::chrono::seconds(5));
       }},
      {"another class list", [&] { Write(list_, "java/lang/Object\njava/lang/String\n"); }},
  };
  std::optional<fs::path> before = first;
  for (const auto& change : changes) {
    change.make();
    auto after = ArchivePath();
    ASSERT_TRUE(after) << change.what;
    EXPECT_NE(after, before) << change.what;
    before = after;
  }
}

TEST_F(ClassArchiveInCache, NoArchiveWithoutTheFilesItIsMadeFrom) {
  const fs::path missing[] = {home_ / "bin" / "java", home_ / "lib" / "modules", list_};
  for (const auto& file : missing) {
    fs::path aside = file;
    aside += ".aside";
    fs::rename(file, aside);
    EXPECT_FALSE(ArchivePath()) << file;
    fs::rename(aside, file);
  }
  EXPECT_TRUE(ArchivePath());
}

TEST_F(ClassArchiveInCache, MakingOneKeepsTheArchivesUsedLastAndClearsWhatOthersLeft) {
  // A `java` that writes the archive it is asked for.
  Write(home_ / "bin" / "java",
        "#!/bin/sh\nfor a; do case $a in -XX:SharedArchiveFile=*) echo made > \"${a#*=}\";; esac; done\n");
  auto archive = ClassArchive::For(home_ / "lib" / "server" / "libjvm.so", list_, 0);
  ASSERT_TRUE(archive);
  fs::path folder = archive->Path().parent_path();
  auto now = fs::file_time_type::clock::now();
  struct Entry {
    const char* name;
    std::chrono::minutes age;
    bool kept;
  };
  std::string own = archive->Path().filename().string();
  const Entry entries[] = {
      {"vm-000000000000000a.jsa", std::chrono::minutes(10), true},  // used within the hour
      {"vm-000000000000000b.jsa", std::chrono::minutes(120), true},
      {"vm-000000000000000c.jsa", std::chrono::minutes(180), true},
      {"vm-000000000000000d.jsa", std::chrono::minutes(240), false},  // beyond the four used last
      {"vm-000000000000000e.jsa", std::chrono::minutes(300), false},
      {"vm-000000000000000d.jsa.4242", std::chrono::minutes(120), false},  // a killed maker's
      {"vm-000000000000000d.jsa.4242.log", std::chrono::minutes(120), false},
      {"vm-000000000000000e.jsa.4343", std::chrono::minutes(10), true},  // a maker still at it
      {"vm-000000000000000d.jsa.lock", std::chrono::minutes(120), false},
      {"vm-000000000000000d.jsa.failed", std::chrono::minutes(25 * 60), false},  // run out
      {"vm-000000000000000e.jsa.failed", std::chrono::minutes(60), true},
      {"other-file", std::chrono::minutes(600), true},
  };
  for (const auto& entry : entries) {
    Write(folder / entry.name, "x");
    fs::last_write_time(folder / entry.name, now - entry.age);
  }
  Write(folder / (own + ".4444"), "a killed maker's part-made archive of this one");

  HostSignals signals;
  archive->Make(std::chrono::seconds(30), signals);
  ASSERT_TRUE(archive->Existing());
  EXPECT_EQ(ReadAll(archive->Path()), "made\n");
  EXPECT_FALSE(fs::exists(folder / (own + ".4444")));
  for (const auto& entry : entries) EXPECT_EQ(fs::exists(folder / entry.name), entry.kept) << entry.name;
}

}  // namespace
}  // namespace vorel
