// The console in the test's own process on a private Xvfb server (no window manager): the frame's
// first place and size, titles, the button bar and its sets, the text painted at its cells, the
// scroll limits, the wheel, output that keeps the end in view, and the input caret.
#include <algorithm>
#include <thread>

#include "console_fixture.h"
#include "edgui.h"
#include "iobridge.h"

namespace {

using console_test::Console;

TEST_F(Console, OpensAtTheTopRightSizedForItsRowsAndColumns) {
  RECT outer;
  ASSERT_TRUE(GetWindowRect(frame(), &outer));
  const int width = 80 * charWidth + GetSystemMetrics(SM_CXVSCROLL) + 2;
  const int height = 25 * charHeight + GetSystemMetrics(SM_CYHSCROLL) + 2 + GetButtonBarHeight();
  EXPECT_EQ(outer.right - outer.left, width);
  EXPECT_EQ(outer.bottom - outer.top, height);
  EXPECT_EQ(outer.right, GetSystemMetrics(SM_CXSCREEN));  // no window manager: the work area is the screen
  EXPECT_EQ(outer.top, 0);
  EXPECT_GT(charWidth, 0);
  EXPECT_GT(charHeight, 0);
  char className[64];
  GetClassNameA(frame(), className, sizeof className);
  EXPECT_STREQ(className, "VorelConsoleWindow");
  GetClassNameA(state()->textWindow, className, sizeof className);
  EXPECT_STREQ(className, "VorelConsoleTextWindow");
  GetClassNameA(state()->buttonBar, className, sizeof className);
  EXPECT_STREQ(className, "VorelConsoleButtonBar");
  // The text window and the frame yield the same record.
  EXPECT_EQ(ConsoleStateFromWindow(state()->textWindow), state());
  EXPECT_EQ(ConsoleFrameFromWindow(bar()[3]), frame());
}

TEST_F(Console, TitleAndPauseButtonFollowEachStatus) {
  struct Case {
    int32_t status;
    const char* title;
    const char* pauseLabel;
  } cases[] = {
      {2, "Hello - Paused  - Standard Input/Output - Vorel", "Resume"},
      {1, "Hello - Running - Standard Input/Output - Vorel", "Pause"},
      {3, "Hello - Waiting for Input  - Standard Input/Output - Vorel", "Pause"},
      {0, "Hello - Unknown State  - Standard Input/Output - Vorel", "Pause"},
      {5, "Hello - Unknown State  - Standard Input/Output - Vorel", "Pause"},
      {4, "Hello - Finished  - Standard Input/Output - Vorel", "Pause"},
  };
  for (const Case& c : cases) {
    ShowStatus(c.status);
    EXPECT_EQ(Title(), c.title);
    char narrow[32], wide[32];
    GetWindowTextA(bar()[0], narrow, sizeof narrow);
    GetWindowTextA(bar()[6], wide, sizeof wide);
    EXPECT_STREQ(narrow, c.pauseLabel) << c.status;
    EXPECT_STREQ(wide, c.pauseLabel) << c.status;
  }
  EXPECT_FALSE(IsWindowEnabled(bar()[0]));
  EXPECT_FALSE(IsWindowEnabled(bar()[6]));
  // Finished is not final: a later notice shows as any other (the buttons stay disabled).
  ShowStatus(StatusRunning);
  EXPECT_EQ(Title(), "Hello - Running - Standard Input/Output - Vorel");
  EnableWindow(bar()[0], TRUE);
  EnableWindow(bar()[6], TRUE);
}

TEST_F(Console, PauseButtonTellsTheIdeAndTheTitleWaitsForItsAnswer) {
  HANDLE paused = CreateEventA(nullptr, TRUE, FALSE, "VorelNotifyJavaProgramPaused");
  HANDLE resumed = CreateEventA(nullptr, TRUE, FALSE, "VorelNotifyJavaProgramResumed");
  ASSERT_TRUE(paused && resumed);
  ShowStatus(StatusRunning);
  auto clickPause = [&] {
    HWND button = IsWindowVisible(bar()[6]) ? bar()[6] : bar()[0];
    RECT place;
    GetWindowRect(button, &place);
    user().ClickAt((place.left + place.right) / 2, (place.top + place.bottom) / 2);
  };
  clickPause();
  EXPECT_EQ(WaitForSingleObject(paused, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(resumed, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(Title(), "Hello - Running - Standard Input/Output - Vorel");
  ShowStatus(StatusPaused);  // the IDE's answer
  clickPause();
  EXPECT_EQ(WaitForSingleObject(resumed, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(Title(), "Hello - Paused  - Standard Input/Output - Vorel");
  ShowStatus(StatusRunning);
  CloseHandle(paused);
  CloseHandle(resumed);
}

TEST_F(Console, WideSetFromTheThresholdNarrowSetOnePixelLess) {
  const int threshold = GetButtonBarWideThreshold();
  RECT client;
  GetClientRect(frame(), &client);
  ResizeClient(threshold, client.bottom);
  EXPECT_TRUE(IsWindowVisible(bar()[6]));
  EXPECT_FALSE(IsWindowVisible(bar()[0]));
  // The whole wide row fits: the last button ends 8 pixels before the bar's edge.
  RECT paste, barRect;
  GetWindowRect(bar()[11], &paste);
  GetWindowRect(state()->buttonBar, &barRect);
  EXPECT_LE(paste.right - barRect.left, threshold - 8);
  ResizeClient(threshold - 1, client.bottom);
  EXPECT_FALSE(IsWindowVisible(bar()[6]));
  EXPECT_TRUE(IsWindowVisible(bar()[0]));
  for (int slot = 0; slot < 6; ++slot) {
    RECT button;
    GetWindowRect(bar()[slot], &button);
    EXPECT_EQ(button.top - barRect.top, 8);
  }
  ResizeClient(client.right, client.bottom);
}

TEST_F(Console, TheFrameKeepsItsMinimumSize) {
  RECT before;
  GetWindowRect(frame(), &before);
  SetWindowPos(frame(), nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT small;
  GetWindowRect(frame(), &small);
  EXPECT_EQ(small.right - small.left, 30 * charWidth + GetSystemMetrics(SM_CXVSCROLL) + 2);
  EXPECT_EQ(small.bottom - small.top, 10 * charHeight + GetSystemMetrics(SM_CYHSCROLL) + 2 + GetButtonBarHeight());
  EXPECT_EQ(state()->visibleRows, 10);
  EXPECT_EQ(state()->visibleColumns, 30);
  auto hints = user().Cardinals(frame(), "WM_NORMAL_HINTS");
  ASSERT_GE(hints.size(), 7u);
  EXPECT_EQ(hints[5], small.right - small.left);  // min_width
  EXPECT_EQ(hints[6], small.bottom - small.top);  // min_height
  SetWindowPos(frame(), nullptr, 0, 0, before.right - before.left, before.bottom - before.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TEST_F(Console, TextIsPaintedAtItsCells) {
  ClearText();
  Output("AB\tC\n\nx\r\ny\rz\xe9\x80\n");
  Settle();
  EXPECT_TRUE(CellHasInk(0, 0));
  EXPECT_TRUE(CellHasInk(0, 1));
  EXPECT_FALSE(CellHasInk(0, 2));                 // the tab's spaces
  EXPECT_TRUE(CellHasInk(0, 8));                  // C at the tab stop
  EXPECT_FALSE(CellHasInk(1, 0));                 // the empty line
  EXPECT_TRUE(CellHasInk(2, 0));                  // x after CR LF: one line end
  EXPECT_TRUE(CellHasInk(3, 0));                  // y, then CR alone ends its line
  EXPECT_TRUE(CellHasInk(4, 0));                  // z
  EXPECT_NE(CellPixels(4, 1), CellPixels(3, 0));  // é drawn as itself
  EXPECT_TRUE(CellHasInk(4, 2));                  // €
  EXPECT_FALSE(CellHasInk(4, 3));
  EXPECT_EQ(state()->lines->lineCount, 5);
}

TEST_F(Console, ScrollLimitsOfTenRowsAndAHundredLines) {
  RECT before;
  GetWindowRect(frame(), &before);
  SetWindowPos(frame(), nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);  // the minimum: 10 rows
  ASSERT_EQ(state()->visibleRows, 10);
  ClearText();
  std::string text;
  for (int i = 1; i <= 100; ++i) text += std::to_string(i) + "\n";
  Output(text);
  HWND textWindow = state()->textWindow;
  SendMessageA(textWindow, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(state()->topLine, 92);
  EXPECT_EQ(GetScrollPos(textWindow, SB_VERT), 92);
  SendMessageA(textWindow, WM_VSCROLL, SB_TOP, 0);
  SendMessageA(textWindow, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(state()->topLine, 8);
  SendMessageA(textWindow, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 200), 0);
  EXPECT_EQ(state()->topLine, 92);
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  GetScrollInfo(textWindow, SB_VERT, &info);
  EXPECT_EQ(info.nMax, 101);
  EXPECT_EQ(info.nPage, 10u);
  SetWindowPos(frame(), nullptr, 0, 0, before.right - before.left, before.bottom - before.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TEST_F(Console, OutputKeepsTheEndInViewUnlessTheUserScrolledUp) {
  ClearText();
  auto endInView = [&] {
    int32_t line, column;
    GetEndLineColumn(state()->lines, &line, &column);
    return state()->topLine <= line && line <= state()->topLine + state()->visibleRows - 1;
  };
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\n";
  Output(text);
  EXPECT_TRUE(endInView());
  EXPECT_EQ(state()->topLine, 200 - (state()->visibleRows - 2));  // the greatest top line
  for (int i = 0; i < 5; ++i) {
    Output("one more\n");
    EXPECT_TRUE(endInView()) << i;
  }
  Output("a line without its end");
  EXPECT_TRUE(endInView());
  SendMessageA(state()->textWindow, WM_VSCROLL, SB_TOP, 0);
  Output(" and another\n");
  EXPECT_EQ(state()->topLine, 0);
  SendMessageA(state()->textWindow, WM_VSCROLL, SB_BOTTOM, 0);
  Output("back at the end\n");
  EXPECT_TRUE(endInView());
}

TEST_F(Console, TheWheelScrollsThreeLinesANotch) {
  ClearText();
  std::string text;
  for (int i = 1; i <= 100; ++i) text += std::to_string(i) + "\n";
  Output(text);
  SendMessageA(state()->textWindow, WM_VSCROLL, SB_TOP, 0);
  RECT place;
  GetWindowRect(state()->textWindow, &place);
  user().MoveTo(place.left + 40, place.top + 40);
  user().Button(5, true);
  user().Button(5, false);
  EXPECT_TRUE(window_test::PumpUntil([&] { return state()->topLine == 3; }, 3000)) << state()->topLine;
  user().Button(4, true);
  user().Button(4, false);
  EXPECT_TRUE(window_test::PumpUntil([&] { return state()->topLine == 0; }, 3000)) << state()->topLine;
}

// Losing the focus while paused with the caret shown used to leave caretShown set after the
// caret was gone, and the caret stayed invisible for the rest of the input.
TEST_F(Console, CaretShownStaysTrueToTheScreenAcrossAFocusChangeWhilePaused) {
  HWND text = state()->textWindow;
  state()->waitingForLine = 1;
  ShowStatus(StatusPaused);
  SendMessageA(text, WM_SETFOCUS, 0, 0);
  SendMessageA(frame(), WM_CON_SHOW_CARET, 0, 0);  // the line request's caret notice
  EXPECT_EQ(state()->caretShown, 1);
  SendMessageA(text, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(state()->caretShown, 0);
  SendMessageA(text, WM_SETFOCUS, 0, 0);
  ShowStatus(StatusWaitingForInput);
  EXPECT_EQ(state()->caretShown, 1);
  state()->waitingForLine = 0;
  ShowStatus(StatusRunning);
  SendMessageA(frame(), WM_CON_SHOW_CARET, 0, 0);
  EXPECT_EQ(state()->caretShown, 0);
}

// Output texts as the I/O bridge thread delivers them: a NUL byte does not cut a text short, and
// a CR that ends one text with the LF that starts the next is one line end.
TEST_F(Console, DeliveredOutputKeepsItsBytesAcrossTexts) {
  ClearText();
  DeliverOutputLine("one\r", 4);
  DeliverOutputLine("\ntwo\0 and more\n", 15);
  DeliverOutputLine("three\r", 6);
  DeliverOutputLine("four\n", 5);
  LineDatabase* lines = state()->lines;
  EXPECT_EQ(std::string(lines->text, lines->textLength), "one\ntwo and more\nthree\nfour\n");
}

TEST_F(Console, FontsFromPointSizesAndHeights) {
  HWND text = state()->textWindow;
  struct Case {
    int32_t size;
    LONG height;
  } cases[] = {{10, -13}, {0, 0}, {-5, -5}, {500, -667}};
  for (const Case& c : cases) {
    HFONT font = MakePointFont(text, nullptr, "Courier New", c.size, 0, 0);
    ASSERT_NE(font, nullptr) << c.size;
    LOGFONTA description{};
    GetObjectA(font, sizeof description, &description);
    EXPECT_EQ(description.lfHeight, c.height) << c.size;
    DeleteObject(font);
  }
}

// Whatever the console properties ask for, both text metrics stay at least 1, and a face that
// does not exist falls back to a fixed-pitch one.
TEST_F(Console, ConsoleFontsOfOddSizesAndFacesStillMeasure) {
  const ConsoleProperties saved = consoleSettings;
  HWND text = state()->textWindow;
  for (int32_t size : {0, -5, 500}) {
    consoleSettings.fontSize = size;
    SetupConsoleFont(text);
    EXPECT_GE(charHeight, 1) << size;
    EXPECT_GE(charWidth, 1) << size;
    if (size == 500) {
      EXPECT_GT(charHeight, 500);
    }
  }
  consoleSettings = saved;
  strcpy(consoleSettings.fontName, "No Such Face At All");
  SetupConsoleFont(text);
  HDC dc = GetDC(text);
  SelectObject(dc, consoleFont);
  SIZE narrow, wide;
  GetTextExtentPoint32A(dc, "iiii", 4, &narrow);
  GetTextExtentPoint32A(dc, "WWWW", 4, &wide);
  ReleaseDC(text, dc);
  EXPECT_EQ(narrow.cx, wide.cx);
  consoleSettings = saved;
  SetupConsoleFont(text);
}

// Only top-level windows hear of new system colours; the frame passes the news to its bar.
TEST_F(Console, TheBarTakesANewButtonFaceColour) {
  const COLORREF before = GetSysColor(COLOR_BTNFACE);
  const INT index = COLOR_BTNFACE;
  const COLORREF red = RGB(200, 30, 30);
  SetSysColors(1, &index, &red);
  HWND barWindow = state()->buttonBar;
  EXPECT_TRUE(window_test::PumpUntil([&] { return user().PixelAt(barWindow, 1, 2) == red; }, 3000))
      << std::hex << user().PixelAt(barWindow, 1, 2);
  SetSysColors(1, &index, &before);
  EXPECT_TRUE(window_test::PumpUntil([&] { return user().PixelAt(barWindow, 1, 2) == before; }, 3000));
}

// A box raised from the text window belongs to the frame and sits centred over it, one third
// down; "[ENVIRONMENT]"-free texts show as they are.
TEST_F(Console, CentredMessageBoxOverTheFrame) {
  RECT frameRect;
  GetWindowRect(frame(), &frameRect);
  RECT boxRect{};
  std::thread answer([&] {
    window_test::User user;
    Window box = 0;
    for (int i = 0; i < 500 && !box; ++i) {
      HWND found = FindWindowA(nullptr, "Empty File");
      if (found && IsWindowVisible(found))
        box = reinterpret_cast<uintptr_t>(found);
      else
        Sleep(10);
    }
    if (!box) return;
    Sleep(200);
    GetWindowRect(reinterpret_cast<HWND>(box), &boxRect);
    user.Tap(0xff0d);  // Return
  });
  int result = ShowCentredMessage(state()->textWindow, 0, IDS_EMPTY_FILE, IDS_NO_TEXT_TO_SAVE);
  answer.join();
  EXPECT_EQ(result, IDOK);
  const int boxWidth = boxRect.right - boxRect.left, boxHeight = boxRect.bottom - boxRect.top;
  ASSERT_GT(boxWidth, 0);
  EXPECT_EQ(boxRect.left,
            std::max<LONG>(0, std::min<LONG>(frameRect.left + ((frameRect.right - frameRect.left) - boxWidth) / 2,
                                             GetSystemMetrics(SM_CXSCREEN) - boxWidth)));
  EXPECT_EQ(boxRect.top, frameRect.top + ((frameRect.bottom - frameRect.top) - boxHeight) / 3);
}

}  // namespace
