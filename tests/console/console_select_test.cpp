// Selection, copy, paste and save through the real console window on a private Xvfb server:
// the user's mouse and keys come through XTEST, xclip is the other program on the clipboard,
// the save dialog is driven by keys, and the bell is heard through the server's XKB notices.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "console_fixture.h"

// The X headers come last: their macros clash with GoogleTest's names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using console_test::Console;
using window_test::PumpUntil;
using Bells = window_test::BellCounter;
using window_test::XclipOutput;
using window_test::XclipOwner;

class Selecting : public Console {
 protected:
  void SetUp() override {
    Console::SetUp();
    ShowStatus(StatusRunning);
    state()->waitingForLine = 0;
    ClearText();
    // The next press starts a click sequence of its own, whatever the last test clicked.
    state()->lastClickRow = -1;
  }

  // The screen point in the view's cell (row, column), `eighths` of its width from its left.
  POINT Cell(int row, int column, int eighths = 2) {
    ConsoleState* s = state();
    POINT point{s->textRect.left + column * charWidth + charWidth * eighths / 8,
                s->textRect.top + row * charHeight + charHeight / 2};
    ClientToScreen(s->textWindow, &point);
    return point;
  }
  POINT TextWindowPoint(int x, int y) {
    POINT point{x, y};
    ClientToScreen(state()->textWindow, &point);
    return point;
  }
  void Click(POINT at) { user().ClickAt(at.x, at.y); }
  void Clicks(POINT at, int count) {
    user().MoveTo(at.x, at.y);
    for (int i = 0; i < count; ++i) {
      user().Button(1, true);
      user().Button(1, false);
    }
  }
  void Drag(POINT from, POINT to) {
    user().MoveTo(from.x, from.y);
    user().Button(1, true);
    user().MoveTo(to.x, to.y);
    user().Button(1, false);
  }
  void Keys(unsigned long key, std::initializer_list<unsigned long> modifiers = {XK_Control_L}) {
    user().Tap(key, modifiers);
  }
  // Waits until the selection runs from `anchor` to `caret`.
  bool SelectionIs(int32_t anchor, int32_t caret) {
    return PumpUntil([&] { return state()->lines->anchor == anchor && state()->lines->caret == caret; }, 10000);
  }
  std::string Selected() {
    LineDatabase* lines = state()->lines;
    int32_t from = std::min(lines->anchor, lines->caret), to = std::max(lines->anchor, lines->caret);
    return std::string(lines->text + from, static_cast<size_t>(to - from));
  }
  // Gives the console the keyboard focus as the user does: a click in its text.
  void FocusText() {
    Click(TextWindowPoint(state()->textRect.right - 4, state()->textRect.bottom - 4));
    ASSERT_TRUE(PumpUntil([&] { return state()->hasFocus == 1 && !state()->dragging; }, 10000));
  }
  std::string Lines(int count, int width) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      std::string line = "line " + std::to_string(i) + " ";
      text += line + std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(line.size()))), 'x') + "\n";
    }
    return text;
  }
  int32_t CaretLine() {
    int32_t line, column;
    GetCaretLineColumn(state()->lines, &line, &column);
    return line;
  }
};

TEST_F(Selecting, PressesMapToCellsAndShiftExtends) {
  Output("abcdef\nxy\nthird line\n");
  struct Case {
    int row, column, eighths;
    int32_t position;
  } cases[] = {
      {2, 3, 2, 13},   // row 2 starts at 10
      {1, 20, 2, 9},   // beyond the short line "xy": its end
      {0, 2, 6, 3},    // the right half of a cell: after its character
      {0, 2, 2, 2},    // its left half: before it
      {2, 0, 2, 10},
  };
  for (const Case& c : cases) {
    Click(Cell(c.row, c.column, c.eighths));
    EXPECT_TRUE(SelectionIs(c.position, c.position)) << c.row << "," << c.column << " " << state()->lines->caret;
  }
  // A press in the margin above and left of the text is a press on the first row and column.
  Click(TextWindowPoint(0, 0));
  EXPECT_TRUE(SelectionIs(0, 0)) << state()->lines->caret;
  Click(Cell(1, 20));
  ASSERT_TRUE(SelectionIs(9, 9));
  user().Key(XK_Shift_L, true);
  Click(Cell(0, 1));
  user().Key(XK_Shift_L, false);
  EXPECT_TRUE(SelectionIs(9, 1));
  EXPECT_EQ(Selected(), "bcdef\nxy");
}

