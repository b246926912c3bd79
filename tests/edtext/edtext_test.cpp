// The line database's edge cases: normalisation, the final line feed, the longest line, the
// selection operations, the queries and running out of memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edtext.h"
#include "edtext_fixture.h"

namespace {

// One edit of a scenario: append at the logical end, insert at an offset or erase a range.
struct Step {
  enum Kind { kAppend, kInsert, kErase } kind;
  std::string bytes;
  int32_t from;
  int32_t to;
};
Step AppendStep(std::string bytes) { return {Step::kAppend, std::move(bytes), 0, 0}; }
Step InsertStep(int32_t offset, std::string bytes) { return {Step::kInsert, std::move(bytes), offset, offset}; }
Step EraseStep(int32_t from, int32_t to) { return {Step::kErase, "", from, to}; }

class ScenarioTest : public LineDatabaseTest {
 protected:
  EditResult Run(const std::vector<Step>& steps) {
    EditResult result = 0;
    for (const Step& step : steps) {
      switch (step.kind) {
        case Step::kAppend: result = Append(step.bytes); break;
        case Step::kInsert: result = InsertAt(step.from, step.bytes); break;
        case Step::kErase: result = Erase(step.from, step.to); break;
      }
    }
    return result;
  }
};

// ---- Normalisation.
struct NormaliseCase {
  const char* name;
  int32_t tabWidth;
  std::vector<std::string> insertions;  // appended one after the other
  std::string text;                     // the whole text afterwards
};

class NormaliseTest : public ScenarioTest, public ::testing::WithParamInterface<NormaliseCase> {};

TEST_P(NormaliseTest, GivesTheConsoleText) {
  const NormaliseCase& c = GetParam();
  UseDatabase(c.tabWidth);
  for (const std::string& bytes : c.insertions) Append(bytes);
  EXPECT_EQ(Text(), c.text);
}

const NormaliseCase kNormaliseCases[] = {
    {"CrLfIsOneLineFeed", 4, {"x\r\ny\rz\n"}, "x\ny\nz\n"},
    {"VerticalTabEndsALine", 4, {"a\vb"}, "a\nb\n"},
    {"CrAtTheEndOfTheInput", 4, {"a\r"}, "a\n"},
    {"SplitCrLfIsTwoLineEnds", 4, {"a\r", "\nb"}, "a\n\nb\n"},
    {"TabsFromColumnZero", 4, {"\tab\tc"}, "    ab  c\n"},
    {"TabAtColumnThree", 4, {"abc", "\t"}, "abc \n"},
    {"TabAfterALineEndStartsAtZero", 4, {"ab\n\tc"}, "ab\n    c\n"},
    {"TypographicQuotesAndDash", 4, {"\x93q\x94 \x91s\x92 a\x96" "b"}, "\"q\" 's' a-b\n"},
    {"BulletAndEmDashStay", 4, {"\x95\x97\x80\xFF"}, "\x95\x97\x80\xFF\n"},
    {"DroppedBytesDoNotMoveTheColumn", 4, {"\xA0\x01\x7F\x1B\t|"}, "    |\n"},
    {"NulCountedByLengthIsDropped", 4, {std::string("a\0b", 3)}, "ab\n"},
    {"UnusedHighBytesAreDropped", 4, {"\x81\x8D\x8F\x90\x9D\xA0"}, ""},
    {"TabWidthZeroStopsEveryEight", 0, {"ab\tc"}, "ab      c\n"},
    {"NegativeTabWidthStopsEveryEight", -3, {"ab\tc"}, "ab      c\n"},
    {"TabWidthOne", 1, {"a\tb"}, "a b\n"},
    {"ManyTabsGrowTheWorkBuffer", 8, {std::string(3000, '\t')}, std::string(24000, ' ') + "\n"},
};
INSTANTIATE_TEST_SUITE_P(Cases, NormaliseTest, ::testing::ValuesIn(kNormaliseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScenarioTest, TabInTheMiddleOfALineCountsFromItsColumn) {
  Run({AppendStep("ab\ncdef\n"), InsertStep(5, "\t")});  // column 2 of "cdef"
  EXPECT_EQ(Text(), "ab\ncd  ef\n");
}

// ---- The final line feed.
struct FinalNewlineCase {
  const char* name;
  std::vector<Step> steps;
  std::string text;
  int32_t finalNewlineAdded;
  int32_t textEnd;
};

class FinalNewlineTest : public ScenarioTest, public ::testing::WithParamInterface<FinalNewlineCase> {};

TEST_P(FinalNewlineTest, KeepsTheTextEndingWithALineFeed) {
  const FinalNewlineCase& c = GetParam();
  Run(c.steps);
  EXPECT_EQ(Text(), c.text);
  EXPECT_EQ(lines->finalNewlineAdded, c.finalNewlineAdded);
  EXPECT_EQ(GetTextEnd(lines), c.textEnd);
}

const FinalNewlineCase kFinalNewlineCases[] = {
    {"AddedAfterAnUnfinishedLine", {AppendStep("abc")}, "abc\n", 1, 3},
    {"AbsorbedWhenTheLineIsFinished", {AppendStep("abc"), AppendStep("de\n")}, "abcde\n", 0, 6},
    {"MadeRealByALineFeedInsertedAfterIt", {AppendStep("abc"), InsertStep(4, "\n")}, "abc\n\n", 0, 5},
    {"MadeRealByALineInsertedAfterIt", {AppendStep("abc"), InsertStep(4, "y\n")}, "abc\ny\n", 0, 6},
    {"MadeRealByUnfinishedTextAfterIt", {AppendStep("abc"), InsertStep(4, "y")}, "abc\ny\n", 1, 5},
    {"KeptWhenTextGoesInBeforeTheLastLine", {AppendStep("ab\ncd"), InsertStep(0, "x\n")}, "x\nab\ncd\n", 1, 7},
    {"NotAddedAfterAFinishedLine", {AppendStep("abc\n")}, "abc\n", 0, 4},
    {"NothingForDroppedBytesOnly", {AppendStep("\x01\x02")}, "", 0, 0},
    {"StaysWhenPartOfTheUnfinishedLineIsErased", {AppendStep("ab\ncdef"), EraseStep(5, 7)}, "ab\ncd\n", 1, 5},
    {"GoesWithTheWholeUnfinishedLine", {AppendStep("ab\ncd"), EraseStep(3, 5)}, "ab\n", 0, 3},
    {"OneEmptyLineStaysWhenAllOfOneUnfinishedLineGoes", {AppendStep("abc"), EraseStep(0, 3)}, "\n", 1, 0},
    {"OutputGoesOnFromThatEmptyLine", {AppendStep("abc"), EraseStep(0, 3), AppendStep("x")}, "x\n", 1, 1},
    {"GoesWithARemovalThatTakesIt", {AppendStep("ab\ncd"), EraseStep(3, 6)}, "ab\n", 0, 3},
    {"ComesBackAfterARemovalThatTakesIt", {AppendStep("ab\ncd"), EraseStep(4, 6)}, "ab\nc\n", 1, 4},
    {"NoneLeftWhenEverythingIsRemoved", {AppendStep("abc"), EraseStep(0, 4)}, "", 0, 0},
    {"AddedWhenARemovalTakesTheLastLineFeed", {AppendStep("ab\n"), EraseStep(2, 3)}, "ab\n", 1, 2},
};
INSTANTIATE_TEST_SUITE_P(Cases, FinalNewlineTest, ::testing::ValuesIn(kFinalNewlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScenarioTest, AbcIntoAnEmptyDatabase) {
  const EditResult result = Run({AppendStep("abc")});
  EXPECT_EQ(lines->textLength, 4);
  EXPECT_EQ(lines->lineCount, 1);
  int32_t line = -1, column = -1;
  GetEndLineColumn(lines, &line, &column);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(lines->longestLength, 3);
  // The line the database added counts as a change of the line count too.
  EXPECT_EQ(result, RedrawLine | WidthChanged | LineCountChanged);
}

TEST_F(ScenarioTest, FinishingTheLineRedrawsAll) {
  const EditResult result = Run({AppendStep("abc"), AppendStep("de\n")});
  EXPECT_EQ(lines->lineCount, 1);
  EXPECT_EQ(lines->longestLength, 5);
  EXPECT_EQ(result, RedrawAll | LineCountChanged | WidthChanged);
  int32_t line = -1, column = -1;
  GetEndLineColumn(lines, &line, &column);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(column, 0);
}

TEST_F(ScenarioTest, EditsWithinALineRedrawOnlyThatLine) {
  Run({AppendStep("abcdef\nghi\n")});
  EXPECT_EQ(InsertAt(8, "x"), RedrawLine);
  EXPECT_EQ(Erase(7, 8), RedrawLine);
  EXPECT_EQ(Text(), "abcdef\nxhi\n");
}

TEST_F(ScenarioTest, AStartedLineAfterAFinishedOneChangesTheLineCount) {
  Run({AppendStep("abc\n")});
  EXPECT_EQ(Append("x"), RedrawLine | LineCountChanged);
  EXPECT_EQ(lines->lineCount, 2);
}

// ---- The longest line.
struct LongestCase {
  const char* name;
  std::vector<Step> steps;
  int32_t longestLine;
  int32_t longestLength;
};

class LongestLineTest : public ScenarioTest, public ::testing::WithParamInterface<LongestCase> {};

TEST_P(LongestLineTest, FollowsTheEdits) {
  const LongestCase& c = GetParam();
  Run(c.steps);
  EXPECT_EQ(lines->longestLine, c.longestLine);
  EXPECT_EQ(lines->longestLength, c.longestLength);
}

const LongestCase kLongestCases[] = {
    {"AShortLineGrowsPastTheLongest", {AppendStep("aaaa\nbb\n"), InsertStep(5, "ccc")}, 1, 5},
    {"AShrinkAboveTheRunnerUpKeepsTheLine", {AppendStep("aaaaaa\nbbbb\n"), EraseStep(0, 1)}, 0, 5},
    {"AShrinkToTheRunnerUpKeepsTheLine", {AppendStep("aaa\nbbbbb\nccc\n"), EraseStep(4, 6)}, 1, 3},
    {"AShrinkBelowTheRunnerUpFindsTheFirstLongest", {AppendStep("aaa\nbbbbb\nccc\n"), EraseStep(4, 7)}, 0, 3},
    {"SplittingTheLongestLine", {AppendStep("aaaaaa\nbbbb\n"), InsertStep(3, "\n")}, 2, 4},
    {"LinesInsertedBeforeTheLongestShiftIt", {AppendStep("a\nbbbbbb\n"), InsertStep(0, "x\ny\n")}, 3, 6},
    {"ALineInsertedBeforeTheLongestShiftsIt", {AppendStep("a\nbbbbbb\n"), InsertStep(0, "x\n")}, 2, 6},
    {"AppendedLinesLongerThanTheLongest", {AppendStep("aaa\n"), AppendStep("b\ncccccc\nd\n")}, 2, 6},
    {"AppendedLinesThatTieKeepTheEarlierLine", {AppendStep("aaa\n"), AppendStep("bbb\nccc\n")}, 0, 3},
    {"LinesAppendedToTheUnfinishedLongest", {AppendStep("aaaaaa"), AppendStep("aa\nb\nc")}, 0, 8},
    {"JoiningLinesMakesANewLongest", {AppendStep("aaa\nbbb\ncc\n"), EraseStep(3, 4)}, 0, 6},
    {"ARemovalSpanningTheLongest", {AppendStep("a\nbbbbbb\ncc\ndd\n"), EraseStep(1, 9)}, 0, 3},
    {"ARemovalBeforeTheLongestShiftsIt", {AppendStep("a\nb\nccc\n"), EraseStep(0, 2)}, 1, 3},
    {"RemovingEverything", {AppendStep("abc\nde\n"), EraseStep(0, 7)}, 0, 0},
    {"AGrowingLastLine", {AppendStep("ab\n"), AppendStep("x"), AppendStep("yz")}, 1, 3},
};
INSTANTIATE_TEST_SUITE_P(Cases, LongestLineTest, ::testing::ValuesIn(kLongestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Selection.
struct CaretCase {
  int32_t line;
  int32_t column;
  int32_t offset;
};

TEST_F(ScenarioTest, SetCaretClampsToTheLineAndTheText) {
  Run({AppendStep("abc\nde\n")});
  const CaretCase cases[] = {
      {0, 0, 0}, {0, 2, 2}, {0, 3, 3}, {0, 10, 3}, {1, 5, 6}, {2, 0, 7}, {9, 9, 7}, {-1, -5, 0}, {0, INT32_MAX, 3},
  };
  for (const CaretCase& c : cases) {
    SetCaret(lines, c.line, c.column);
    EXPECT_EQ(lines->anchor, c.offset) << c.line << "," << c.column;
    EXPECT_EQ(lines->caret, c.offset) << c.line << "," << c.column;
  }
}

TEST_F(ScenarioTest, SetCaretTellsWhetherASelectionExisted) {
  Run({AppendStep("abc\n")});
  EXPECT_EQ(SetCaret(lines, 0, 1), 0);
  EXPECT_EQ(ExtendSelection(lines, 0, 3), SelectionStarted);
  EXPECT_EQ(SetCaret(lines, 0, 2), 1);
  EXPECT_EQ(lines->anchor, lines->caret);
}

// Selection ends as (anchor, caret) offsets after each operation, with the change it reports.
struct SelectionStep {
  enum Kind { kSetCaret, kExtend, kWord, kLine, kAll } kind;
  int32_t line;
  int32_t column;
  int32_t anchor;
  int32_t caret;
  int32_t change;  // the SelectionChange, or for SetCaret whether a selection existed
};

struct SelectionCase {
  const char* name;
  std::string text;
  std::vector<SelectionStep> steps;
};

class SelectionTest : public ScenarioTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, SelectsAndWidensByThePickedUnit) {
  const SelectionCase& c = GetParam();
  Append(c.text);
  int32_t index = 0;
  for (const SelectionStep& step : c.steps) {
    int32_t change = 0;
    switch (step.kind) {
      case SelectionStep::kSetCaret: change = SetCaret(lines, step.line, step.column); break;
      case SelectionStep::kExtend: change = ExtendSelection(lines, step.line, step.column); break;
      case SelectionStep::kWord: change = SelectWord(lines); break;
      case SelectionStep::kLine: change = SelectLine(lines); break;
      case SelectionStep::kAll: change = SelectAll(lines); break;
    }
    EXPECT_EQ(lines->anchor, step.anchor) << "step " << index;
    EXPECT_EQ(lines->caret, step.caret) << "step " << index;
    EXPECT_EQ(change, step.change) << "step " << index;
    ++index;
  }
}

using S = SelectionStep;
const SelectionCase kSelectionCases[] = {
    {"WordThenDragBackwardsAndForwards",
     "one two three\n",
     {{S::kSetCaret, 0, 5, 5, 5, 0},
      {S::kWord, 0, 0, 4, 7, SelectionStarted},
      {S::kExtend, 0, 1, 7, 1, SelectionChanged},
      {S::kExtend, 0, 11, 4, 11, SelectionChanged},
      {S::kExtend, 0, 5, 4, 7, SelectionChanged}}},
    {"WordAtTheStartAndTheEndOfTheText",
     "ab cd",
     {{S::kSetCaret, 0, 0, 0, 0, 0},
      {S::kWord, 0, 0, 0, 2, SelectionStarted},
      {S::kSetCaret, 0, 5, 5, 5, 1},
      {S::kWord, 0, 0, 3, 5, SelectionStarted}}},
    {"WordOfHighBytesDigitsAndUnderscores",
     "x caf\xE9_1\x8A+y\n",
     {{S::kSetCaret, 0, 3, 3, 3, 0}, {S::kWord, 0, 0, 2, 9, SelectionStarted}}},
    {"ACaretJustAfterAWordPicksThatWord",
     "one two\n",
     {{S::kSetCaret, 0, 3, 3, 3, 0}, {S::kWord, 0, 0, 0, 3, SelectionStarted}}},
    {"NonWordCharactersOnBothSidesPickAnEmptyUnit",
     "one  two\n",
     {{S::kSetCaret, 0, 4, 4, 4, 0},
      {S::kWord, 0, 0, 4, 4, CaretMoved},
      {S::kExtend, 0, 7, 4, 7, SelectionStarted},
      {S::kExtend, 0, 4, 4, 4, SelectionCleared}}},
    {"LineThenDragUpAndDown",
     "ab\ncd\nef\n",
     {{S::kSetCaret, 1, 1, 4, 4, 0},
      {S::kLine, 0, 0, 3, 6, SelectionStarted},
      {S::kExtend, 0, 0, 6, 0, SelectionChanged},
      {S::kExtend, 2, 1, 3, 7, SelectionChanged}}},
    {"LineAtTheEndOfTheTextSelectsNothing",
     "ab\n",
     {{S::kSetCaret, 5, 0, 3, 3, 0}, {S::kLine, 0, 0, 3, 3, CaretMoved}, {S::kExtend, 0, 0, 3, 0, SelectionStarted}}},
    {"AllIncludesTheAddedLineFeed",
     "abc",
     {{S::kAll, 0, 0, 0, 4, SelectionStarted},
      {S::kAll, 0, 0, 0, 4, SelectionChanged},
      {S::kSetCaret, 0, 1, 1, 1, 1}}},
    {"AllOnAnEmptyDatabaseChangesNothing", "", {{S::kAll, 0, 0, 0, 0, NothingToSelect}}},
    {"SetCaretForgetsTheUnit",
     "one two\n",
     {{S::kSetCaret, 0, 1, 1, 1, 0},
      {S::kWord, 0, 0, 0, 3, SelectionStarted},
      {S::kSetCaret, 0, 5, 5, 5, 1},
      {S::kExtend, 0, 6, 5, 6, SelectionStarted}}},
};
INSTANTIATE_TEST_SUITE_P(Cases, SelectionTest, ::testing::ValuesIn(kSelectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScenarioTest, UnitsAreKeptAsOffsets) {
  Run({AppendStep("one two\n")});
  SetCaret(lines, 0, 5);
  SelectWord(lines);
  EXPECT_EQ(lines->unitStart, 4);
  EXPECT_EQ(lines->unitEnd, 7);
  SelectAll(lines);  // leaves the unit as it was
  EXPECT_EQ(lines->unitStart, 4);
  EXPECT_EQ(lines->unitEnd, 7);
}

// ---- Queries.
TEST_F(ScenarioTest, OrderedSelectionPutsTheEarlierEndFirst) {
  Run({AppendStep("abc\ndef\n")});
  Select(6, 1);
  int32_t startLine, startColumn, endLine, endColumn;
  GetOrderedSelection(lines, &startLine, &startColumn, &endLine, &endColumn);
  EXPECT_EQ(std::vector<int32_t>({startLine, startColumn, endLine, endColumn}), std::vector<int32_t>({0, 1, 1, 2}));
  int32_t line, column;
  GetCaretLineColumn(lines, &line, &column);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(column, 1);
}

TEST_F(ScenarioTest, PositionsAreCachedUntilTheSelectionMoves) {
  Run({AppendStep("abc\ndef\n")});
  Select(5, 5);
  int32_t line, column;
  GetCaretLineColumn(lines, &line, &column);
  EXPECT_EQ(lines->positionsValid, 1);
  lines->caretColumn = 42;  // a cached value is used as it is
  GetCaretLineColumn(lines, &line, &column);
  EXPECT_EQ(column, 42);
  SetCaret(lines, 0, 2);
  EXPECT_EQ(lines->positionsValid, 0);
  GetCaretLineColumn(lines, &line, &column);
  EXPECT_EQ(column, 2);
}

struct BlankCase {
  std::string text;
  int32_t blank;
};

TEST_F(ScenarioTest, TextIsBlankOnlyForSpacesAndLineFeeds) {
  const BlankCase cases[] = {{"", 1}, {"  \n \n", 1}, {" \t", 1}, {"\x01\x02", 1}, {"  a\n", 0}, {"\n\n.", 0}};
  for (const BlankCase& c : cases) {
    ResetLineDatabase(lines);
    Append(c.text);
    EXPECT_EQ(TextIsBlank(lines), c.blank) << '"' << c.text << '"';
  }
}

TEST_F(ScenarioTest, ResetEmptiesButKeepsTheBuffers) {
  Run({AppendStep(std::string(10000, 'x') + "\nabc")});
  SetCaret(lines, 0, 3);
  SelectWord(lines);
  const int32_t capacity = lines->textCapacity;
  ResetLineDatabase(lines);
  EXPECT_EQ(lines->textCapacity, capacity);
  EXPECT_EQ(std::vector<int32_t>({lines->textLength, lines->lineCount, lines->lineStarts[0], lines->finalNewlineAdded,
                                  lines->longestLine, lines->longestLength, lines->runnerUpLength, lines->anchor,
                                  lines->caret, lines->unitStart, lines->unitEnd, lines->positionsValid}),
            std::vector<int32_t>({0, 0, 0, 0, 0, 0, 0, 0, 0, NoPosition, NoPosition, 0}));
  EXPECT_EQ(SelectAll(lines), NothingToSelect);
}

// ---- Running out of memory.
int32_t allocationsAllowed;
int32_t allocationsAsked;

int32_t CountedAllocation(size_t) {
  ++allocationsAsked;
  return allocationsAllowed-- > 0 ? 1 : 0;
}

class OutOfMemoryTest : public ScenarioTest {
 protected:
  void TearDown() override {
    SetLineDatabaseAllocationHook(nullptr);
    ScenarioTest::TearDown();
  }
  void AllowAllocations(int32_t count) {
    allocationsAllowed = count;
    allocationsAsked = 0;
    SetLineDatabaseAllocationHook(CountedAllocation);
  }
};

TEST_F(OutOfMemoryTest, CreationKeepsNothingWhenAnyAllocationFails) {
  for (int32_t allowed = 0; allowed < 3; ++allowed) {
    AllowAllocations(allowed);
    EXPECT_EQ(CreateLineDatabase(), nullptr) << allowed;
  }
}

// Everything a caller can see, but the text buffer's address and size, which may have grown.
std::vector<int32_t> Visible(const LineDatabase* lines) {
  std::vector<int32_t> fields = {lines->textLength,    lines->lineCount,      lines->longestLine,
                                 lines->longestLength, lines->runnerUpLength, lines->finalNewlineAdded,
                                 lines->lineCapacity,  lines->anchor,         lines->caret,
                                 lines->unitStart,     lines->unitEnd,        lines->positionsValid,
                                 lines->anchorLine,    lines->anchorColumn,   lines->caretLine,
                                 lines->caretColumn};
  fields.insert(fields.end(), lines->lineStarts, lines->lineStarts + lines->lineCount + 1);
  fields.insert(fields.end(), lines->text, lines->text + lines->textLength);
  return fields;
}

struct AllocationCase {
  const char* name;
  std::string bytes;
  int32_t allowed;  // allocations that succeed before the one that fails
};

class FailedInsertionTest : public OutOfMemoryTest, public ::testing::WithParamInterface<AllocationCase> {};

TEST_P(FailedInsertionTest, LeavesTheDatabaseAsItWas) {
  const AllocationCase& c = GetParam();
  UseDatabase(8);
  Append("ab\ncd\tef");
  SetCaret(lines, 0, 1);
  ExtendSelection(lines, 1, 2);
  int32_t line, column;
  GetCaretLineColumn(lines, &line, &column);
  Select(4, 4);
  GetCaretLineColumn(lines, &line, &column);
  const std::vector<int32_t> before = Visible(lines);

  AllowAllocations(c.allowed);
  EXPECT_EQ(InsertText(lines, c.bytes.data(), static_cast<int32_t>(c.bytes.size())), OutOfMemory);
  EXPECT_EQ(allocationsAsked, c.allowed + 1) << "the allocation meant to fail was not reached";
  EXPECT_EQ(Visible(lines), before);

  SetLineDatabaseAllocationHook(nullptr);
  EXPECT_NE(InsertText(lines, c.bytes.data(), static_cast<int32_t>(c.bytes.size())), OutOfMemory);
}

const AllocationCase kAllocationCases[] = {
    {"WorkBuffer", "xyz", 0},
    {"WorkBufferGrowth", std::string(1000, '\t'), 1},
    {"TextGrowth", std::string(5000, 'x'), 1},
    {"LineTableGrowth", std::string(1500, '\n'), 1},
    {"LineTableAfterTheTextGrew", std::string(5000, '\n'), 2},
};
INSTANTIATE_TEST_SUITE_P(Cases, FailedInsertionTest, ::testing::ValuesIn(kAllocationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutOfMemoryTest, ATabWiderThanAnyTextFailsWithoutAllocatingIt) {
  UseDatabase(INT32_MAX);
  Append("ab");
  const std::vector<int32_t> before = Visible(lines);
  AllowAllocations(1);  // the work buffer only
  EXPECT_EQ(Append("\t"), OutOfMemory);
  EXPECT_EQ(allocationsAsked, 1);
  EXPECT_EQ(Visible(lines), before);
}

}  // namespace
