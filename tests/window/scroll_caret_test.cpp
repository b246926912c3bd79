// Scroll bars (their parts turned into SB_ codes by the mouse, the thumb drag, repeat while
// held, bars disabled or hidden when not needed) and the caret (shown and hidden as counted,
// blinking, drawn by inverting).
#include "window_test_support.h"

namespace window_test {
namespace {

// The window's client area starts at (100, 100); the vertical bar is the strip x 284..299 of
// the window, the horizontal one the strip y 184..199.
constexpr int kLeft = 100, kTop = 100, kBar = 16;

class ScrollBars : public WindowTest {
 protected:
  HWND ScrolledWindow() {
    HWND window = CreateTopLevel("scroll", kLeft, kTop, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL,
                                 RecordingClass(CS_HREDRAW | CS_VREDRAW, 0, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 100, 10, 0, 0};
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
    WaitUntilShown(window);
    recorder().Clear();
    return window;
  }

  // The SB_ codes of the scroll messages so far, as (code, position) pairs.
  std::vector<std::pair<WORD, WORD>> Codes(HWND window, UINT message = WM_VSCROLL) {
    std::vector<std::pair<WORD, WORD>> codes;
    for (auto& recorded : recorder().Find(window, message)) codes.emplace_back(LOWORD(recorded.wParam), HIWORD(recorded.wParam));
    return codes;
  }

  void ClickAndWait(HWND window, int x, int y, UINT message = WM_VSCROLL) {
    recorder().Clear();
    user().ClickAt(kLeft + x, kTop + y);
    ASSERT_TRUE(PumpUntil([&] {
      auto codes = Codes(window, message);
      return !codes.empty() && codes.back().first == SB_ENDSCROLL;
    }));
  }
};

using Pair = std::pair<WORD, WORD>;

TEST_F(ScrollBars, EachPartOfABarSendsItsCode) {
  HWND window = ScrolledWindow();
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 300 - kBar);
  EXPECT_EQ(client.bottom, 200 - kBar);

  ClickAndWait(window, 292, 8);
  EXPECT_EQ(Codes(window), (std::vector<Pair>{{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}}));
  ClickAndWait(window, 292, 176);
  EXPECT_EQ(Codes(window), (std::vector<Pair>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  ClickAndWait(window, 292, 120);
  EXPECT_EQ(Codes(window), (std::vector<Pair>{{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  EXPECT_EQ(SetScrollPos(window, SB_VERT, 50, TRUE), 0);
  ClickAndWait(window, 292, 30);
  EXPECT_EQ(Codes(window), (std::vector<Pair>{{SB_PAGEUP, 0}, {SB_ENDSCROLL, 0}}));
  ClickAndWait(window, 8, 192, WM_HSCROLL);
  EXPECT_EQ(Codes(window, WM_HSCROLL), (std::vector<Pair>{{SB_LINELEFT, 0}, {SB_ENDSCROLL, 0}}));
  // The corner between the bars is no part of either.
  recorder().Clear();
  user().ClickAt(kLeft + 292, kTop + 192);
  PumpFor(100);
  EXPECT_TRUE(Codes(window).empty());
  EXPECT_TRUE(recorder().Find(window, WM_LBUTTONDOWN).empty());
}

TEST_F(ScrollBars, TheThumbTracksThenSetsItsPosition) {
  HWND window = ScrolledWindow();
  SetScrollPos(window, SB_VERT, 50, TRUE);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(window, SB_VERT, &info));
  EXPECT_EQ(info.nPos, 50);
  EXPECT_EQ(info.nPage, 10u);
  // Track 16..167 (152 pixels), thumb 15 pixels at 16 + 137 * 50 / 91 = 91.
  user().MoveTo(kLeft + 292, kTop + 98);
  user().Button(1, true);
  user().MoveTo(kLeft + 292, kTop + 110);
  user().MoveTo(kLeft + 292, kTop + 130);
  user().Button(1, false);
  ASSERT_TRUE(PumpUntil([&] {
    auto codes = Codes(window);
    return !codes.empty() && codes.back().first == SB_ENDSCROLL;
  }));
  auto codes = Codes(window);
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes[0].first, SB_THUMBTRACK);
  EXPECT_GT(codes[0].second, 50);
  Pair last = codes[codes.size() - 2];
  EXPECT_EQ(last.first, SB_THUMBPOSITION);
  EXPECT_EQ(last.second, codes[codes.size() - 3].second);
  EXPECT_NEAR(last.second, 50 + 32 * 91 / 137, 1);
}

TEST_F(ScrollBars, AHeldArrowRepeats) {
  HWND window = ScrolledWindow();
  user().MoveTo(kLeft + 292, kTop + 176);
  user().Button(1, true);
  PumpFor(700);
  user().Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return !Codes(window).empty() && Codes(window).back().first == SB_ENDSCROLL; }));
  auto codes = Codes(window);
  EXPECT_GE(std::count(codes.begin(), codes.end(), Pair{SB_LINEDOWN, 0}), 4);
}

TEST_F(ScrollBars, ABarThatIsNotNeededIsDisabledOrHidden) {
  HWND window = ScrolledWindow();
  SCROLLINFO small{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 5, 10, 3, 0};
  EXPECT_EQ(SetScrollInfo(window, SB_VERT, &small, TRUE), 0);  // the position is clamped
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 300 - kBar);  // still there, disabled
  user().ClickAt(kLeft + 292, kTop + 176);
  PumpFor(150);
  EXPECT_TRUE(Codes(window).empty());
  // The thumb is gone from a disabled bar: the track shows its own colour all along.
  EXPECT_EQ(user().PixelAt(window, 292, 60), GetSysColor(COLOR_SCROLLBAR));

