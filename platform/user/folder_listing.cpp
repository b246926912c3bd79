#include "folder_listing.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tolvane::user {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
unsigned char Folded(char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// Compares the digit runs that start at a[i] and b[j] as numbers and moves past them.
int CompareNumbers(const std::string& a, size_t& i, const std::string& b, size_t& j) {
  while (i < a.size() && a[i] == '0' && i + 1 < a.size() && IsDigit(a[i + 1])) ++i;
  while (j < b.size() && b[j] == '0' && j + 1 < b.size() && IsDigit(b[j + 1])) ++j;
  size_t endA = i, endB = j;
  while (endA < a.size() && IsDigit(a[endA])) ++endA;
  while (endB < b.size() && IsDigit(b[endB])) ++endB;
  int order = endA - i != endB - j ? (endA - i < endB - j ? -1 : 1) : a.compare(i, endA - i, b, j, endB - j);
  i = endA;
  j = endB;
  return order;
}

bool IsFolder(const std::string& folder, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
  struct stat info;
  return stat((folder + (folder.back() == '/' ? "" : "/") + entry.d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::vector<std::string> PatternsOf(const std::string& filter) {
  std::vector<std::string> patterns;
  size_t start = 0;
  while (start <= filter.size()) {
    size_t end = std::min(filter.find(';', start), filter.size());
    std::string pattern = filter.substr(start, end - start);
    pattern.erase(0, pattern.find_first_not_of(' '));
    pattern.erase(pattern.find_last_not_of(' ') + 1);
    if (!pattern.empty()) patterns.push_back(pattern);
    start = end + 1;
  }
  return patterns;
}

bool MatchesAny(const std::string& name, const std::vector<std::string>& patterns) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    return pattern == "*.*" || fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
  });
}

bool NameLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      if (int order = CompareNumbers(a, i, b, j)) return order < 0;
      continue;
    }
    if (Folded(a[i]) != Folded(b[j])) return Folded(a[i]) < Folded(b[j]);
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return j < b.size();
  return a < b;
}

FolderListing ReadFolder(const std::string& folder, const std::vector<std::string>& patterns, bool showHidden) {
  FolderListing listing;
  std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(folder.c_str()), closedir);
  if (!directory) {
    listing.error = strerror(errno);
    return listing;
  }
  while (const dirent* entry = readdir(directory.get())) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || (name[0] == '.' && !showHidden)) continue;
    bool isFolder = IsFolder(folder, *entry);
    if (isFolder || patterns.empty() || MatchesAny(name, patterns)) listing.entries.push_back({name, isFolder});
  }
  std::sort(listing.entries.begin(), listing.entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    return a.folder != b.folder ? a.folder : NameLess(a.name, b.name);
  });
  return listing;
}

std::string AbsolutePath(const std::string& typed, const std::string& folder, const std::string& home) {
  std::string path = typed;
  if ((path == "~" || path.rfind("~/", 0) == 0) && !home.empty()) path = home + path.substr(1);
  if (path.empty() || path[0] != '/') path = folder + "/" + path;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = std::min(path.find('/', start), path.size());
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const auto& part : parts) result += "/" + part;
  if (result.empty()) return "/";
  if (typed.size() > 1 && typed.back() == '/') result += "/";
  return result;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/', path.size() > 1 && path.back() == '/' ? path.size() - 2 : std::string::npos);
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
  std::string trimmed = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
  return trimmed.substr(trimmed.rfind('/') + 1);
}

}  // namespace tolvane::user