TEST_F(Selecting, DoubleAWordTripleALineFourthAPlainClick) {
  Output("hello world foo\nsecond line\n");
  struct Case {
    int column, clicks;
    const char* selected;
  } cases[] = {
      {7, 2, "world"},
      {8, 3, "hello world foo\n"},
      {13, 4, ""},       // a fourth click is a plain one
      {9, 5, "world"},   // and a fifth starts a new double click
  };
  for (const Case& c : cases) {
    Clicks(Cell(0, c.column), c.clicks);
    EXPECT_TRUE(PumpUntil([&] { return !state()->dragging && Selected() == c.selected; }, 10000))
        << c.clicks << " clicks: \"" << Selected() << "\"";
    // A press on another cell ends the sequence.
    Click(Cell(1, 0));
    ASSERT_TRUE(SelectionIs(16, 16));
  }
}

TEST_F(Selecting, ADragAfterADoubleClickKeepsTheWholeWord) {
  Output("hello world foo\n");
  POINT word = Cell(0, 8);
  user().MoveTo(word.x, word.y);
  user().Button(1, true);
  user().Button(1, false);
  user().Button(1, true);
  POINT back = Cell(0, 2);
  user().MoveTo(back.x, back.y);
  user().Button(1, false);
  // Dragged back from the middle of "world": the word stays selected to its end.
  EXPECT_TRUE(SelectionIs(11, 2)) << state()->lines->anchor << ".." << state()->lines->caret;
  EXPECT_EQ(Selected(), "llo world");
}

// The timer's ticks are sent one at a time here, with the real pointer where the user holds it,
// so that every tick's scrolling can be counted.
TEST_F(Selecting, AutoScrollSpeedsPerTick) {
  Output(Lines(200, 150));
  HWND text = state()->textWindow;
  SendMessageA(text, WM_VSCROLL, SB_TOP, 0);
  SendMessageA(text, WM_HSCROLL, SB_LEFT, 0);
  const RECT area = state()->textRect;
  auto ticks = [&](int count) {
    std::vector<int> moved;
    for (int i = 0; i < count; ++i) {
      int32_t top = state()->topLine, left = state()->leftColumn;
      SendMessageA(text, WM_TIMER, 1, 0);
      moved.push_back(state()->topLine - top + state()->leftColumn - left);
    }
    return moved;
  };
  auto holdAt = [&](int x, int y) {
    POINT at = TextWindowPoint(x, y);
    user().MoveTo(at.x, at.y);
    state()->horizontalTicks = state()->verticalTicks = 0;
    state()->dragging = 1;
  };

  holdAt((area.left + area.right) / 2, area.bottom + 1);  // just below the text
  EXPECT_EQ(ticks(13), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
  // The selection's end follows the bottom row that has just come into view.
  EXPECT_EQ(CaretLine(), state()->topLine + state()->visibleRows - 1);
  holdAt((area.left + area.right) / 2, area.bottom + 2 * charHeight);  // two rows below: every 4th tick
  EXPECT_EQ(ticks(9), (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0, 1}));
  holdAt((area.left + area.right) / 2, area.bottom + 5 * charHeight);  // five rows below: every tick
  EXPECT_EQ(ticks(5), (std::vector<int>{0, 1, 1, 1, 1}));

  SendMessageA(text, WM_HSCROLL, SB_RIGHT, 0);
  const int32_t left = state()->leftColumn;
  ASSERT_GT(left, 10);
  holdAt(-30, (area.top + area.bottom) / 2);  // left of the window: a column every 4th tick
  EXPECT_EQ(ticks(9), (std::vector<int>{0, 0, 0, 0, -1, 0, 0, 0, -1}));
  int32_t line, column;
  GetCaretLineColumn(state()->lines, &line, &column);
  EXPECT_EQ(column, state()->leftColumn);  // the selection's end follows the left column
  state()->dragging = 0;
}

