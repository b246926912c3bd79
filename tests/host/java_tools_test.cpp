#include "java_tools.h"

#include <gtest/gtest.h>

namespace vorel {
namespace {

TEST(JavaTools, DeclaredPackageSkipsCommentsAndSpaces) {
  struct Case {
    const char* source;
    const char* package;
  };
  const Case cases[] = {
      {"public class Hello {}", ""},
      {"package demo;\nclass A {}", "demo"},
      {"// header\n/* block\n comment */\n  package  com.example . app ;", "com/example/app"},
      {"packaged x;", ""},
      {"import java.util.*; package late;", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DeclaredPackage(c.source), c.package) << c.source;
}

TEST(JavaTools, FindsTheMachinesVm) {
  auto library = FindJavaVmLibrary();
  EXPECT_TRUE(std::filesystem::exists(library));
  EXPECT_EQ(library.filename(), "libjvm.so");
}

}  // namespace
}  // namespace vorel
