#include "print_job_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>

namespace vorel {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void Fail(const std::string& what, const fs::path& path) {
  throw std::runtime_error("cannot save the print job " + what + " " + path.string() + ": " + strerror(errno));
}

// Writes the text into a file of its own with an unpredictable name beside `wanted`.
fs::path WriteNewFile(const fs::path& wanted, std::string_view text) {
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    fs::path path = wanted.parent_path() / ("." + wanted.filename().string() + "." + std::to_string(random()));
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      Fail("in", wanted.parent_path().empty() ? fs::path(".") : wanted.parent_path());
    }
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
      ssize_t put = write(fd, data, left);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        int error = errno;
        close(fd);
        unlink(path.c_str());
        errno = error;
        Fail("to", path);
      }
      data += put;
      left -= static_cast<size_t>(put);
    }
    if (close(fd) != 0) {
      int error = errno;
      unlink(path.c_str());
      errno = error;
      Fail("to", path);
    }
    return path;
  }
}

// Why an existing entry must not be replaced; "" when it is an earlier regular file of the user's.
std::string WhyNotReplaced(const fs::path& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "";
  if (S_ISLNK(info.st_mode)) return path.string() + " is a symbolic link";
  if (!S_ISREG(info.st_mode)) return path.string() + " is not a regular file";
  if (info.st_uid != geteuid()) return path.string() + " belongs to another user";
  return "";
}

bool MoveWithoutReplacing(const fs::path& from, const fs::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  int error = errno;
  unlink(from.c_str());
  errno = error;
  Fail("as", to);
}

fs::path Numbered(const fs::path& wanted, int number) {
  return wanted.parent_path() / (wanted.stem().string() + "-" + std::to_string(number) + wanted.extension().string());
}

}  // namespace

SavedPrintJob SavePrintJobFile(const fs::path& wanted, std::string_view text) {
  fs::path written = WriteNewFile(wanted, text);
  SavedPrintJob saved{wanted, WhyNotReplaced(wanted)};
  if (saved.refused.empty()) {
    struct stat info;
    bool exists = lstat(wanted.c_str(), &info) == 0;
    if (exists ? rename(written.c_str(), wanted.c_str()) == 0 : MoveWithoutReplacing(written, wanted)) return saved;
    if (exists) {
      int error = errno;
      unlink(written.c_str());
      errno = error;
      Fail("as", wanted);
    }
    saved.refused = wanted.string() + " appeared meanwhile";
  }
  for (int number = 2; number < 10000; ++number) {
    saved.path = Numbered(wanted, number);
    if (MoveWithoutReplacing(written, saved.path)) return saved;
  }
  unlink(written.c_str());
  errno = EEXIST;
  Fail("as", wanted);
}

}  // namespace vorel
