// The line database's fatal reports: the self-check's messages 4005 and 4007 and the search
// guard's message 2010. Each report ends the process with exit code 0 and, with no display,
// writes its box to standard error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "edtext.h"
#include "edtext_fixture.h"

namespace {

#define EXPECT_FATAL_REPORT(statement, regex) \
  EXPECT_EXIT(                                \
      {                                       \
        unsetenv("DISPLAY");                  \
        statement;                            \
      },                                      \
      ::testing::ExitedWithCode(0), regex)

using LineDatabaseDeathTest = LineDatabaseTest;

// ---- The self-check.
struct CorruptionCase {
  const char* name;
  const char* text;
  void (*corrupt)(LineDatabase* lines);
  const char* report;
};

class SelfCheckDeathTest : public LineDatabaseTest, public ::testing::WithParamInterface<CorruptionCase> {};

TEST_P(SelfCheckDeathTest, ReportsTheFirstFailedCheck) {
  Append(GetParam().text);
  GetParam().corrupt(lines);
  EXPECT_FATAL_REPORT(VerifyLineDatabase(lines), GetParam().report);
}

const CorruptionCase kCorruptionCases[] = {
    {"FirstLineNotAtZeroIsCheck1", "ab\ncd\n", [](LineDatabase* lines) { lines->lineStarts[0] = 1; },
     "Internal Tolvane Error\nLine DB Verify Failed \\(check 1: 0 0\\)\n$"},
    {"LineStartNotAfterALineFeedIsCheck2", "ab\ncd\n", [](LineDatabase* lines) { lines->lineStarts[1] = 2; },
     "Internal Tolvane Error\nLine Database Verify Failed \\(check 2\\)\nLines: 2\nText length: 6\nFound: 1\n"
     "Expected: 0\n\nab\ncd\n\n$"},
    {"LineStartsOutOfOrderAreCheck2", "ab\ncd\n", [](LineDatabase* lines) { lines->lineStarts[1] = 6; },
     "\\(check 2\\)\nLines: 2\nText length: 6\nFound: 2\nExpected: 0\n"},
    {"LastLineStartNotAtTheTextLengthIsCheck3", "ab\ncd\n",
     [](LineDatabase* lines) {
       lines->text[6] = 'x';
       lines->textLength = 7;
     },
     "\\(check 3\\)\nLines: 2\nText length: 7\nFound: 6\nExpected: 0\n"},
    {"ALongestLineThatIsShorterIsCheck4", "abc\nd\n", [](LineDatabase* lines) { lines->longestLine = 1; },
     "\\(check 4\\)\nLines: 2\nText length: 6\nFound: 0\nExpected: 1\n"},
    {"AWrongLongestLengthIsCheck5", "abc\nd\n", [](LineDatabase* lines) { lines->longestLength = 2; },
     "\\(check 5\\)\nLines: 2\nText length: 6\nFound: 3\nExpected: 2\n"},
    {"ARunnerUpBelowAnotherLineIsCheck6", "abc\nd\n", [](LineDatabase* lines) { lines->runnerUpLength = 0; },
     "\\(check 6\\)\nLines: 2\nText length: 6\nFound: 1\nExpected: 0\n"},
};
INSTANTIATE_TEST_SUITE_P(Cases, SelfCheckDeathTest, ::testing::ValuesIn(kCorruptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineDatabaseDeathTest, ARunnerUpAboveTheTrueOneAndATiedLongestLinePass) {
  Append("abc\ndef\ng\n");
  lines->runnerUpLength = 100;
  lines->longestLine = 1;  // as long as line 0, which a rescan finds first
  VerifyLineDatabase(lines);
  EXPECT_EQ(lines->longestLength, 3);
}

TEST_F(LineDatabaseDeathTest, TheExcerptHoldsTwentyLinesAtMost) {
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "x\n";
  Append(twenty);
  lines->longestLength = 5;
  EXPECT_FATAL_REPORT(VerifyLineDatabase(lines), "Lines: 20\nText length: 40\nFound: 1\nExpected: 5\n\n(x\n){20}\n$");
  lines->longestLength = 1;
  Append("x\n");
  lines->longestLength = 5;
  EXPECT_FATAL_REPORT(VerifyLineDatabase(lines), "Lines: 21\nText length: 42\nFound: 1\nExpected: 5\n\n\n$");
}

TEST_F(LineDatabaseDeathTest, TheExcerptIsCutAtAThousandBytes) {
  Append(std::string(3000, 'x'));
  lines->longestLength = 5;
  EXPECT_FATAL_REPORT(VerifyLineDatabase(lines), "Expected: 5\n\n(x{250}){4}\n$");
}

TEST_F(LineDatabaseDeathTest, EveryEditRunsTheSelfCheckWhenVerifyIsOn) {
  Append("abc\n");
  lines->longestLength = 99;
  EXPECT_FATAL_REPORT(Append("x"), "\\(check 5\\)\nLines: 2\nText length: 6\nFound: 3\nExpected: 99\n");
  EXPECT_FATAL_REPORT(Erase(0, 1), "\\(check 5\\)\nLines: 1\nText length: 3\nFound: 2\nExpected: 98\n");

  InitLineDatabaseModule(4, 0);
  EXPECT_EQ(Append("x"), RedrawLine | LineCountChanged);
}

// ---- The search guard.
TEST_F(LineDatabaseDeathTest, AnOffsetAfterTheTextEndsTheSearch) {
  Append("ab\ncd\nef\n");
  Select(20, 20);
  int32_t line, column;
  EXPECT_FATAL_REPORT(GetCaretLineColumn(lines, &line, &column),
                      "Internal Tolvane Error\nVorel has gone into an infinite loop.  Please record the following "
                      "numbers:\n3 4 3 3 20 -99 9 9\n$");
}

TEST_F(LineDatabaseDeathTest, ANegativeOffsetEndsTheSearch) {
  Append("ab\ncd\nef\n");
  Select(-5, -5);
  int32_t line, column;
  EXPECT_FATAL_REPORT(GetCaretLineColumn(lines, &line, &column), "numbers:\n3 0 -1 0 -5 0 -99 0\n$");
}

TEST_F(LineDatabaseDeathTest, ACorruptTableEndsTheSearch) {
  Append("ab\ncd\n");
  lines->lineStarts[2] = 5;  // the text is 6 bytes long
  SetCaret(lines, 7, 0);     // a line below the last: the offset is the text length
  int32_t first, firstColumn, last, lastColumn;
  EXPECT_FATAL_REPORT(GetOrderedSelection(lines, &first, &firstColumn, &last, &lastColumn),
                      "numbers:\n2 3 2 2 6 -99 5 5\n$");
}

TEST_F(LineDatabaseDeathTest, EditsAtAnOffsetOutsideTheTextEndTheSearchFirst) {
  Append("ab\ncd\n");
  EXPECT_FATAL_REPORT(InsertAt(50, "x"), "numbers:\n2 3 2 2 50 -99 6 6\n$");
  EXPECT_FATAL_REPORT(Erase(1, 50), "numbers:\n2 3 2 2 50 -99 6 6\n$");
}

}  // namespace
