// What the save dialog lists and where a typed name leads, on real folders in a temporary
// directory: the order, the file types, hidden names, a folder that cannot be read, and typed
// paths with "~", "." and "..".
#include "user/folder_listing.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace {

using namespace tolvane::user;

// Checks the folder listing in two ways. The plain tests pass fixed strings to the sorting,
// pattern and path functions and touch no file, while the fixture tests run ReadFolder on a
// directory built anew for each test. There, the result is flattened to one list of strings, so a
// single comparison covers order, kind and filtering.
TEST(FolderListing, NamesSortAsAUserExpects) {
  std::vector<std::string> names{"b.txt", "File10", "a.txt", "file2", "A.txt", "File1", "x01", "x1", "Zeta"};
  std::sort(names.begin(), names.end(), NameLess);
  // Digits compare as numbers, so file2 precedes File10 (2 < 10) whatever the case of the F.
  // std::sort does not keep the order of equal items, so NameLess itself has to rank A.txt before
  // a.txt and x01 before x1.
  EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "a.txt", "b.txt", "File1", "file2", "File10", "x01", "x1", "Zeta"}));
}

TEST(FolderListing, FileTypesMatchAsOnWindows) {
  // Blanks around a pattern are trimmed and the empty pieces between semicolons dropped.
  EXPECT_EQ(PatternsOf(" *.txt ; *.log;;"), (std::vector<std::string>{"*.txt", "*.log"}));
  struct Case {
    const char* name;
    const char* filter;
    bool matches;
  } cases[] = {
      {"notes.txt", "*.txt", true},    {"NOTES.TXT", "*.txt", true},  {"notes.txt.bak", "*.txt", false},
      {"readme", "*.*", true},         {"readme", "*", true},         {"a.log", "*.txt;*.log", true},
      {"Hello.java", "*.txt", false},  {"data7.csv", "data?.csv", true},
  };
  // A pattern has to cover the whole name, so *.txt refuses notes.txt.bak; *.* is the exception
  // that also takes a name without a dot.
  for (const Case& c : cases)
    EXPECT_EQ(MatchesAny(c.name, PatternsOf(c.filter)), c.matches) << c.name << " against " << c.filter;
}

TEST(FolderListing, TypedPathsBecomeAbsolute) {
  struct Case {
    const char* typed;
    const char* expected;
  } cases[] = {
      {"out.txt", "/work/here/out.txt"},  {"sub/out.txt", "/work/here/sub/out.txt"},
      {"../out.txt", "/work/out.txt"},    {"~", "/home/ann"},
      {"~/notes/a.txt", "/home/ann/notes/a.txt"}, {"~ann", "/work/here/~ann"},
      {"/a//b/./c", "/a/b/c"},            {"/../..", "/"},
      {"sub/", "/work/here/sub/"},        {"..", "/work"},
      {"./x/../y", "/work/here/y"},
  };
  // The result is worked out from the text alone: a trailing slash survives, ".." stops at the
  // root, and "~" means the home folder only when it stands alone or before a slash, so ~ann is an
  // ordinary name.
  for (const Case& c : cases) EXPECT_EQ(AbsolutePath(c.typed, "/work/here", "/home/ann"), c.expected) << c.typed;
  EXPECT_EQ(ParentOf("/work/here"), "/work");
  EXPECT_EQ(ParentOf("/work"), "/");
  EXPECT_EQ(ParentOf("/"), "/");
  EXPECT_EQ(LeafOf("/work/here"), "here");
  EXPECT_EQ(LeafOf("/work/here/"), "here");
}

class ReadingAFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/tolvanelisting.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    for (const char* name : {"src", "Music", ".config", "Project 10", "Project 2"})
      ASSERT_EQ(mkdir((folder_ + "/" + name).c_str(), 0755), 0);
    for (const char* name : {"notes.txt", "Hello.java", "README.TXT", ".hidden.txt", "data2.csv", "data10.csv"})
      std::ofstream(folder_ + "/" + name) << "x";
    // A link to a folder is a folder; a link to nothing is a file.
    ASSERT_EQ(symlink((folder_ + "/src").c_str(), (folder_ + "/linked").c_str()), 0);
    // Nothing creates "gone", which the test of unreadable folders also relies on.
    ASSERT_EQ(symlink((folder_ + "/gone").c_str(), (folder_ + "/dangling.txt").c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(system(("rm -rf " + folder_).c_str()), 0); }

  std::vector<std::string> Listed(const std::string& filter, bool showHidden = false) {
    FolderListing listing = ReadFolder(folder_, PatternsOf(filter), showHidden);
    // EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(listing.error, "");
    std::vector<std::string> names;
    for (const auto& entry : listing.entries) names.push_back((entry.folder ? "[" : "") + entry.name + (entry.folder ? "]" : ""));
    return names;
  }

  std::string folder_;
};

TEST_F(ReadingAFolder, ListsFoldersFirstAndTheFilesOfTheType) {
  EXPECT_EQ(Listed("*.*"), (std::vector<std::string>{"[linked]", "[Music]", "[Project 2]", "[Project 10]", "[src]",
                                                     "dangling.txt", "data2.csv", "data10.csv", "Hello.java",
                                                     "notes.txt", "README.TXT"}));
  // The filter applies to files only; every visible folder stays, so the user can still move
  // around.
  EXPECT_EQ(Listed("*.txt"),
            (std::vector<std::string>{"[linked]", "[Music]", "[Project 2]", "[Project 10]", "[src]", "dangling.txt",
                                      "notes.txt", "README.TXT"}));
  // Showing hidden names adds .config, but .hidden.txt still fails the filter.
  EXPECT_EQ(Listed("*.java;*.csv", true),
            (std::vector<std::string>{"[.config]", "[linked]", "[Music]", "[Project 2]", "[Project 10]", "[src]",
                                      "data2.csv", "data10.csv", "Hello.java"}));
}

TEST_F(ReadingAFolder, AFolderThatCannotBeReadSaysWhy) {
  FolderListing listing = ReadFolder(folder_ + "/gone", {}, false);
  EXPECT_TRUE(listing.entries.empty());
  EXPECT_EQ(listing.error, "No such file or directory");
  listing = ReadFolder(folder_ + "/notes.txt", {}, false);
  EXPECT_EQ(listing.error, "Not a directory");
}

}  // namespace
