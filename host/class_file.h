// Reading a compiled class file: the name of the source file it was compiled from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorel {

// The class file's SourceFile attribute ("Stack.java"); nothing when the bytes are not a class
// file or carry no such attribute.
std::optional<std::string> SourceFileOf(std::string_view classFile);

}  // namespace vorel
