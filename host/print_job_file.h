// Saving a print job as a file in a folder that other users may share: the text goes to a new
// file that is then renamed into place, so no link is ever followed, and what is replaced is at
// most an earlier regular file of the user's own.
#pragma once

#include <filesystem>
#include <string_view>

namespace vorel {

struct SavedPrintJob {
  std::filesystem::path path;  // where the job was saved
  std::string refused;         // why the name asked for was not used ("" when it was)
};

// Saves `text` as `wanted`, or, when something there must not be replaced (a link, a folder,
// another user's file), under the first free name `wanted` with -2, -3, ... before its
// extension. Throws std::runtime_error when the job cannot be saved.
SavedPrintJob SavePrintJobFile(const std::filesystem::path& wanted, std::string_view text);

}  // namespace vorel
