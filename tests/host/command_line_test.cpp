#include "command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorel {
namespace {

Command Parse(std::vector<const char*> words) {
  words.insert(words.begin(), "vorel");
  return ParseCommandLine(static_cast<int>(words.size()), words.data());
}

// Host options stand before the program; what follows the program is all the program's.
TEST(HostCommandLine, WordsAfterTheProgramAreItsArguments) {
  struct Case {
    std::vector<const char*> words;
    std::string program;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {{"run", "Hello.java"}, "Hello.java", {}},
      {{"run", "Hello.java", "--x", "--output", "f", "-y"}, "Hello.java", {"--x", "--output", "f", "-y"}},
      {{"--trace", "run", "--input", "in", "Sum.java", "1", "2"}, "Sum.java", {"1", "2"}},
      {{"run", "--", "--odd-name.java", "--"}, "--odd-name.java", {"--"}},
      {{"run", "Args", "!@!@", ""}, "Args", {"!@!@", ""}},
  };
  for (const auto& c : cases) {
    Command command = Parse(c.words);
    EXPECT_EQ(command.program, c.program);
    EXPECT_EQ(command.request.arguments, c.arguments) << c.program;
  }
  Command command = Parse({"--verbose", "run", "--class", "Outer.Main", "--input", "in", "F.java", "--input", "x"});
  EXPECT_TRUE(command.ide.verbose);
  EXPECT_EQ(command.chosenClass, "Outer.Main");
  EXPECT_EQ(command.request.inputFile, "in");
  EXPECT_EQ(command.request.arguments, (std::vector<std::string>{"--input", "x"}));
}

TEST(HostCommandLine, RefusesWhatItCannotTake) {
  const std::vector<std::vector<const char*>> refused = {
      {},
      {"run"},
      {"walk", "Hello.java"},
      {"run", "--unknown", "Hello.java"},
      {"run", "--input"},
      {"run", "--rows", "0", "Hello.java"},
      {"raw"},
      {"raw", "-java x", "more"},
      {"run", "--param", "a=b", "Applet"},
  };
  for (const auto& words : refused) EXPECT_THROW(Parse(words), std::invalid_argument) << words.size();
}

}  // namespace
}  // namespace vorel
