// Compiled classes kept by the contents of their sources, so that running an unchanged program
// again needs no compiler. Each user has one cache; an entry never changes once it is in place,
// so runs that start at the same time can share it, and only entries long unused are removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temporary_directory.h"

namespace vorel {

// A 64-bit FNV-1a hash, continued from `seed`.
uint64_t ContentHash(std::string_view bytes, uint64_t seed = 0xcbf29ce484222325u);

// $XDG_CACHE_HOME/vorel, else ~/.cache/vorel, made when missing; nothing when neither can be
// found or the folder is not the user's own (another user could change what it holds).
std::optional<std::filesystem::path> UserCacheFolder();

// Sixteen hexadecimal digits.
std::string Hex(uint64_t value);

class ClassCache {
 public:
  // Uses `directory`, making it when missing.
  explicit ClassCache(std::filesystem::path directory);

  // The classes folder of the user's cache folder.
  static std::optional<ClassCache> ForUser();

  const std::filesystem::path& Directory() const { return directory_; }

  // The entry made under `key` whose recorded sources still have the contents they had.
  std::optional<std::filesystem::path> Find(uint64_t key) const;
  // An empty directory in the cache to compile into.
  TemporaryDirectory NewWorkDirectory() const;
  // Records the sources that the classes in `work` were compiled from and moves them into
  // place under `key`; returns the entry, or nothing when it could not be kept (`work` then
  // still holds the classes).
  std::optional<std::filesystem::path> Keep(TemporaryDirectory& work, uint64_t key,
                                            const std::vector<std::filesystem::path>& sources) const;

 private:
  void RemoveOldEntries() const;

  std::filesystem::path directory_;
};

}  // namespace vorel
