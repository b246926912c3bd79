// The host reads two kinds of file it did not write: Java sources (their package and first
// top-level type) and class files (their SourceFile attribute). Any bytes must be read without a
// fault, and what is found must come from the bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "class_file.h"
#include "java_source.h"

namespace {

void Require(bool condition) {
  if (!condition) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vorel::JavaSourceOutline outline = vorel::ReadOutline(bytes);
  Require(bytes.find(outline.firstTopLevel) != std::string_view::npos);
  size_t start = 0;
  for (size_t slash; (slash = outline.package.find('/', start)) != std::string::npos; start = slash + 1)
    Require(bytes.find(outline.package.substr(start, slash - start)) != std::string_view::npos);
  Require(bytes.find(outline.package.substr(start)) != std::string_view::npos);
  if (auto source = vorel::SourceFileOf(bytes)) Require(!source->empty() && bytes.find(*source) != std::string_view::npos);
  return 0;
}
