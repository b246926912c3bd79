// The host's own files: options naming one file twice, print jobs in shared folders, the class
// cache.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "class_cache.h"
#include "file_identity.h"
#include "print_job_file.h"
#include "temporary_directory.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class HostFileRules : public ::testing::Test {
 protected:
  TemporaryDirectory scratch_{fs::temp_directory_path(), "host-files-"};
  fs::path Path(const std::string& name) const { return scratch_.Path() / name; }
};

TEST_F(HostFileRules, TwoOptionsNamingOneFileAreRefused) {
  Write(Path("in.txt"), "input");
  Write(Path("other.txt"), "other");
  fs::create_hard_link(Path("in.txt"), Path("hard.txt"));
  fs::create_symlink("in.txt", Path("soft.txt"));
  fs::create_symlink("new.txt", Path("dangling.txt"));
  fs::create_directory(Path("sub"));
  struct Case {
    fs::path first, second;
    bool refused;
  };
  const Case cases[] = {
      {Path("in.txt"), Path("in.txt"), true},
      {Path("in.txt"), Path("sub/../in.txt"), true},
      {Path("in.txt"), Path("hard.txt"), true},
      {Path("in.txt"), Path("soft.txt"), true},
      {Path("new.txt"), Path("sub/../new.txt"), true},  // neither exists yet
      {Path("new.txt"), Path("dangling.txt"), true},     // writing through the link makes new.txt
      {Path("in.txt"), Path("other.txt"), false},
      {Path("new.txt"), Path("sub/new.txt"), false},
      {"/dev/null", "/dev/null", false},  // not a regular file
      {Path("in.txt"), Path("missing-folder/in.txt"), false},
  };
  for (const auto& c : cases) {
    std::vector<NamedFile> files = {{"--input", c.first}, {"--output", "/dev/null"}, {"--log", c.second}};
    if (c.refused)
      EXPECT_THROW(RefuseSharedFiles(files), std::invalid_argument) << c.first << " " << c.second;
    else
      EXPECT_NO_THROW(RefuseSharedFiles(files)) << c.first << " " << c.second;
  }
  try {
    RefuseSharedFiles({{"--input", Path("in.txt")}, {"--log", Path("soft.txt")}});
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("--input and --log name the same file"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Read(Path("in.txt")), "input");
}

// A link planted where the job goes is left alone with what it points to; the job goes beside it.
TEST_F(HostFileRules, APrintJobNeverFollowsALinkNorReplacesWhatIsNotAnEarlierJob) {
  fs::path wanted = Path("Hello-print.txt");
  Write(Path("profile"), "the user's own file");
  fs::create_symlink(Path("profile"), wanted);
  SavedPrintJob saved = SavePrintJobFile(wanted, "job one");
  EXPECT_EQ(Read(Path("profile")), "the user's own file");
  EXPECT_TRUE(fs::is_symlink(wanted));
  EXPECT_EQ(saved.path, Path("Hello-print-2.txt"));
  EXPECT_NE(saved.refused.find("is a symbolic link"), std::string::npos) << saved.refused;
  EXPECT_EQ(Read(saved.path), "job one");

  // A folder in the way, and a dangling link that would make a file elsewhere.
  fs::create_directory(Path("Folder-print.txt"));
  EXPECT_EQ(SavePrintJobFile(Path("Folder-print.txt"), "x").path, Path("Folder-print-2.txt"));
  fs::create_symlink(Path("elsewhere"), Path("Dangling-print.txt"));
  EXPECT_EQ(SavePrintJobFile(Path("Dangling-print.txt"), "y").path, Path("Dangling-print-2.txt"));
  EXPECT_FALSE(fs::exists(Path("elsewhere")));

  // Another user's file: only a test run by root can make one.
  if (geteuid() != 0) return;
  Write(Path("Theirs-print.txt"), "their own");
  ASSERT_EQ(chown(Path("Theirs-print.txt").c_str(), 65534, 65534), 0);
  saved = SavePrintJobFile(Path("Theirs-print.txt"), "z");
  EXPECT_EQ(saved.path, Path("Theirs-print-2.txt"));
  EXPECT_NE(saved.refused.find("belongs to another user"), std::string::npos) << saved.refused;
  EXPECT_EQ(Read(Path("Theirs-print.txt")), "their own");
}

TEST_F(HostFileRules, APrintJobReplacesAnEarlierJobAndIsMadeWithTheUsualPermissions) {
  fs::path wanted = Path("Sum-print.txt");
  EXPECT_EQ(SavePrintJobFile(wanted, "first").path, wanted);
  fs::create_hard_link(wanted, Path("kept-link.txt"));
  SavedPrintJob saved = SavePrintJobFile(wanted, "second");
  EXPECT_EQ(saved.path, wanted);
  EXPECT_EQ(saved.refused, "");
  EXPECT_EQ(Read(wanted), "second");
  EXPECT_EQ(Read(Path("kept-link.txt")), "first");  // the old file was replaced, not rewritten
  mode_t mask = umask(022);
  umask(mask);
  struct stat info;
  ASSERT_EQ(stat(wanted.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
  // Nothing but the jobs is left in the folder.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch_.Path())) ++entries;
  EXPECT_EQ(entries, 2u);
}

TEST_F(HostFileRules, TheClassCacheKeepsClassesWhileTheirSourcesStayTheSame) {
  ClassCache cache(Path("cache"));
  Write(Path("Main.java"), "class Main {}");
  Write(Path("Helper.java"), "class Helper {}");
  const std::vector<fs::path> sources = {Path("Main.java"), Path("Helper.java")};
  EXPECT_EQ(cache.Find(7), std::nullopt);

  TemporaryDirectory work = cache.NewWorkDirectory();
  Write(work.Path() / "Main.class", "classes");
  auto entry = cache.Keep(work, 7, sources);
  ASSERT_TRUE(entry);
  EXPECT_EQ(Read(*entry / "Main.class"), "classes");
  EXPECT_EQ(cache.Find(7), entry);
  EXPECT_EQ(cache.Find(8), std::nullopt);

  // Another run that compiled the same sources meanwhile finds the entry in place.
  TemporaryDirectory second = cache.NewWorkDirectory();
  Write(second.Path() / "Main.class", "classes");
  EXPECT_EQ(cache.Keep(second, 7, sources), entry);

  // A changed source, even one beside the program, makes the entry useless.
  Write(Path("Helper.java"), "class Helper { int changed; }");
  EXPECT_EQ(cache.Find(7), std::nullopt);
  Write(Path("Helper.java"), "class Helper {}");
  EXPECT_EQ(cache.Find(7), entry);
  fs::remove(Path("Helper.java"));
  EXPECT_EQ(cache.Find(7), std::nullopt);
}

// The cache stays small: past its number of entries the ones used longest ago go, but never
// one used within the hour (a program that runs that long may still load classes from it), and
// what a host killed while compiling left behind goes once it is old.
TEST_F(HostFileRules, TheClassCacheRemovesOnlyEntriesLongUnused) {
  ClassCache cache(Path("cache"));
  Write(Path("Main.java"), "class Main {}");
  const std::vector<fs::path> sources = {Path("Main.java")};
  const auto now = fs::file_time_type::clock::now();
  auto keep = [&](uint64_t key) {
    TemporaryDirectory work = cache.NewWorkDirectory();
    Write(work.Path() / "Main.class", "classes " + std::to_string(key));
    auto entry = cache.Keep(work, key, sources);
    if (!entry) throw std::runtime_error("the cache did not keep an entry");
    return *entry;
  };
  std::vector<fs::path> entries;
  for (uint64_t key = 1; key <= 60; ++key) entries.push_back(keep(key));
  // All 60 were used just now: none may go yet.
  for (const auto& entry : entries) EXPECT_TRUE(fs::exists(entry)) << entry;

  // Entry k was last used 61 + k minutes ago, for the first 30; the others are in use.
  for (uint64_t key = 1; key <= 30; ++key)
    fs::last_write_time(entries[key - 1], now - std::chrono::minutes(61 + key));
  TemporaryDirectory abandoned = cache.NewWorkDirectory();
  fs::path leftover = abandoned.Path();
  abandoned.Release();
  fs::last_write_time(leftover, now - std::chrono::hours(2));
  TemporaryDirectory recent = cache.NewWorkDirectory();  // another host compiling now

  entries.push_back(keep(61));
  size_t kept = 0;
  for (uint64_t key = 1; key <= 61; ++key) {
    // The 48 kept are the 31 in use and, of those past the hour, the 17 used last.
    bool expected = key > 30 || key <= 17;
    EXPECT_EQ(fs::exists(entries[key - 1]), expected) << "entry " << key;
    kept += fs::exists(entries[key - 1]);
    if (expected) {
      EXPECT_EQ(Read(entries[key - 1] / "Main.class"), "classes " + std::to_string(key));
    }
  }
  EXPECT_EQ(kept, 48u);
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(recent.Path()));
}

}  // namespace
}  // namespace vorel