// A real drag: the mouse held below the window scrolls the text until the button is released,
// far outside the window; the release still ends the drag.
TEST_F(Selecting, ADragBeyondTheWindowScrollsUntilReleasedOutside) {
  Output(Lines(300, 20));
  HWND text = state()->textWindow;
  SendMessageA(text, WM_VSCROLL, SB_TOP, 0);
  POINT start = Cell(2, 0);
  user().MoveTo(start.x, start.y);
  user().Button(1, true);
  ASSERT_TRUE(PumpUntil([&] { return state()->dragging == 1; }, 10000));
  RECT frameRect;
  GetWindowRect(frame(), &frameRect);
  user().MoveTo(start.x, frameRect.bottom + 6 * charHeight);
  EXPECT_TRUE(PumpUntil([&] { return state()->topLine >= 40; }, 30000)) << state()->topLine;
  user().MoveTo(frameRect.left - 40, frameRect.bottom + 6 * charHeight);
  user().Button(1, false);
  EXPECT_TRUE(PumpUntil([&] { return state()->dragging == 0; }, 10000));
  const int32_t top = state()->topLine;
  EXPECT_EQ(std::min(state()->lines->anchor, state()->lines->caret), state()->lines->lineStarts[2]);
  EXPECT_EQ(CaretLine(), top + state()->visibleRows - 1);
  // A press inside the text starts afresh where the view stopped.
  Click(Cell(0, 0));
  EXPECT_TRUE(SelectionIs(state()->lines->lineStarts[top], state()->lines->lineStarts[top]));
  EXPECT_EQ(state()->topLine, top);
}

TEST_F(Selecting, SelectAllOnEmptyAndLongText) {
  FocusText();
  Keys(XK_a);  // nothing to select
  Output(Lines(500, 10));
  SendMessageA(state()->textWindow, WM_VSCROLL, SB_TOP, 0);
  Keys(XK_a);
  EXPECT_TRUE(SelectionIs(0, state()->lines->textLength));
  EXPECT_EQ(state()->topLine, GreatestScrollPosition(500, state()->visibleRows));
}

TEST_F(Selecting, TheInputCaretHidesWhileASelectionExists) {
  Output("name? ");
  state()->waitingForLine = 1;
  ShowStatus(StatusWaitingForInput);
  FocusText();
  ASSERT_TRUE(PumpUntil([&] { return state()->caretShown == 1; }, 10000));
  Drag(Cell(0, 0), Cell(0, 4));
  EXPECT_TRUE(SelectionIs(0, 4));
  EXPECT_EQ(state()->caretShown, 0);
  Click(Cell(0, 2));  // clears the selection
  EXPECT_TRUE(SelectionIs(2, 2));
  EXPECT_TRUE(PumpUntil([&] { return state()->caretShown == 1; }, 10000));
  state()->waitingForLine = 0;
  ShowStatus(StatusRunning);
}

