#include "class_file.h"

#include <gtest/gtest.h>

#include <string>

namespace vorel {
namespace {

std::string U2(unsigned value) { return {static_cast<char>(value >> 8), static_cast<char>(value & 0xff)}; }
std::string U4(unsigned value) { return U2(value >> 16) + U2(value & 0xffff); }
std::string Utf8(const std::string& text) { return "\x01" + U2(static_cast<unsigned>(text.size())) + text; }

// A class A with one field (carrying an attribute), a long constant (two pool entries) and, last,
// the SourceFile attribute, laid out as the class file format has it.
std::string ClassFile(const std::string& sourceAttributeName) {
  std::string pool = Utf8(sourceAttributeName) + Utf8("Written.java") + std::string("\x07", 1) + U2(4) +
                     Utf8("A") + "\x05" + U4(0) + U4(42) + Utf8("x") + Utf8("I") + Utf8("Deprecated");
  std::string field = U2(0) + U2(7) + U2(8) + U2(1) + U2(9) + U4(0);
  return U4(0xCAFEBABE) + U2(0) + U2(61) + U2(10) + pool + U2(0x21) + U2(3) + U2(0) + U2(0) + U2(1) + field +
         U2(0) + U2(1) + U2(1) + U4(2) + U2(2);
}

TEST(ClassFile, ReadsTheSourceFileAttribute) {
  EXPECT_EQ(SourceFileOf(ClassFile("SourceFile")), "Written.java");
  EXPECT_EQ(SourceFileOf(ClassFile("Signature!")), std::nullopt);
}

TEST(ClassFile, RefusesWhatIsNoWholeClassFile) {
  const std::string whole = ClassFile("SourceFile");
  for (size_t length = 0; length < whole.size(); ++length)
    EXPECT_EQ(SourceFileOf(whole.substr(0, length)), std::nullopt) << length;
  std::string unknownTag = whole;
  unknownTag[10] = 99;
  EXPECT_EQ(SourceFileOf(unknownTag), std::nullopt);
  EXPECT_EQ(SourceFileOf("not a class file at all"), std::nullopt);
}

}  // namespace
}  // namespace vorel
