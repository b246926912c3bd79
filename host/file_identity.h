// Telling whether two options name the same file, whatever names, links or folders lead to it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorel {

struct NamedFile {
  std::string option;  // as the user wrote it, for the message
  std::filesystem::path path;
};

// Throws std::invalid_argument naming the first two options that name the same regular file,
// or the same file yet to be made. Devices, pipes and sockets may be named more than once.
void RefuseSharedFiles(const std::vector<NamedFile>& files);

}  // namespace vorel