// Active, the selection is white on dark blue up to the end of its rows; inactive, it is a
// one-pixel black outline around the same cells.
TEST_F(Selecting, HighlightWhileActiveOutlineWhileInactive) {
  Output("one\ntwo\n");
  Drag(Cell(0, 1), Cell(1, 2));
  ASSERT_TRUE(SelectionIs(1, 6));
  HWND text = state()->textWindow;
  const RECT area = state()->textRect;
  auto pixel = [&](int x, int y) { return user().PixelAt(text, x, y); };
  const int rowTwoMiddle = area.top + charHeight + charHeight / 2;
  const int farRight = area.left + 30 * charWidth;
  const int rowTwoBottom = area.top + 2 * charHeight - 1;
  ASSERT_TRUE(PumpUntil([&] { return pixel(farRight, area.top + charHeight / 2) == selectionColour; }, 10000));
  EXPECT_EQ(pixel(area.left + charWidth + 1, area.top + 1), selectionColour);  // the start cell's corner
  EXPECT_EQ(pixel(area.left + 1, area.top + 1), RGB(255, 255, 255));          // before the start
  EXPECT_EQ(pixel(area.left + 1, rowTwoBottom), selectionColour);
  EXPECT_EQ(pixel(farRight, rowTwoMiddle), RGB(255, 255, 255));  // after the end column

  HWND other = CreateWindowExA(0, window_test::RecordingClass(), "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                               100, nullptr, nullptr, nullptr, nullptr);
  SetForegroundWindow(other);
  EXPECT_TRUE(PumpUntil([&] { return pixel(farRight, area.top + charHeight / 2) == RGB(255, 255, 255); }, 10000));
  EXPECT_EQ(pixel(farRight, area.top), RGB(0, 0, 0));                       // the outline's top edge
  EXPECT_EQ(pixel(area.left + charWidth, area.top + charHeight / 2), RGB(0, 0, 0));  // its left edge
  EXPECT_EQ(pixel(area.left + 2 * charWidth - 1, rowTwoBottom), RGB(0, 0, 0));       // its bottom
  EXPECT_EQ(pixel(area.left + 1, area.top + 1), RGB(255, 255, 255));
  EXPECT_EQ(state()->lines->anchor, 1);  // the selection itself is unchanged
  EXPECT_EQ(state()->lines->caret, 6);
  DestroyWindow(other);
  Click(Cell(3, 0));
}

class Copying : public Selecting {};

TEST_F(Copying, TwoLinesReachOtherProgramsWithTheirLineBreak) {
  Output("one\ntwo\n");
  Drag(Cell(0, 0), Cell(1, 3));
  ASSERT_TRUE(SelectionIs(0, 7));
  Keys(XK_c);
  ASSERT_TRUE(PumpUntil([&] { return XclipOutput() == std::optional<std::string>("one\ntwo"); }, 10000))
      << XclipOutput().value_or("(none)");
  // The clipboard's own text is one CR LF two and its NUL.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE block = GetClipboardData(CF_TEXT);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 9u);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(block)), 9), std::string("one\r\ntwo\0", 9));
  GlobalUnlock(block);
  CloseClipboard();
}

TEST_F(Copying, NothingSelectedBeepsAndLeavesTheClipboard) {
  Output("some text\n");
  XclipOwner owner("before", user().display());
  FocusText();
  Bells bells;
  const int rung = bells.Count();
  Keys(XK_c);
  EXPECT_TRUE(bells.RangOnceSince(rung));
  EXPECT_EQ(XclipOutput(), std::optional<std::string>("before"));
}

TEST_F(Copying, AccentsAndTheEuroSignReachOtherProgramsAsThemselves) {
  Output("caf\xe9 \x80 5\n");
  FocusText();
  Keys(XK_a);
  Keys(XK_c);
  EXPECT_TRUE(PumpUntil(
      [&] { return XclipOutput() == std::optional<std::string>("caf\xc3\xa9 \xe2\x82\xac 5\n"); }, 10000))
      << XclipOutput().value_or("(none)");
}

// Ten megabytes, nearly all of them far outside the view, are copied whole.
TEST_F(Copying, TenMegabytesBeyondTheViewAreCopiedWhole) {
  const std::string text = Lines(100000, 100);
  Output(text);
  FocusText();
  Keys(XK_a);
  ASSERT_TRUE(SelectionIs(0, static_cast<int32_t>(text.size())));
  Keys(XK_c);
  std::optional<std::string> copied;
  EXPECT_TRUE(PumpUntil([&] { return (copied = XclipOutput()) && copied->size() == text.size(); }, 60000))
      << (copied ? copied->size() : 0);
  EXPECT_TRUE(copied && *copied == text);
}

// A finished selection, made with the mouse or with Ctrl+A, is also the X desktop's PRIMARY
// selection, in the characters of other programs; the clipboard stays as it was.
TEST_F(Copying, ASelectionIsOfferedAsPrimary) {
  Output("caf\xe9 \x80\nsecond line\n");
  XclipOwner clipboard("on the clipboard", user().display());
  Drag(Cell(0, 0), Cell(1, 6));
  ASSERT_TRUE(SelectionIs(0, 13));
  EXPECT_TRUE(PumpUntil(
      [&] { return XclipOutput(nullptr, "primary") == std::optional<std::string>("caf\xc3\xa9 \xe2\x82\xac\nsecond"); },
      10000))
      << XclipOutput(nullptr, "primary").value_or("(none)");
  Keys(XK_a);
  EXPECT_TRUE(PumpUntil(
      [&] {
        return XclipOutput(nullptr, "primary") == std::optional<std::string>("caf\xc3\xa9 \xe2\x82\xac\nsecond line\n");
      },
      10000))
      << XclipOutput(nullptr, "primary").value_or("(none)");
  // A plain click clears the selection and leaves PRIMARY to what was selected last.
  Click(Cell(0, 0));
  ASSERT_TRUE(SelectionIs(0, 0));
  EXPECT_EQ(XclipOutput(nullptr, "primary"), std::optional<std::string>("caf\xc3\xa9 \xe2\x82\xac\nsecond line\n"));
  EXPECT_EQ(XclipOutput(), std::optional<std::string>("on the clipboard"));
}

class Pasting : public Selecting {
 protected:
  void SetUp() override {
    Selecting::SetUp();
    ConsoleState* s = state();
    s->typeAheadRead = s->typeAheadWrite = 0;
    s->endOfInputTyped = 0;
  }
  void TearDown() override {
    ConsoleState* s = state();
    s->typeAheadRead = s->typeAheadWrite = 0;
    s->endOfInputTyped = 0;
  }
  std::string Queued() {
    ConsoleState* s = state();
    std::string queued;
    for (int32_t i = s->typeAheadRead; i != s->typeAheadWrite; i = (i + 1) % kTypeAheadSize) queued += s->typeAhead[i];
    return queued;
  }
  // Pastes and waits until the console handled it: the select-all after it has selected.
  void PasteNow() {
    Output("a text to select\n");
    Keys(XK_v);
    Keys(XK_a);
    ASSERT_TRUE(SelectionIs(0, state()->lines->textLength));
    Click(Cell(0, 0));
    ASSERT_TRUE(SelectionIs(0, 0));
  }
};

TEST_F(Pasting, EachLineBreakIsOneEnter) {
  XclipOwner owner("x\r\ny\nz", user().display());
  FocusText();
  PasteNow();
  EXPECT_EQ(Queued(), "x\ry\rz");
}

TEST_F(Pasting, AFullRingTakesNothingAndBeepsOnce) {
  XclipOwner owner("more", user().display());
  state()->typeAheadRead = 5;
  state()->typeAheadWrite = 4;  // full
  FocusText();
  Bells bells;
  const int rung = bells.Count();
  PasteNow();
  EXPECT_EQ(state()->typeAheadWrite, 4);
  EXPECT_TRUE(bells.RangOnceSince(rung));
}

TEST_F(Pasting, CtrlZInTheMiddleEndsTheInput) {
  XclipOwner owner("ab\x1a" "cd", user().display());
  FocusText();
  Bells bells;
  const int rung = bells.Count();
  PasteNow();
  EXPECT_EQ(Queued(), "ab\x1a");
  EXPECT_EQ(state()->endOfInputTyped, 1);
  EXPECT_TRUE(bells.RangOnceSince(rung));
}

// Ten megabytes from another program: the ring takes what fits and the rest is dropped with
// one beep.
TEST_F(Pasting, TenMegabytesFillTheRingWithOneBeep) {
  std::string big(10 * 1024 * 1024, 'p');
  XclipOwner owner(big, user().display());
  FocusText();
  Bells bells;
  const int rung = bells.Count();
  PasteNow();
  EXPECT_EQ(Queued(), std::string(kTypeAheadSize - 1, 'p'));
  EXPECT_TRUE(bells.RangOnceSince(rung));
}

// A clipboard block need not end with a NUL: the paste ends with the block.
TEST_F(Pasting, ABlockWithoutItsNulEndsWithTheBlock) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
  memcpy(GlobalLock(block), "abc", 3);
  GlobalUnlock(block);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  ASSERT_NE(SetClipboardData(CF_TEXT, block), nullptr);
  CloseClipboard();
  FocusText();
  PasteNow();
  EXPECT_EQ(Queued(), "abc");
}

