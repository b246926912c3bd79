#include "file_identity.h"

#include <sys/stat.h>

#include <optional>
#include <stdexcept>
#include <tuple>

namespace vorel {
namespace fs = std::filesystem;
namespace {

// A file: its device and inode; a file yet to be made: its folder's and its name.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  bool operator==(const Identity& other) const {
    return std::tie(device, inode, name) == std::tie(other.device, other.inode, other.name);
  }
};

// A link that leads nowhere yet names the file that writing through it would make.
fs::path FollowDanglingLinks(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) return path;
    fs::path target = fs::read_symlink(path, error);
    if (error) return path;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

std::optional<Identity> IdentityOf(const fs::path& named) {
  struct stat info;
  if (stat(named.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return Identity{info.st_dev, info.st_ino, ""};
  }
  fs::path path = FollowDanglingLinks(named);
  fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (stat(folder.c_str(), &info) != 0) return std::nullopt;  // the run will say it cannot open it
  return Identity{info.st_dev, info.st_ino, path.filename().string()};
}

}  // namespace

void RefuseSharedFiles(const std::vector<NamedFile>& files) {
  std::vector<std::optional<Identity>> identities;
  for (const auto& file : files) identities.push_back(IdentityOf(file.path));
  for (size_t i = 0; i < files.size(); ++i) {
    for (size_t j = i + 1; j < files.size(); ++j) {
      if (identities[i] && identities[j] && *identities[i] == *identities[j])
        throw std::invalid_argument(files[i].option + " and " + files[j].option + " name the same file (" +
                                    files[i].path.string() + ", " + files[j].path.string() +
                                    "): one would destroy the other");
    }
  }
}

}  // namespace vorel
