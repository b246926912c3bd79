// The console's arithmetic without a window system: scroll limits and steps, the view that shows
// a position, the wheel, the title, the frame's first place, the button bar's geometry, the
// window utilities' helpers, mouse points, auto-scroll, the copy's line breaks, the suggested
// save name and the type-ahead fed by a paste.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "edgui.h"
#include "tlcon.h"
#include "tltop.h"

namespace {

TEST(ScrollLimits, TenVisibleRowsOfAHundredLines) {
  EXPECT_EQ(GreatestScrollPosition(100, 10), 92);
  EXPECT_EQ(PageStep(10), 8);
  EXPECT_EQ(ScrolledPosition(SB_PAGEDOWN, 0, 0, PageStep(10), 92), 8);
  EXPECT_EQ(ScrolledPosition(SB_THUMBPOSITION, 0, 200, 8, 92), 92);
  EXPECT_EQ(ScrolledPosition(SB_BOTTOM, 3, 0, 8, 92), 92);
  EXPECT_EQ(ScrolledPosition(SB_LINEUP, 0, 0, 8, 92), 0);
  EXPECT_EQ(ScrolledPosition(SB_ENDSCROLL, 5, 0, 8, 92), -1);
  EXPECT_EQ(GreatestScrollPosition(3, 10), 0);
}

// With fewer than three visible rows the page step would be 0 or negative and page down would
// go up: it stays a step forward.
TEST(ScrollLimits, PageStepOfATinyViewStillMovesForward) {
  for (int visible : {-1, 0, 1, 2, 3}) {
    EXPECT_EQ(PageStep(visible), 1) << visible;
    EXPECT_EQ(ScrolledPosition(SB_PAGEDOWN, 4, 0, PageStep(visible), 50), 5) << visible;
    EXPECT_EQ(ScrolledPosition(SB_PAGEUP, 4, 0, PageStep(visible), 50), 3) << visible;
  }
}

TEST(ScrollIntoView, PlacesTheTargetByItsDistance) {
  struct Case {
    int line, column, expectedTop, expectedLeft;
  } cases[] = {
      {48, 0, 48, 0},      // two above the first row: becomes the first row
      {61, 0, 52, 0},      // two below the last row (59): becomes the last row
      {80, 0, 77, 0},      // far below: a third of the way down (10 / 3 = 3)
      {30, 0, 27, 0},      // far above, likewise
      {52, 5, 50, 0},      // inside: nothing moves
      {52, 150, 50, 110},  // right of the view: the column goes to the middle
      {2, 0, 0, 0},        // clamped at the top
      {99, 0, 92, 0},      // clamped at the greatest top line
  };
  for (const Case& c : cases) {
    ViewOrigin origin = ViewOriginFor(c.line, c.column, 50, 0, 10, 80, GreatestScrollPosition(100, 10), 500);
    EXPECT_EQ(origin.topLine, c.expectedTop) << c.line << "," << c.column;
    EXPECT_EQ(origin.leftColumn, c.expectedLeft) << c.line << "," << c.column;
  }
}

TEST(Wheel, KeepsTheRemainderBetweenMessages) {
  int32_t remainder = 0;
  EXPECT_EQ(WheelLines(&remainder, 120, 40), 3);
  EXPECT_EQ(remainder, 0);
  EXPECT_EQ(WheelLines(&remainder, 60, 40), 1);
  EXPECT_EQ(remainder, 20);
  EXPECT_EQ(WheelLines(&remainder, -120, 40), -2);
  EXPECT_EQ(remainder, -20);
}

TEST(Wheel, DeltaPerLineFromTheLinesPerNotch) {
  EXPECT_EQ(WheelDeltaForLines(1), 120);
  EXPECT_EQ(WheelDeltaForLines(3), 40);
  EXPECT_EQ(WheelDeltaForLines(120), 1);
  EXPECT_EQ(WheelDeltaForLines(121), 0);
  EXPECT_EQ(WheelDeltaForLines(0), 0);
  EXPECT_EQ(WheelDeltaForLines(WHEEL_PAGESCROLL), 0);
}

TEST(Title, EachStatusWithItsExactSuffix) {
  struct Case {
    int32_t status;
    const char* title;
  } cases[] = {
      {1, "Hello - Running - Standard Input/Output - Vorel"},
      {2, "Hello - Paused  - Standard Input/Output - Vorel"},
      {3, "Hello - Waiting for Input  - Standard Input/Output - Vorel"},
      {4, "Hello - Finished  - Standard Input/Output - Vorel"},
      {0, "Hello - Unknown State  - Standard Input/Output - Vorel"},
      {5, "Hello - Unknown State  - Standard Input/Output - Vorel"},
  };
  for (const Case& c : cases) {
    char title[1024];
    BuildConsoleTitle(title, "Hello", c.status);
    EXPECT_STREQ(title, c.title);
  }
}

// A name too long for the title's 1024 bytes is cut; the status and the rest always show.
TEST(Title, ALongNameIsCutBeforeTheStatus) {
  const std::string name(2000, 'N');
  char title[1024];
  BuildConsoleTitle(title, name.c_str(), StatusWaitingForInput);
  const std::string tail = " - Waiting for Input  - Standard Input/Output - Vorel";
  ASSERT_EQ(strlen(title), 1023u);
  EXPECT_EQ(std::string(title).substr(1023 - tail.size()), tail);
  EXPECT_EQ(std::string(title).find_first_not_of('N'), 1023 - tail.size());
}

TEST(FramePlace, TopRightAndClampedToTheWorkArea) {
  const RECT work{0, 30, 1024, 768};
  RECT place = PlaceFrameInWorkArea(work, 600, 400);
  EXPECT_EQ(place.left, 424);
  EXPECT_EQ(place.top, 0);  // the top of the screen, not of the work area
  EXPECT_EQ(place.right - place.left, 600);
  EXPECT_EQ(place.bottom, 400);
  place = PlaceFrameInWorkArea(work, 5000, 90000);
  EXPECT_EQ(place.left, 0);
  EXPECT_EQ(place.right, 1024);
  EXPECT_EQ(place.bottom - place.top, 738);
}

TEST(ButtonBar, ButtonHeightFactorsBySize) {
  EXPECT_EQ(ButtonHeightFor(13, 8), 23);  // 13 x 1.8 = 23.4
  EXPECT_EQ(ButtonHeightFor(20, 12), 30);  // x 1.5
  EXPECT_EQ(ButtonHeightFor(20, 17), 30);
  EXPECT_EQ(ButtonHeightFor(25, 18), 30);  // x 1.2
}

// At 96 dots per inch the gap is 4 pixels; at 192 every margin doubles.
struct BarGapCase {
  int32_t gap;
  int32_t barHeight;  // around buttons 23 pixels high
  int32_t firstButton, rowWidth, rowFitsThreshold, fiveNarrowThreshold;
};
const BarGapCase kBarGapCases[] = {
    {4, 23 + 16, 8, 6 * 52 + 28, 6 * 70 + 28 + 8, 5 * 100 + 32},
    {8, 23 + 32, 16, 6 * 52 + 56, 6 * 70 + 56 + 16, 5 * 100 + 64},
};

TEST(ButtonBar, EqualButtonsAGapApartInsideTheRaisedFrame) {
  for (const BarGapCase& c : kBarGapCases) {
    SCOPED_TRACE(c.gap);
    EXPECT_EQ(ButtonBarHeightFor(23, c.gap), c.barHeight);
    ButtonRow row = LayOutButtonRow(40, 6, c.gap);
    EXPECT_EQ(row.width, 52);
    for (int i = 0; i < kButtonsPerSet; ++i) EXPECT_EQ(row.x[i], c.firstButton + i * (52 + c.gap));
    EXPECT_EQ(row.rowWidth, c.rowWidth);
    // The raised frame runs from one gap to one gap after the last button.
    EXPECT_EQ(c.gap + row.rowWidth, row.x[5] + row.width + c.gap);
  }
}

// The wide set shows only where its whole row fits; five narrow buttons and their gaps remain
// the least width for it.
TEST(ButtonBar, WideSetOnlyWhereItsRowFits) {
  for (const BarGapCase& c : kBarGapCases) {
    SCOPED_TRACE(c.gap);
    EXPECT_EQ(WideSetThreshold(44, 6 * 70 + 7 * c.gap, c.gap), c.rowFitsThreshold);
    EXPECT_EQ(WideSetThreshold(100, 6 * 50 + 7 * c.gap, c.gap), c.fiveNarrowThreshold);
  }
}

TEST(Centring, OverTheParentOneThirdDownInsideTheWorkArea) {
  const RECT work{0, 0, 1024, 740};
  POINT at = CentredPosition(work, RECT{100, 100, 500, 400}, RECT{0, 0, 200, 90});
  EXPECT_EQ(at.x, 200);
  EXPECT_EQ(at.y, 170);
  at = CentredPosition(work, RECT{900, 100, 1100, 300}, RECT{0, 0, 300, 50});
  EXPECT_EQ(at.x, 724);  // pulled back: the right edge meets the work area's
  at = CentredPosition(work, RECT{0, 0, 100, 100}, RECT{0, 0, 50, 900});
  EXPECT_EQ(at.y, 0);  // taller than the work area: its top wins
  at = CentredPosition(work, work, RECT{0, 0, 224, 140});
  EXPECT_EQ(at.x, 400);
  EXPECT_EQ(at.y, 200);
}

TEST(EnvironmentName, ReplacedEverywhereAndCutAtTheBuffer) {
  char text[64] = "Run [ENVIRONMENT] again in [ENVIRONMENT].";
  ReplaceEnvironmentPlaceholder(text, sizeof text, "\"Vorel\"");
  EXPECT_STREQ(text, "Run \"Vorel\" again in \"Vorel\".");
  char plain[32] = "No placeholder %1";
  ReplaceEnvironmentPlaceholder(plain, sizeof plain, "\"Vorel\"");
  EXPECT_STREQ(plain, "No placeholder %1");
  char small[20] = "ab [ENVIRONMENT] cd";
  ReplaceEnvironmentPlaceholder(small, sizeof small, "a much longer product name");
  EXPECT_EQ(strlen(small), 19u);
  EXPECT_STREQ(small, "ab a much longer pr");
}

// A text area at (2, 2)-(802, 302) of cells 10 by 20 pixels: 80 columns and 15 rows.
TEST(PointMapping, MarginsHalvesAndEdges) {
  const RECT area{2, 2, 802, 302};
  struct Case {
    int x, y, force;
    int used, row, column;
  } cases[] = {
      {0, 0, 0, 1, 0, 0},         // the margins snap to the first row and column
      {1, 40, 0, 1, 1, 0},
      {2 + 33, 2 + 45, 0, 1, 2, 3},   // left half of cell 3: before its character
      {2 + 37, 2 + 45, 0, 1, 2, 4},   // right half: after it
      {802, 302, 0, 1, 14, 79},   // the edges belong to the area; the last cell is the limit
      {803, 100, 0, 0, 0, 0},     // beyond: not used
      {803, 100, 1, 1, 4, 79},    // ... unless forced, then clamped
      {-30, -50, 1, 1, 0, 0},     // a captured mouse above and left of the window
      {-30, 100, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t row = -1, column = -1;
    EXPECT_EQ(MapPointToCell(area, c.x, c.y, 10, 20, 15, 80, c.force, &row, &column), c.used) << c.x << "," << c.y;
    if (!c.used) continue;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(column, c.column) << c.x << "," << c.y;
  }
}

// Vertical auto-scroll: one line every 6 ticks just beyond the edge, one fewer tick for each
// further row, one a tick from 5 rows away; horizontal: a column every 4 ticks.
TEST(AutoScroll, LinesPerTickByDistance) {
  struct Case {
    int distance, step;
  } cases[] = {{1, 6}, {19, 6}, {20, 5}, {40, 4}, {99, 2}, {100, 1}, {5000, 1}};
  for (const Case& c : cases) EXPECT_EQ(VerticalAutoScrollStep(c.distance, 20), c.step) << c.distance;

  auto linesOverTicks = [](int32_t step, int ticks) {
    int32_t counter = 0, lines = 0;
    for (int i = 0; i < ticks; ++i) {
      ++counter;
      lines += TakeAutoScrollSteps(&counter, step);
    }
    return lines;
  };
  EXPECT_EQ(linesOverTicks(1, 60), 59);  // the first tick pays for nothing yet
  EXPECT_EQ(linesOverTicks(6, 60), 9);   // at ticks 7, 13, ... 55
  EXPECT_EQ(linesOverTicks(kHorizontalAutoScrollStep, 60), 14);
}

TEST(Copy, EveryLineFeedGetsItsCarriageReturn) {
  const char text[] = "one\ntwo\n\nthree";
  char out[64] = {};
  EXPECT_EQ(CopyWithCarriageReturns(text, 0, 7, out), 8);
  EXPECT_EQ(std::string(out, 8), "one\r\ntwo");
  EXPECT_EQ(CopyWithCarriageReturns(text, 4, 9, out), 7);
  EXPECT_EQ(std::string(out, 7), "two\r\n\r\n");
  EXPECT_EQ(CopyWithCarriageReturns(text, 3, 3, out), 0);
}

TEST(SaveName, ProgramNameWithoutItsPackageAndBounded) {
  char path[1024];
  struct Case {
    const char* program;
    const char* name;
  } cases[] = {
      {"Hello", "Hello Output"},
      {"pkg/Main", "Main Output"},
      {"org.example.Main", "Main Output"},
      {"a\\b\\Deep", "Deep Output"},
      {"", " Output"},
  };
  for (const Case& c : cases) {
    BuildSaveName(path, sizeof path, c.program);
    EXPECT_STREQ(path, c.name);
  }
  const std::string longName(2000, 'L');
  BuildSaveName(path, sizeof path, longName.c_str());
  EXPECT_EQ(strlen(path), static_cast<size_t>(kLongestFileName));
  EXPECT_EQ(std::string(path).substr(kLongestFileName - 7), " Output");
  char small[16];
  BuildSaveName(small, sizeof small, longName.c_str());
  EXPECT_STREQ(small, "LLLLLLLL Output");
}

class TypeAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&state_, 0, sizeof state_);
    state_.status = StatusRunning;
  }
  std::string Queued() const {
    std::string queued;
    for (int32_t i = state_.typeAheadRead; i != state_.typeAheadWrite; i = (i + 1) % kTypeAheadSize)
      queued += state_.typeAhead[i];
    return queued;
  }
  int32_t Paste(const char* text) { return FeedPastedText(text, &state_, PutTypeAheadChar); }
  ConsoleState state_;
};

