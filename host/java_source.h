// What the host reads from a Java source file before compiling it: its package and the class the
// JDK's single-file launcher would run, the first top-level type the file declares.
#pragma once

#include <string>
#include <string_view>

namespace vorel {

struct JavaSourceOutline {
  std::string package;        // with '/' between its parts; empty for the unnamed package
  std::string firstTopLevel;  // the simple name of the first top-level type; empty for none
};

// Reads past comments, string, text block and character literals; never fails (a text that is
// not Java gives what could be found).
JavaSourceOutline ReadOutline(std::string_view source);

}  // namespace vorel