  recorder().Clear();
  small.fMask = SIF_RANGE | SIF_PAGE;
  SetScrollInfo(window, SB_VERT, &small, TRUE);
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_FALSE(GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL);
  auto sizes = recorder().Find(window, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(LOWORD(sizes.back().lParam), 300);
}

class Caret : public WindowTest {};

TEST_F(Caret, ShowingAndHidingAreCountedAndTheCaretInverts) {
  HWND window = CreateTopLevel("caret", 100, 100, 200, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RecordingClass(CS_HREDRAW | CS_VREDRAW, 0, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  WaitUntilShown(window);
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  ASSERT_TRUE(CreateCaret(window, nullptr, 2, 16));
  ASSERT_TRUE(SetCaretPos(20, 20));
  EXPECT_EQ(user().PixelAt(window, 21, 25), white);  // created hidden
  ASSERT_TRUE(ShowCaret(window));
  EXPECT_EQ(user().PixelAt(window, 21, 25), black);
  EXPECT_EQ(user().PixelAt(window, 22, 25), white);
  HideCaret(window);
  HideCaret(window);
  EXPECT_EQ(user().PixelAt(window, 21, 25), white);
  ShowCaret(window);
  EXPECT_EQ(user().PixelAt(window, 21, 25), white);  // hidden twice, shown once
  ShowCaret(window);
  EXPECT_EQ(user().PixelAt(window, 21, 25), black);
  EXPECT_FALSE(ShowCaret(window));  // not hidden any more
  POINT position;
  GetCaretPos(&position);
  EXPECT_EQ(position.x, 20);

  // It blinks while shown.
  bool sawOff = false;
  PumpUntil([&] { return (sawOff = user().PixelAt(window, 21, 25) == white); }, 2000);
  EXPECT_TRUE(sawOff);
  EXPECT_TRUE(PumpUntil([&] { return user().PixelAt(window, 21, 25) == black; }, 2000));
  SetCaretPos(40, 20);
  EXPECT_EQ(user().PixelAt(window, 21, 25), white);
  EXPECT_EQ(user().PixelAt(window, 41, 25), black);
  HWND other = CreateTopLevel("other", 400, 100, 100, 100, WS_OVERLAPPEDWINDOW);
  EXPECT_FALSE(HideCaret(other));
  EXPECT_TRUE(DestroyCaret());
  EXPECT_EQ(user().PixelAt(window, 41, 25), white);
  EXPECT_FALSE(DestroyCaret());
}

}  // namespace
}  // namespace window_test
