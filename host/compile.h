// Compiling the program a user names by its source file, so that every program the JDK's
// single-file launcher runs also runs here: the class to run is the file's first top-level type
// (or the one the user names), the sources beside it are compiled as far as it uses them, and a
// program whose sources did not change is taken from the class cache without compiling.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "temporary_directory.h"

namespace vorel {

class HostSignals;

struct CompileRequest {
  std::filesystem::path source;
  std::string chosenClass;  // --class: empty for the file's first top-level type
  std::string classPath;    // --classpath: more classes the program uses; may be empty
};

struct CompiledProgram {
  std::filesystem::path classDirectory;  // the compiled classes
  std::filesystem::path sourceRoot;      // the folder where the source's package begins
  std::string className;                 // its binary name, with '/' between package parts
  TemporaryDirectory temporary;          // holds the classes when they are not in the cache
};

enum class CompileStatus {
  Compiled,
  Failed,   // the compiler reported errors (they are on standard error)
  Stopped,  // a signal asked the host to end while the compiler ran
};

struct Compilation {
  CompileStatus status = CompileStatus::Failed;
  CompiledProgram program;
};

// Compiles with the JDK's javac, or finds the classes in the cache. Throws std::runtime_error
// for a source that cannot be read or a compiler that cannot be started.
Compilation CompileProgram(const CompileRequest& request, HostSignals& signals);

// The folder that holds the top package folder of a source in `package` ('/' between parts):
// the source's own folder when it does not lie in folders named after its package.
std::filesystem::path SourceRoot(const std::filesystem::path& source, const std::string& package);

// The class to run, as the runner names it: `chosen` (a binary name like p.Outer$Inner, or with
// dots for nesting, or without the source's package) as found among the compiled classes, else
// the first top-level type in `package`.
std::string ClassToRun(const std::filesystem::path& classDirectory, const std::string& package,
                       const std::string& firstTopLevel, const std::string& chosen);

}  // namespace vorel
