// Typed input through the real console window in the test's own process: keys typed with XTEST
// go through the layer's key translation into the text window, a thread of the test plays the
// I/O bridge thread's line request, and the console text is read back from the screen as well
// as from the line database. Beeps are counted as the X server reports its bells.
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console_setup.h"
#include "iobridge.h"
#include "screen_text.h"
#include "tltop.h"

// The X headers come last: their macros clash with GoogleTest's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using window_test::PumpUntil;
using window_test::User;

Window XidOf(HWND window) { return static_cast<Window>(reinterpret_cast<uintptr_t>(window)); }

// One line request, as the I/O bridge thread makes it, on a thread of its own.
class LineRequest {
 public:
  LineRequest() : thread_([this] {
    RequestInputLine(consoleWindow, buffer_);
    done_ = true;
  }) {}
  ~LineRequest() {
    if (thread_.joinable()) thread_.join();
  }
  bool Done() const { return done_; }
  // The line received, once the request returned; "(still waiting)" when it did not in time.
  std::string Line() {
    if (!PumpUntil([this] { return Done(); }, 20000)) return "(still waiting)";
    thread_.join();
    return buffer_;
  }

 private:
  char buffer_[kInputLineSize] = {};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class TypedInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { console_test::MakeConsole("Typed"); }

