#include "class_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace vorel {
namespace fs = std::filesystem;
namespace {

// The cache keeps this many entries, and any entry used within the last hour: a program that
// runs that long may still load classes from its entry.
constexpr size_t kKeptEntries = 48;
constexpr auto kInUse = std::chrono::hours(1);
constexpr char kManifest[] = "sources";
constexpr char kWorkPrefix[] = ".work-";

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// One line per source: its hash, its size and its path.
std::optional<std::string> Manifest(const std::vector<fs::path>& sources) {
  std::string manifest;
  for (const auto& source : sources) {
    auto text = ReadFile(source);
    if (!text || source.string().find('\n') != std::string::npos) return std::nullopt;
    manifest += Hex(ContentHash(*text)) + " " + std::to_string(text->size()) + " " + source.string() + "\n";
  }
  return manifest;
}

bool SourcesUnchanged(const fs::path& entry) {
  auto manifest = ReadFile(entry / kManifest);
  if (!manifest) return false;
  std::istringstream lines(*manifest);
  for (std::string line; std::getline(lines, line);) {
    size_t space = line.find(' ');
    size_t second = space == std::string::npos ? space : line.find(' ', space + 1);
    if (second == std::string::npos) return false;
    auto text = ReadFile(line.substr(second + 1));
    if (!text || Hex(ContentHash(*text)) != line.substr(0, space) ||
        std::to_string(text->size()) != line.substr(space + 1, second - space - 1))
      return false;
  }
  return true;
}

void MarkUsed(const fs::path& entry) { utimensat(AT_FDCWD, entry.c_str(), nullptr, 0); }

// Another user must not be able to change what the cache holds.
bool OwnPrivateDirectory(const fs::path& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// An entry is moved aside first, so that a run looking at the cache meanwhile never finds half
// of one.
void RemoveEntry(const fs::path& directory, const fs::path& entry) {
  fs::path aside = directory / (kWorkPrefix + entry.filename().string());
  if (rename(entry.c_str(), aside.c_str()) != 0) return;
  std::error_code ignored;
  fs::remove_all(aside, ignored);
}

}  // namespace

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::optional<fs::path> UserCacheFolder() {
  fs::path base;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') base = cache;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/') base = fs::path(home) / ".cache";
  else return std::nullopt;
  fs::path own = base / "vorel";
  std::error_code error;
  fs::create_directories(base, error);
  if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!OwnPrivateDirectory(own)) return std::nullopt;
  return own;
}

uint64_t ContentHash(std::string_view bytes, uint64_t seed) {
  uint64_t hash = seed;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3u;
  }
  return hash;
}

ClassCache::ClassCache(fs::path directory) : directory_(std::move(directory)) {
  fs::create_directories(directory_);
}

std::optional<ClassCache> ClassCache::ForUser() {
  auto own = UserCacheFolder();
  if (!own) return std::nullopt;
  std::error_code error;
  fs::create_directories(*own / "classes", error);
  if (error) return std::nullopt;
  return ClassCache(*own / "classes");
}

std::optional<fs::path> ClassCache::Find(uint64_t key) const {
  std::string prefix = Hex(key) + "-";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory_, error)) {
    if (entry.path().filename().string().rfind(prefix, 0) != 0 || !SourcesUnchanged(entry.path())) continue;
    MarkUsed(entry.path());
    return entry.path();
  }
  return std::nullopt;
}

TemporaryDirectory ClassCache::NewWorkDirectory() const { return TemporaryDirectory(directory_, kWorkPrefix); }

std::optional<fs::path> ClassCache::Keep(TemporaryDirectory& work, uint64_t key,
                                         const std::vector<fs::path>& sources) const {
  auto manifest = Manifest(sources);
  if (!manifest) return std::nullopt;
  {
    std::ofstream out(work.Path() / kManifest, std::ios::binary);
    out << *manifest;
    if (!out.flush()) return std::nullopt;
  }
  fs::path entry = directory_ / (Hex(key) + "-" + Hex(ContentHash(*manifest)));
  if (rename(work.Path().c_str(), entry.c_str()) == 0) {
    work.Release();
  } else if (errno == EEXIST || errno == ENOTEMPTY) {
    MarkUsed(entry);  // another run kept the same classes first
  } else {
    return std::nullopt;
  }
  RemoveOldEntries();
  return entry;
}

void ClassCache::RemoveOldEntries() const {
  struct Entry {
    fs::path path;
    fs::file_time_type used;
  };
  std::vector<Entry> entries;
  std::error_code error;
  auto now = fs::file_time_type::clock::now();
  for (const auto& item : fs::directory_iterator(directory_, error)) {
    auto used = fs::last_write_time(item.path(), error);
    if (error) continue;
    bool work = item.path().filename().string().rfind(kWorkPrefix, 0) == 0;
    // What a host killed while compiling left behind.
    if (work && now - used > kInUse) fs::remove_all(item.path(), error);
    if (!work) entries.push_back({item.path(), used});
  }
  if (entries.size() <= kKeptEntries) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used > b.used; });
  for (size_t i = kKeptEntries; i < entries.size(); ++i)
    if (now - entries[i].used > kInUse) RemoveEntry(directory_, entries[i].path);
}

}  // namespace vorel
