// Finding the Java VM and compiling a program's source.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorel {

// The VM library of the JDK named by JAVA_HOME, else of the `java` found on the path.
// Throws std::runtime_error saying where it looked.
std::filesystem::path FindJavaVmLibrary();

// The `javac` of the same JDK.
std::filesystem::path FindJavaCompiler();

struct CompiledProgram {
  std::filesystem::path classDirectory;
  std::string className;  // with '/' between package parts
};

// Compiles a source file into `outputDirectory`; the compiler's messages go to standard error.
// Returns nothing when the compiler reported errors.
std::optional<CompiledProgram> CompileSource(const std::filesystem::path& source,
                                             const std::filesystem::path& outputDirectory);

// The package the source declares, with '/' between its parts; empty for none.
std::string DeclaredPackage(const std::string& source);

}  // namespace vorel
