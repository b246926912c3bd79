// A directory made with an unpredictable name (mode 0700) and removed with everything in it
// when the object goes, however the host ends its work.
#pragma once

#include <filesystem>
#include <string>

namespace vorel {

class TemporaryDirectory {
 public:
  TemporaryDirectory() = default;
  // Makes `parent`/`prefix`XXXXXX; throws std::runtime_error when it cannot.
  TemporaryDirectory(const std::filesystem::path& parent, const std::string& prefix);
  ~TemporaryDirectory() { Remove(); }
  TemporaryDirectory(TemporaryDirectory&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TemporaryDirectory& operator=(TemporaryDirectory&& other) noexcept;
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The directory is someone else's to remove now (it was moved into place).
  void Release() { path_.clear(); }

 private:
  void Remove();
  std::filesystem::path path_;
};

}  // namespace vorel