// Characters outside code page 1252 arrive as '?'; a NUL byte ends the text, as in every
// clipboard text of this format.
TEST_F(Pasting, CharactersOutsideTheCodePageAndNulBytes) {
  XclipOwner owner(std::string("\xc3\xa9\xe2\x82\xac \xe6\x97\xa5\0!", 11), user().display());
  FocusText();
  PasteNow();
  EXPECT_EQ(Queued(), "\xe9\x80 ?");
}

// A clipboard owner that never answers, or that dies in the middle of a transfer: the paste
// gives up with a beep after a bounded wait and the console goes on.
TEST_F(Pasting, AnOwnerThatNeverAnswersOrDiesMidTransfer) {
  for (bool diesMidTransfer : {false, true}) {
    Display* owner = XOpenDisplay(window_test::Server().display().c_str());
    Window window = XCreateSimpleWindow(owner, DefaultRootWindow(owner), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(owner, "CLIPBOARD", False);
    XSetSelectionOwner(owner, clipboard, window, CurrentTime);
    XSync(owner, False);
    std::thread answer([&] {
      XEvent event;
      do XNextEvent(owner, &event);
      while (event.type != SelectionRequest);
      if (!diesMidTransfer) return;  // never answers
      // Announces a transfer in pieces, then goes away before the first piece.
      XSelectionRequestEvent& request = event.xselectionrequest;
      long size = 100000;
      XChangeProperty(owner, request.requestor, request.property, XInternAtom(owner, "INCR", False), 32,
                      PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.property = request.property;
      reply.xselection.time = request.time;
      XSendEvent(owner, request.requestor, False, 0, &reply);
      XSync(owner, False);
      XCloseDisplay(owner);
      owner = nullptr;
    });
    FocusText();
    Bells bells;
    const int rung = bells.Count();
    PasteNow();
    answer.join();
    if (owner) XCloseDisplay(owner);
    EXPECT_EQ(Queued(), "") << diesMidTransfer;
    EXPECT_TRUE(bells.RangOnceSince(rung)) << diesMidTransfer;
  }
}

// A middle click pastes PRIMARY, which another program holds, by the rules of Paste: line breaks
// as Enter, nothing after a Ctrl+Z, one beep for what is dropped, a beep when nothing can go in.
TEST_F(Pasting, AMiddleClickPastesPrimaryByThePasteRules) {
  struct Case {
    std::string primary;
    int32_t endOfInputBefore;
    std::string queued;
    bool beeps;
  };
  const Case cases[] = {{"x\r\ny\nz \xc3\xa9", 0, "x\ry\rz \xe9", false},
                        {"ab\x1a" "cd", 0, "ab\x1a", true},
                        {"late", 1, "", true}};
  Output("a line to click on\n");
  for (const Case& c : cases) {
    ConsoleState* s = state();
    s->typeAheadRead = s->typeAheadWrite = 0;
    s->endOfInputTyped = c.endOfInputBefore;
    XclipOwner primary(c.primary, user().display(), "primary");
    Bells bells;
    const int rung = bells.Count();
    user().ClickAt(Cell(0, 2).x, Cell(0, 2).y, 2);
    EXPECT_TRUE(PumpUntil([&] { return Queued() == c.queued; }, 10000)) << c.primary << ": " << Queued();
    if (c.beeps)
      EXPECT_TRUE(bells.RangOnceSince(rung)) << c.primary;
    else
      EXPECT_EQ(bells.Count(), rung) << c.primary;
  }
}

class Saving : public Selecting {
 protected:
  void SetUp() override {
    Selecting::SetUp();
    directory_ = fs::temp_directory_path() / ("tolvane-save-" + std::to_string(getpid()));
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }
  // Waits until the window is shown and holds the keyboard focus, so that the keys typed next
  // reach it.
  HWND WaitForWindow(const char* title) {
    HWND found = nullptr;
    PumpUntil([&] { return (found = FindWindowA(nullptr, title)) && IsWindowVisible(found) && HasFocus(found); },
              20000);
    return found;
  }
  bool HasFocus(HWND top) {
    Display* display = user().display();
    for (Window window = user().KeyboardFocus(); window != None && window != PointerRoot;) {
      if (window == reinterpret_cast<Window>(top)) return true;
      Window root, parent, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
      if (children) XFree(children);
      if (parent == root) return false;
      window = parent;
    }
    return false;
  }
  bool Gone(const char* title) {
    return PumpUntil([&] { return !FindWindowA(nullptr, title); }, 20000);
  }
  // Ctrl+S, then the file name typed into the dialog (none: its proposal) and Enter.
  HWND SaveAs(const std::string& name) {
    FocusText();
    Keys(XK_s);
    HWND dialog = WaitForWindow("Save File");
    EXPECT_NE(dialog, nullptr);
    if (!name.empty()) user().Type(name);
    user().Tap(XK_Return);
    return dialog;
  }
  static std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool FileHolds(const fs::path& file, const std::string& text) {
    return PumpUntil([&] { return Contents(file) == text; }, 20000);
  }
  int TopLevelsTitled(const char* title) {
    Display* display = user().display();
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    int titled = 0;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      char* name = nullptr;
      if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
          XFetchName(display, children[i], &name) && name && strcmp(name, title) == 0)
        ++titled;
      if (name) XFree(name);
    }
    if (children) XFree(children);
    return titled;
  }
  fs::path directory_;
};

