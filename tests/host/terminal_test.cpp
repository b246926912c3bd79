#include "terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorel {
namespace {

// What the user types arrives in reads that may cut a character's bytes apart.
TEST(TerminalText, TypedUtf8BecomesCodePage1252WhereverTheReadsEnd) {
  const std::string typed = "Jo\xc3\xa3o \xe2\x82\xac 5 \xf0\x9f\x99\x82!\n";  // ã, the euro sign, an emoji
  const std::string expected = "Jo\xe3o \x80 5 ?!\n";
  for (size_t cut = 0; cut <= typed.size(); ++cut) {
    TypedText text;
    std::string converted = text.FromTerminal(typed.substr(0, cut));
    converted += text.FromTerminal(typed.substr(cut));
    EXPECT_EQ(converted, expected) << "cut at " << cut;
  }
  TypedText bytewise;
  std::string converted;
  for (char c : typed) converted += bytewise.FromTerminal(std::string(1, c));
  EXPECT_EQ(converted, expected);
  // Bytes that are no UTF-8 are not held back for ever.
  TypedText broken;
  EXPECT_EQ(broken.FromTerminal("a\xff\x80z"), "a??z");
  EXPECT_EQ(ToTerminal("Jo\xe3o \x80"), "Jo\xc3\xa3o \xe2\x82\xac");
}

}  // namespace
}  // namespace vorel
