/*
 * Checks that FindJavaVmLibrary yields an existing file called libjvm.so on the testing machine.
 */
#include "java_tools.h"

#include <gtest/gtest.h>

namespace vorel {
namespace {

TEST(JavaTools, FindsTheMachinesVm) {
  auto library = FindJavaVmLibrary();
  EXPECT_TRUE(std::filesystem::exists(library));
  EXPECT_EQ(library.filename(), "libjvm.so");
}

}  // namespace
}  // namespace vorel