TEST_F(Saving, AnUnfinishedLastLineIsSavedWithItsLineBreak) {
  Output("a\nb");
  const fs::path file = directory_ / "out.txt";
  SaveAs(file.string());
  EXPECT_TRUE(FileHolds(file, "a\r\nb\r\n")) << Contents(file);
  EXPECT_TRUE(Gone("Save File"));
}

TEST_F(Saving, TheProposedNameIsTheProgramsOutput) {
  Output("text\n");
  const fs::path saved = fs::current_path();
  fs::current_path(directory_);
  SaveAs("");
  EXPECT_TRUE(FileHolds(directory_ / "Hello Output", "text\r\n"));
  fs::current_path(saved);
}

TEST_F(Saving, AnExistingFileIsReplacedOnlyAfterTheQuestion) {
  const fs::path file = directory_ / "kept.txt";
  std::ofstream(file) << "old";
  Output("new\n");
  SaveAs(file.string());
  ASSERT_NE(WaitForWindow("Confirm Save As"), nullptr);
  user().Tap(XK_n);
  ASSERT_TRUE(Gone("Confirm Save As"));
  user().Tap(XK_Escape);  // the dialog is still open: cancel it
  ASSERT_TRUE(Gone("Save File"));
  EXPECT_EQ(Contents(file), "old");
  SaveAs(file.string());
  ASSERT_NE(WaitForWindow("Confirm Save As"), nullptr);
  user().Tap(XK_y);
  EXPECT_TRUE(FileHolds(file, "new\r\n")) << Contents(file);
}