TEST_F(TypeAhead, EachLineBreakOfAPasteIsOneEnter) {
  EXPECT_EQ(Paste("x\r\ny\nz"), 1);
  EXPECT_EQ(Queued(), "x\ry\rz");
  EXPECT_EQ(Paste("\r\r\n\n\t"), 1);
  EXPECT_EQ(Queued(), "x\ry\rz\r\r\r\t");
}

TEST_F(TypeAhead, APasteTakesWhatFitsAndStopsAtCtrlZ) {
  const std::string many(2000, 'm');
  EXPECT_EQ(Paste(many.c_str()), 0);
  EXPECT_EQ(Queued(), std::string(kTypeAheadSize - 1, 'm'));
  EXPECT_EQ(Paste("a"), 0);

  SetUp();
  EXPECT_EQ(Paste("ab\x1a" "cd"), 0);
  EXPECT_EQ(Queued(), "ab\x1a");
  EXPECT_EQ(state_.endOfInputTyped, 1);
  EXPECT_EQ(PutTypeAheadChar(&state_, 'e'), 0);

  SetUp();
  state_.status = StatusFinished;
  EXPECT_EQ(Paste("late"), 0);
  EXPECT_EQ(Queued(), "");
}

TEST_F(TypeAhead, TheRingWrapsAround) {
  state_.typeAheadRead = state_.typeAheadWrite = kTypeAheadSize - 2;
  EXPECT_EQ(Paste("wrap"), 1);
  EXPECT_EQ(state_.typeAheadWrite, 2);
  EXPECT_EQ(Queued(), "wrap");
}

}  // namespace
