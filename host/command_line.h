// The host's own command line: the verb, the host's options and the program with its arguments.
#pragma once

#include <optional>
#include <string>

#include "ide.h"
#include "option_text.h"

namespace vorel {

struct Command {
  bool raw = false;
  std::string rawText;
  std::string program;  // a source file (ending in .java) or a class name
  std::string chosenClass;  // --class
  std::optional<std::string> classPath;  // --classpath
  RunRequest request;
  IdeSettings ide;
  bool terminal = false;
};

// Host options stand before the program (or before "--"); every word after the program is the
// program's. Throws std::invalid_argument for a command line the host cannot take.
Command ParseCommandLine(int argc, const char* const* argv);

// The help text; its one printf conversion is the log's descriptor.
extern const char kUsage[];

}  // namespace vorel