TEST_F(Saving, ABlankConsoleHasNothingToSaveOrPrint) {
  Output("   \n\n\t\n");
  FocusText();
  for (unsigned long key : {XK_s, XK_p}) {
    Keys(key);
    ASSERT_NE(WaitForWindow("Empty File"), nullptr) << key;
    user().Tap(XK_Return);
    EXPECT_TRUE(Gone("Empty File"));
  }
}

// A file that cannot be created, or a write that fails, is told to the user.
TEST_F(Saving, AFailedSaveIsToldToTheUser) {
  Output("text\n");
  for (const char* path : {"/sys/tolvane-cannot-save-here", "/dev/full"}) {
    SaveAs(path);
    if (fs::exists(path)) {
      ASSERT_NE(WaitForWindow("Confirm Save As"), nullptr) << path;
      user().Tap(XK_y);
    }
    EXPECT_NE(WaitForWindow("Save Failed"), nullptr) << path;
    user().Tap(XK_Return);
    EXPECT_TRUE(Gone("Save Failed")) << path;
  }
  EXPECT_FALSE(fs::exists("/sys/tolvane-cannot-save-here"));
  // The reason the box gives is the system's for each.
  struct Case {
    const char* path;
    DWORD error;
  } cases[] = {{"/sys/tolvane-cannot-save-here", EACCES}, {"/dev/full", ENOSPC}};
  for (const Case& c : cases) {
    EXPECT_EQ(WriteConsoleText(c.path, state()->lines), 0) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
}

// The dialog itself refuses a folder that does not exist (its box bears the dialog's title);
// nothing is written.
TEST_F(Saving, AMissingFolderIsRefusedByTheDialog) {
  Output("text\n");
  const fs::path file = directory_ / "missing" / "out.txt";
  HWND dialog = SaveAs(file.string());
  EXPECT_TRUE(PumpUntil([&] { return TopLevelsTitled("Save File") == 2 && !HasFocus(dialog); }, 20000));
  user().Tap(XK_Return);  // the box
  EXPECT_TRUE(PumpUntil([&] { return TopLevelsTitled("Save File") == 1 && HasFocus(dialog); }, 20000));
  user().Tap(XK_Escape);  // the dialog
  EXPECT_TRUE(Gone("Save File"));
  EXPECT_FALSE(fs::exists(file.parent_path()));
}

}  // namespace
