/*
 * Pins the exact text BuildOptionText makes from a RunRequest, and the requests it rejects.
 * QuoteValue is tried on single values first; then whole requests are compared character by
 * character, so a changed order, space or default fails. The last two tests cover values with no
 * written form, which must raise std::invalid_argument.
 */
#include "option_text.h"

#include <gtest/gtest.h>

namespace vorel {
namespace {

TEST(OptionText, QuotesValuesTheWayTheRunnerReadsThem) {
  struct Case {
    std::string value;
    // nullopt marks a value with no written form; an empty value does have one, a pair of quotes.
    std::optional<std::string> written;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"with space", "\"with space\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say 'hi'\""},  // the runner turns ' back into "
      {"tab\there", "tab\there"},      // a tab does not end a token
      {"don't", std::nullopt},         // a real ' cannot travel
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteValue(c.value), c.written) << c.value;
}

TEST(OptionText, BuildsEveryPart) {
  RunRequest r;
  r.javaVm = "/jdk/lib/server/libjvm.so";
  r.classPath = "/tmp/my classes:/b/vorel-support.jar";
  r.className = "pkg/Hello";
  r.arguments = {"one", "two words", "say \"hi\""};
  r.input = InputMode::EchoedFile;
  r.inputFile = "in.txt";
  r.output = OutputMode::FileAndConsole;
  r.outputFile = "out.txt";
  // These three appear in the -props part as T, 6 and 64; the applet test leaves them alone and
  // gets F, 0 and 0.
  r.console.logging = true;
  r.console.logDescriptor = 6;
  r.console.heapMegabytes = 64;
  // The runner turns every ' of a value into ": a " travels as '.
  EXPECT_EQ(BuildOptionText(r),
            "-java /jdk/lib/server/libjvm.so -cp \"/tmp/my classes:/b/vorel-support.jar\" -class pkg/Hello "
            "-ii in.txt -oo out.txt -props F 25 80 10 \"Courier New\" 2 T 6 F 8 8 64 F F "
            "-args one \"two words\" \"say 'hi'\" !@!@");
}

TEST(OptionText, AppletParametersTravelAsLines) {
  RunRequest r;
  r.javaVm = "/j";
  r.classPath = "/c";
  r.className = "Clock";
  // Each parameter is followed by a line feed, the last one too. With an applet the text ends
  // after -props, without an -args part.
  r.applet = Applet{300, 200, "/c", "Clock", {"speed=2", "colour=red"}};
  EXPECT_EQ(BuildOptionText(r),
            "-java /j -cp /c -class Clock -applet /c Clock 300 200 speed=2\ncolour=red\n "
            "-props F 25 80 10 \"Courier New\" 2 F 0 F 8 8 0 F F");
}

// The runner would end the arguments at "!@!@" and turn the ' of "don't" into a ".
TEST(OptionText, RefusesArgumentsItCannotPass) {
  for (const char* argument : {"!@!@", "don't"}) {
    RunRequest r;
    r.javaVm = "/j";
    r.classPath = "/c";
    r.className = "C";
    r.arguments = {"fine", argument};
    EXPECT_THROW(BuildOptionText(r), std::invalid_argument) << argument;
    EXPECT_THROW(CheckArguments(r.arguments), std::invalid_argument) << argument;
  }
  // Only the exact end mark is refused: one more space makes it an ordinary argument.
  EXPECT_NO_THROW(CheckArguments({"!@!@ ", "@!@!", "\"", ""}));
}

TEST(OptionText, RefusesPathsItCannotPass) {
  RunRequest r;
  r.javaVm = "/j";
  r.classPath = "/it's";
  r.className = "C";
  EXPECT_THROW(BuildOptionText(r), std::invalid_argument);
}

}  // namespace
}  // namespace vorel
