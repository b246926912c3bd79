// Finding the JDK's Java VM and compiler.
#pragma once

#include <filesystem>

namespace vorel {

// The VM library of the JDK named by JAVA_HOME, else of the `java` found on the path.
// Throws std::runtime_error saying where it looked.
std::filesystem::path FindJavaVmLibrary();

// The `javac` of the same JDK.
std::filesystem::path FindJavaCompiler();

}  // namespace vorel
