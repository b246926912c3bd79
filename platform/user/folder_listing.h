// What the save dialog browses, without any window: a folder's sub-folders and files as a user
// expects to see them, the file-type patterns, and typed paths made absolute. Names and paths
// are the file system's bytes (UTF-8 on Linux).
#pragma once

#include <string>
#include <vector>

namespace tolvane::user {

struct FolderEntry {
  std::string name;
  bool folder = false;
};

struct FolderListing {
  std::vector<FolderEntry> entries;  // folders first, each part in the order NameLess gives
  std::string error;                 // why the folder could not be read; empty when it was
};

// The patterns of a filter ("*.txt;*.log"), without the blanks around each one.
std::vector<std::string> PatternsOf(const std::string& filter);
// A file name matches a pattern as Windows matches them: without regard to ASCII case, and "*.*"
// matches every name, with a dot or without.
bool MatchesAny(const std::string& name, const std::vector<std::string>& patterns);
// The order of a folder list: ASCII case ignored, runs of digits compared as numbers ("file2"
// before "file10"); names that compare equal so keep their byte order.
bool NameLess(const std::string& a, const std::string& b);

// Every sub-folder, and the files that match one of the patterns (all files when there are
// none); names that begin with a dot only when `showHidden`.
FolderListing ReadFolder(const std::string& folder, const std::vector<std::string>& patterns, bool showHidden);

// "~" and "~/..." name the home directory; a relative path is taken from `folder`; "." and ".."
// are resolved and repeated slashes dropped. A trailing slash is kept, as it asks for a folder.
std::string AbsolutePath(const std::string& typed, const std::string& folder, const std::string& home);
// The folder above a path ("/" stays "/").
std::string ParentOf(const std::string& path);
// The last part of a path.
std::string LeafOf(const std::string& path);

}  // namespace tolvane::user