  void SetUp() override {
    user_ = std::make_unique<User>();
    int opcode, error, major = XkbMajorVersion, minor = XkbMinorVersion;
    ASSERT_TRUE(XkbQueryExtension(display(), &opcode, &xkbEvent_, &error, &major, &minor));
    XkbSelectEvents(display(), XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    ResetInput();
    FocusText();
    bells_ = 0;
  }

  User& user() { return *user_; }
  Display* display() { return user_->display(); }
  HWND frame() const { return consoleWindow; }
  ConsoleState* state() const { return ConsoleStateFromWindow(consoleWindow); }

  void ShowStatus(int32_t status) { SendMessageA(frame(), WM_CON_STATUS, static_cast<WPARAM>(status), 0); }
  void Output(const std::string& text) {
    SendMessageA(frame(), WM_CON_APPEND, reinterpret_cast<WPARAM>(strdup(text.c_str())), kAppendProgramOutput);
  }
  // An empty console whose input side is as the run left it at its start.
  void ResetInput() {
    ShowStatus(StatusRunning);
    SendMessageA(frame(), WM_CON_ERASE, 0, 0);
    SendMessageA(state()->textWindow, WM_VSCROLL, SB_TOP, 0);
    SendMessageA(state()->textWindow, WM_HSCROLL, SB_LEFT, 0);
    ConsoleState* s = state();
    s->typeAheadRead = s->typeAheadWrite = 0;
    s->inputLength = s->lineFinished = s->waitingForLine = 0;
    s->endOfInputTyped = s->endOfInputSeen = s->endOfInputEchoed = 0;
    s->echoMark = s->outputMark = s->echoTail = 0;
  }
  // The window manager's part: the X focus on the frame, which gives it to the text window.
  void FocusText() {
    XSetInputFocus(display(), XidOf(frame()), RevertToParent, CurrentTime);
    XSync(display(), False);
    ASSERT_TRUE(PumpUntil([&] { return state()->hasFocus == 1; }, 10000));
  }

  std::string Text() {
    const LineDatabase* lines = state()->lines;
    return std::string(lines->text, static_cast<size_t>(GetTextEnd(lines)));
  }
  // Waits until the console text is `expected`; returns what it is then.
  std::string TextOnceItIs(const std::string& expected) {
    PumpUntil([&] { return Text() == expected; }, 20000);
    return Text();
  }
  int Waiting() const {
    const ConsoleState* s = state();
    return (s->typeAheadWrite - s->typeAheadRead + kTypeAheadSize) % kTypeAheadSize;
  }
  // The beeps heard so far; the bells of keys handled before the last screen read are counted.
  int Bells() {
    while (XPending(display())) {
      XEvent event;
      XNextEvent(display(), &event);
      if (event.type == xkbEvent_ && reinterpret_cast<XkbAnyEvent*>(&event)->xkb_type == XkbBellNotify) ++bells_;
    }
    return bells_;
  }
  int BellsOnceThereAre(int expected) {
    PumpUntil([&] { return Bells() >= expected; }, 20000);
    window_test::PumpFor(50);
    user().Sync();
    return Bells();
  }

  // The text window's rows as the screen shows them, from the console's first visible line.
  std::vector<std::string> Screen() {
    screen_text::Grid grid;
    grid.cellWidth = charWidth;
    grid.cellHeight = charHeight;
    grid.columns = state()->visibleColumns;
    grid.rows = state()->visibleRows;
    user().Sync();
    auto rows = reader_.Read(screen_text::Grab(display(), XidOf(state()->textWindow)), grid);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  // Waits until the screen shows the console text as it is now (keys still on their way are not
  // in it: wait for them with TextOnceItIs first); returns the rows it shows then.
  std::vector<std::string> ScreenOnceItShowsTheText() {
    std::vector<std::string> expected;
    std::string text = Text();
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string row = text.substr(start, end - start);
      row.erase(row.find_last_not_of(' ') + 1);
      expected.push_back(row);
      start = end + 1;
    }
    while (!expected.empty() && expected.back().empty()) expected.pop_back();
    std::vector<std::string> shown;
    PumpUntil([&] { return (shown = Screen()) == expected; }, 20000);
    return shown;
  }
  // Learns the glyphs from the console's own drawing of every printable character, in two
  // rows that fit the window.
  void LearnGlyphs() {
    const std::string known = screen_text::PrintableCharacters();
    const size_t half = known.size() / 2;
    Output(known.substr(0, half) + "\n" + known.substr(half) + "\n");
    screen_text::Grid grid;
    grid.cellWidth = charWidth;
    grid.cellHeight = charHeight;
    const Window text = XidOf(state()->textWindow);
    // Until the last character, "~", shows.
    const int lastColumn = static_cast<int>(known.size() - half) - 1;
    PumpUntil([&] {
      user().Sync();
      auto image = screen_text::Grab(display(), text);
      for (int y = grid.top + charHeight; y < grid.top + 2 * charHeight && y < image.height; ++y)
        for (int x = grid.left + lastColumn * charWidth; x < grid.left + (lastColumn + 1) * charWidth; ++x)
          if (x < image.width && image.InkAt(x, y)) return true;
      return false;
    });
    user().Sync();
    const screen_text::Image image = screen_text::Grab(display(), text);
    reader_.Learn(image, grid, 0, known.substr(0, half));
    reader_.Learn(image, grid, 1, known.substr(half));
    ResetInput();
  }

  // Keys that type no character of ASCII text.
  void Tap(KeySym key, std::initializer_list<unsigned long> modifiers = {}) { user().Tap(key, modifiers); }
  void Backspace() { Tap(XK_BackSpace); }
  void CtrlU() { Tap(XK_u, {XK_Control_L}); }
  void CtrlZ() { Tap(XK_z, {XK_Control_L}); }

 private:
  std::unique_ptr<User> user_;
  int xkbEvent_ = 0;
  int bells_ = 0;
  screen_text::Reader reader_;
};

using Rows = std::vector<std::string>;

TEST_F(TypedInput, AbcEnterReachesTheRequestAndTheScreen) {
  LearnGlyphs();
  LineRequest request;
  user().Type("abc\n");
  EXPECT_EQ(request.Line(), "abc\n");
  EXPECT_EQ(Text(), "abc\n");
  EXPECT_EQ(ScreenOnceItShowsTheText(), Rows{"abc"});
}

TEST_F(TypedInput, EnterAloneIsALineFeed) {
  LineRequest request;
  user().Type("\n");
  EXPECT_EQ(request.Line(), "\n");
  EXPECT_EQ(Text(), "\n");
}

TEST_F(TypedInput, CtrlZOnAnEmptyLineEndsTheInputForGood) {
  LearnGlyphs();
  LineRequest first;
  CtrlZ();
  EXPECT_EQ(first.Line(), "");
  LineRequest second;
  EXPECT_EQ(second.Line(), "");  // at once, and without a second mark
  EXPECT_EQ(Text(), "^Z\n");
  EXPECT_EQ(ScreenOnceItShowsTheText(), Rows{"^Z"});
  user().Type("x");
  EXPECT_EQ(BellsOnceThereAre(1), 1);
  EXPECT_EQ(Waiting(), 0);
}

TEST_F(TypedInput, CharactersThenCtrlZMakeALineThenTheEnd) {
  LineRequest first;
  user().Type("ab");
  CtrlZ();
  EXPECT_EQ(first.Line(), "ab\n");
  EXPECT_EQ(Text(), "ab\n");
  LineRequest second;
  EXPECT_EQ(second.Line(), "");
  EXPECT_EQ(Text(), "ab\n^Z\n");
}

// Keys typed while the program runs wait unseen; the request that comes later takes a whole
// line at once, without waiting.
TEST_F(TypedInput, TypeAheadIsShownOnlyWhenTheProgramAsks) {
  LearnGlyphs();
  Output("Name? ");
  user().Type("ada\n");
  ASSERT_TRUE(PumpUntil([&] { return Waiting() == 4; }));
  EXPECT_EQ(Text(), "Name? ");
  EXPECT_EQ(ScreenOnceItShowsTheText(), Rows{"Name?"});
  LineRequest request;
  EXPECT_EQ(request.Line(), "ada\n");
  EXPECT_EQ(Text(), "Name? ada\n");
  EXPECT_EQ(state()->waitingForLine, 0);
  EXPECT_EQ(state()->caretShown, 0);
  EXPECT_EQ(ScreenOnceItShowsTheText(), Rows{"Name? ada"});
}

TEST_F(TypedInput, TheLongestLineHoldsTenTwentyOneCharactersAndItsLineFeed) {
  LineRequest request;
  user().Type(std::string(1021, 'k'));
  EXPECT_EQ(TextOnceItIs(std::string(1021, 'k')).size(), 1021u);
  EXPECT_EQ(Bells(), 0);
  user().Type("q");
  EXPECT_EQ(BellsOnceThereAre(1), 1);
  user().Type("\n");
  const std::string line = request.Line();
  EXPECT_EQ(line.size(), 1022u);
  EXPECT_EQ(line, std::string(1021, 'k') + "\n");
}

TEST_F(TypedInput, PromptTwoCharactersAndCtrlU) {
  LearnGlyphs();
  Output("Your answer: ");
  LineRequest request;
  user().Type("no");
  TextOnceItIs("Your answer: no");
  CtrlU();
  EXPECT_EQ(TextOnceItIs("Your answer: \n"), "Your answer: \n");
  user().Type("yes");
  EXPECT_EQ(TextOnceItIs("Your answer: \nyes"), "Your answer: \nyes");
  EXPECT_EQ(ScreenOnceItShowsTheText(), (Rows{"Your answer:", "yes"}));
  user().Type("\n");
  EXPECT_EQ(request.Line(), "yes\n");
}

TEST_F(TypedInput, TwoLinesWithoutOutputAndCtrlUOnTheSecond) {
  LearnGlyphs();
  LineRequest first;
  user().Type("one\n");
  EXPECT_EQ(first.Line(), "one\n");
  LineRequest second;
  user().Type("tw");
  TextOnceItIs("one\ntw");
  CtrlU();
  EXPECT_EQ(TextOnceItIs("one\n"), "one\n");
  EXPECT_EQ(ScreenOnceItShowsTheText(), Rows{"one"});
  user().Type("two\n");
  EXPECT_EQ(second.Line(), "two\n");
}

// Output arriving in the middle of a typed line lands after the partial echo; Backspace cannot
// reach back before it and shows the rest of the line again after it.
TEST_F(TypedInput, OutputInTheMiddleOfALineAndTwoBackspaces) {
  LearnGlyphs();
  LineRequest request;
  user().Type("ab");
  TextOnceItIs("ab");
  Output("xyz\n");
  user().Type("c");
  EXPECT_EQ(TextOnceItIs("abxyz\nc"), "abxyz\nc");
  EXPECT_EQ(ScreenOnceItShowsTheText(), (Rows{"abxyz", "c"}));
  Backspace();
  EXPECT_EQ(TextOnceItIs("abxyz\n"), "abxyz\n");
  Backspace();
  EXPECT_EQ(TextOnceItIs("abxyz\na"), "abxyz\na");
  EXPECT_EQ(ScreenOnceItShowsTheText(), (Rows{"abxyz", "a"}));
  user().Type("\n");
  EXPECT_EQ(request.Line(), "a\n");
}

TEST_F(TypedInput, TabThenBackspace) {
  LearnGlyphs();
  // On a line typed right after an earlier input line: the tab's spaces go, nothing else.
  LineRequest first;
  user().Type("one\n");
  first.Line();
  LineRequest second;
  Tap(XK_Tab);
  TextOnceItIs("one\n        ");
  Backspace();
  EXPECT_EQ(TextOnceItIs("one\n"), "one\n");
  user().Type("\n");
  EXPECT_EQ(second.Line(), "\n");
  // Right after a prompt without a line feed: the prompt, then a line break.
  ResetInput();
  Output("P:");
  LineRequest third;
  Tap(XK_Tab);
  TextOnceItIs("P:      ");
  Backspace();
  EXPECT_EQ(TextOnceItIs("P:\n"), "P:\n");
  user().Type("x");
  EXPECT_EQ(TextOnceItIs("P:\nx"), "P:\nx");
  EXPECT_EQ(ScreenOnceItShowsTheText(), (Rows{"P:", "x"}));
  user().Type("\n");
  EXPECT_EQ(third.Line(), "x\n");
}

// While the program is paused, keys wait in the type-ahead; the line editor takes them when
// the status says Waiting for Input again.
TEST_F(TypedInput, PausedTypeAheadWaitsForTheResume) {
  ShowStatus(StatusPaused);
  LineRequest request;
  ASSERT_TRUE(PumpUntil([&] { return state()->waitingForLine == 1; }));
  user().Type("ok\n");
  ASSERT_TRUE(PumpUntil([&] { return Waiting() == 3; }));
  EXPECT_EQ(Text(), "");
  EXPECT_FALSE(request.Done());
  ShowStatus(StatusWaitingForInput);
  EXPECT_EQ(request.Line(), "ok\n");
  EXPECT_EQ(Text(), "ok\n");
}

TEST_F(TypedInput, KeysWithoutACharacterNeverReachTheLine) {
  LineRequest request;
  user().Type("a");
  for (KeySym key : {XK_Left, XK_Right, XK_Up, XK_Down, XK_Home, XK_End, XK_Prior, XK_Next, XK_F5, XK_Insert,
                     XK_Delete})
    Tap(key);
  user().Type("b\n");
  EXPECT_EQ(request.Line(), "ab\n");
  EXPECT_EQ(Bells(), 0);
}

// Escape, Ctrl+B and the line feed of Ctrl+Enter go into the line; the line database shows
// nothing for the first two.
TEST_F(TypedInput, OtherControlCharactersGoIntoTheLine) {
  LineRequest request;
  user().Type("a");
  Tap(XK_Escape);
  Tap(XK_b, {XK_Control_L});
  Tap(XK_Return, {XK_Control_L});
  user().Type("b\n");
  EXPECT_EQ(request.Line(), "a\x1b\x02\nb\n");
  EXPECT_EQ(Text(), "a\nb\n");
}

// A character that leaves no echo once let Backspace erase an earlier line's echo, and Ctrl+U
// then erased from beyond the text, which ended the run.
TEST_F(TypedInput, BackspacesOverUnseenCharactersEraseNothingElse) {
  LearnGlyphs();
  Output("Sure? ");
  LineRequest first;
  user().Type("y\n");
  EXPECT_EQ(first.Line(), "y\n");
  LineRequest second;
  Tap(XK_Escape);
  Tap(XK_Escape);
  Tap(XK_Escape);
  Backspace();
  Backspace();
  CtrlU();
  user().Type("n");
  EXPECT_EQ(TextOnceItIs("Sure? y\nn"), "Sure? y\nn");
  EXPECT_EQ(ScreenOnceItShowsTheText(), (Rows{"Sure? y", "n"}));
  user().Type("\n");
  EXPECT_EQ(second.Line(), "n\n");
  EXPECT_EQ(Bells(), 0);
}

// A typed code 0 would end the line where the request copies it.
TEST_F(TypedInput, CodeZeroIsRefused) {
  LineRequest request;
  PostMessageA(state()->textWindow, WM_CHAR, 0, 0);
  EXPECT_EQ(BellsOnceThereAre(1), 1);
  user().Type("z\n");
  EXPECT_EQ(request.Line(), "z\n");
}

// A paste-sized burst typed while the program does not read: the type-ahead takes 1023
// characters and beeps for each of the rest; the lines come out whole and in order.
TEST_F(TypedInput, ABurstOfFiveThousandKeys) {
  std::string burst;
  for (int line = 0; burst.size() < 5000; ++line) burst += "line" + std::to_string(line % 10) + "\n";
  burst.resize(5000);
  user().Type(burst);
  EXPECT_EQ(BellsOnceThereAre(5000 - 1023), 5000 - 1023);
  EXPECT_EQ(Waiting(), 1023);
  for (size_t start = 0; start + 6 <= 1023; start += 6) {
    LineRequest request;
    EXPECT_EQ(request.Line(), burst.substr(start, 6)) << start;
  }
  // 1023 = 170 lines of 6 and three more characters, which the next request takes first.
  LineRequest last;
  user().Type("x\n");
  EXPECT_EQ(last.Line(), burst.substr(1020, 3) + "x\n");
  EXPECT_EQ(Bells(), 5000 - 1023);
}

// Output floods in while the user types a line: every typed character reaches the request in
// order, and taking the output's lines out of the text leaves the echo.
TEST_F(TypedInput, TypingWhileOutputFloodsIn) {
  LineRequest request;
  std::atomic<bool> typing{true};
  std::thread program([&] {
    for (int i = 0; typing; ++i) Output("out " + std::to_string(i) + "\n");
  });
  const std::string typed = "the quick brown fox jumps over the lazy dog";
  user().Type(typed + "\n");
  const std::string line = request.Line();
  typing = false;
  program.join();
  EXPECT_EQ(line, typed + "\n");
  std::string text = Text();
  std::string echo;
  for (size_t at = 0; at < text.size();) {
    size_t out = text.find("out ", at);
    if (out == std::string::npos) out = text.size();
    echo += text.substr(at, out - at);
    at = out == text.size() ? out : text.find('\n', out) + 1;
  }
  EXPECT_EQ(echo, typed + "\n");
}

// The program asks for a line while it is paused: the title and the button keep saying Paused
// (the button's pause request would otherwise be ignored by the IDE), until the resume shows
// Waiting for Input.
TEST_F(TypedInput, PausedHoldsInTheTitleUntilTheResume) {
  auto shown = [&] {
    SendMessageA(frame(), WM_NULL, 0, 0);  // after the notices sent before it
    char title[256], label[32];
    GetWindowTextA(frame(), title, sizeof title);
    GetWindowTextA(GetButtonBarItems(state()->buttonBar)[0], label, sizeof label);
    return std::string(title) + " | " + label;
  };
  SetPausedAndAnnounce(1);
  waitingForConsoleLine = 1;
  SetConsoleStatusUnlessPaused(StatusWaitingForInput);
  EXPECT_EQ(shown(), "Typed - Paused  - Standard Input/Output - Vorel | Resume");
  SetPausedAndAnnounce(0);
  EXPECT_EQ(shown(), "Typed - Waiting for Input  - Standard Input/Output - Vorel | Pause");
  SetPausedAndAnnounce(1);
  waitingForConsoleLine = 0;
  SetConsoleStatusUnlessPaused(StatusRunning);
  EXPECT_EQ(shown(), "Typed - Paused  - Standard Input/Output - Vorel | Resume");
  SetPausedAndAnnounce(0);
  EXPECT_EQ(shown(), "Typed - Running - Standard Input/Output - Vorel | Pause");
}

// Keys that the GUI thread handles after the request's WM_CON_TAKE_INPUT but before the request
// itself goes on to wait: the console wants the line from WM_CON_TAKE_INPUT on, so they finish
// it at once instead of waiting unseen in the type-ahead.
TEST_F(TypedInput, KeysRightAfterTheTakeInputFinishTheLine) {
  SendMessageA(frame(), WM_CON_TAKE_INPUT, 0, 0);  // the request's first step, and then it is slow
  user().Type("late\n");
  EXPECT_TRUE(PumpUntil([&] { return LineIsFinished(state()) == 1; }, 20000));
  EXPECT_EQ(Text(), "late\n");
  LineRequest request;
  EXPECT_EQ(request.Line(), "late\n");
}

}  // namespace
