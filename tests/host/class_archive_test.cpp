#include "class_archive.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace vorel {
namespace {

namespace fs = std::filesystem;

// A JDK's files as the archive's key sees them, in a scratch folder that is also the cache.
class ClassArchiveKey : public testing::Test {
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
  std::optional<fs::path> ArchivePath(int heapMegabytes = 0) const {
    auto archive = ClassArchive::For(home_ / "lib" / "server" / "libjvm.so", list_, heapMegabytes);
    return archive ? std::optional(archive->Path()) : std::nullopt;
  }

  fs::path root_, home_, list_;
  std::string savedCache_;
};

TEST_F(ClassArchiveKey, TheArchiveChangesWithTheVmTheClassImageTheListAndTheHeap) {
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

TEST_F(ClassArchiveKey, NoArchiveWithoutTheFilesItIsMadeFrom) {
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

}  // namespace
}  // namespace vorel
