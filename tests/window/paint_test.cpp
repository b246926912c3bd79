// Painting: update regions and the class brush, device contexts, fills, frames, edges, lines,
// text in code page 1252 with opaque and clipped backgrounds, fonts and their metrics; read
// back from the screen.
#include "window_test_support.h"

#include <cstdio>

namespace window_test {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class Paint : public WindowTest {
 protected:
  HWND WhiteWindow() {
    HWND window = CreateTopLevel("paint", 100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 RecordingClass(CS_HREDRAW | CS_VREDRAW, 0, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    WaitUntilShown(window);
    return window;
  }

  // Draws with a DC of the window and reads nothing until the server has drawn.
  template <typename Drawing>
  void Draw(HWND window, Drawing drawing) {
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    drawing(dc);
    ReleaseDC(window, dc);
  }

  HFONT FixedFont(LONG height = -16) {
    LOGFONTA description{};
    description.lfHeight = height;
    strcpy(description.lfFaceName, "Courier New");
    return CreateFontIndirectA(&description);
  }
};

TEST_F(Paint, ThePaintErasesWithTheClassBrushAndDrawsOnlyTheUpdateRegion) {
  HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
  HWND window = CreateTopLevel("paint", 100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RecordingClass(CS_HREDRAW | CS_VREDRAW, 0, green));
  WaitUntilShown(window);
  EXPECT_EQ(user().PixelAt(window, 150, 100), RGB(0, 128, 0));

  RECT painted{};
  BOOL erase = TRUE;
  recorder().answer = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_PAINT) return std::nullopt;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    painted = paint.rcPaint;
    erase = paint.fErase;
    RECT all{0, 0, 300, 200};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    EndPaint(hwnd, &paint);
    return 0;
  };
  RECT line{0, 0, 50, 20};
  InvalidateRect(window, &line, FALSE);
  ASSERT_TRUE(PumpUntil([&] { return painted.right == 50; }));
  EXPECT_EQ(painted.bottom, 20);
  EXPECT_FALSE(erase);
  EXPECT_EQ(user().PixelAt(window, 10, 10), RGB(255, 0, 0));
  EXPECT_EQ(user().PixelAt(window, 150, 100), RGB(0, 128, 0));  // outside the update region

  // A new class background shows at the next erase.
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
  EXPECT_EQ(reinterpret_cast<HBRUSH>(SetClassLongPtrA(window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(blue))), green);
  recorder().answer = nullptr;
  InvalidateRect(window, nullptr, TRUE);
  ASSERT_TRUE(PumpUntil([&] { return user().PixelAt(window, 150, 100) == RGB(0, 0, 200); }));
  EXPECT_TRUE(UpdateWindow(window));
}

TEST_F(Paint, FillsFramesEdgesAndLinesLandOnTheirPixels) {
  HWND window = WhiteWindow();
  Draw(window, [](HDC dc) {
    RECT filled{10, 10, 20, 20};
    FillRect(dc, &filled, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT framed{30, 10, 40, 20};
    FrameRect(dc, &framed, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT edge{50, 10, 80, 30};
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    MoveToEx(dc, 10, 50, nullptr);
    LineTo(dc, 30, 50);
    RECT system{100, 10, 110, 20};
    FillRect(dc, &system, reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1)));
  });
  EXPECT_EQ(user().PixelAt(window, 19, 19), kBlack);
  EXPECT_EQ(user().PixelAt(window, 20, 20), kWhite);
  EXPECT_EQ(user().PixelAt(window, 30, 15), kBlack);
  EXPECT_EQ(user().PixelAt(window, 39, 19), kBlack);
  EXPECT_EQ(user().PixelAt(window, 35, 15), kWhite);
  EXPECT_EQ(user().PixelAt(window, 50, 10), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(user().PixelAt(window, 51, 11), GetSysColor(COLOR_3DHIGHLIGHT));
  EXPECT_EQ(user().PixelAt(window, 79, 29), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(user().PixelAt(window, 78, 28), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(user().PixelAt(window, 79, 10), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(user().PixelAt(window, 29, 50), kBlack);
  EXPECT_EQ(user().PixelAt(window, 30, 50), kWhite);  // a line stops before its end point
  EXPECT_EQ(user().PixelAt(window, 105, 15), GetSysColor(COLOR_BTNFACE));
}

TEST_F(Paint, FrameRgnOutlinesAUnionOfRectangles) {
  HWND window = WhiteWindow();
  HRGN upper = CreateRectRgn(20, 20, 80, 30);
  HRGN lower = CreateRectRgn(10, 30, 60, 40);
  EXPECT_EQ(CombineRgn(upper, upper, lower, RGN_OR), COMPLEXREGION);
  Draw(window, [&](HDC dc) { FrameRgn(dc, upper, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1); });
  struct Expectation {
    int x, y;
    COLORREF colour;
  };
  const Expectation expected[] = {
      {20, 20, kBlack}, {50, 20, kBlack}, {79, 25, kBlack}, {70, 29, kBlack}, {15, 30, kBlack},
      {10, 35, kBlack}, {59, 35, kBlack}, {30, 39, kBlack}, {50, 25, kWhite}, {40, 29, kWhite},
      {40, 30, kWhite}, {81, 25, kWhite}, {70, 31, kWhite},
  };
  for (const auto& point : expected)
    EXPECT_EQ(user().PixelAt(window, point.x, point.y), point.colour) << point.x << "," << point.y;
  RECT box;
  EXPECT_EQ(GetRgnBox(upper, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.right, 80);
  DeleteObject(upper);
  DeleteObject(lower);
}

TEST_F(Paint, TextIsDrawnOnAGridWithItsBackground) {
  HWND window = WhiteWindow();
  HFONT font = FixedFont();
  TEXTMETRICA metrics{};
  SIZE wide{}, narrow{};
  Draw(window, [&](HDC dc) {
    SelectObject(dc, font);
    GetTextMetricsA(dc, &metrics);
    GetTextExtentPoint32A(dc, "W", 1, &wide);
    GetTextExtentPoint32A(dc, "i", 1, &narrow);
  });
  // An unknown face asking for a fixed-pitch look gets a fixed-pitch face.
  EXPECT_EQ(wide.cx, narrow.cx);
  EXPECT_EQ(metrics.tmAveCharWidth, wide.cx);
  EXPECT_FALSE(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH);
  EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 16);
  const int cell = metrics.tmAveCharWidth, height = metrics.tmHeight;
  const COLORREF selection = RGB(0, 0, 132);
  Draw(window, [&](HDC dc) {
    SelectObject(dc, font);
    SetTextColor(dc, kWhite);
    SetBkColor(dc, selection);
    RECT box{10, 10, 10 + 3 * cell, 10 + height};
    ExtTextOutA(dc, 10, 10, ETO_OPAQUE | ETO_CLIPPED, &box, "a\x80\xe9", 3, nullptr);
    // Clipped to one cell: the rest of the text leaves no mark.
    RECT clip{10, 40, 10 + cell, 40 + height};
    ExtTextOutA(dc, 10, 40, ETO_OPAQUE | ETO_CLIPPED, &clip, "MMMM", 4, nullptr);
  });
  EXPECT_EQ(user().PixelAt(window, 10, 10), selection);
  EXPECT_EQ(user().PixelAt(window, 10 + 3 * cell - 1, 10 + height - 1), selection);
  EXPECT_EQ(user().PixelAt(window, 10 + 3 * cell, 12), kWhite);
  for (int y = 40; y < 40 + height; ++y)
    EXPECT_EQ(user().PixelAt(window, 10 + cell + 2, y), kWhite) << y;

  // Each byte is drawn as its own character: the three cells differ from each other and are
  // not empty.
  auto cellPattern = [&](int index) {
    std::string pattern;
    int light = 0;
    for (int y = 10; y < 10 + height; ++y)
      for (int x = 10 + index * cell; x < 10 + (index + 1) * cell; ++x) {
        bool ink = user().PixelAt(window, x, y) != selection;
        light += ink;
        pattern += ink ? '#' : '.';
      }
    EXPECT_GT(light, 3) << "cell " << index;
    return pattern;
  };
  std::string a = cellPattern(0), euro = cellPattern(1), eAcute = cellPattern(2);
  EXPECT_NE(a, euro);
  EXPECT_NE(euro, eAcute);
  EXPECT_NE(a, eAcute);
  DeleteObject(font);
}

// Lines far longer than a window are measured and drawn like short ones: the width is the sum of
// the characters' widths beyond what one server request can carry, and the call returns with the
// text drawn and the connection still working.
TEST_F(Paint, TextOfAnyLengthIsMeasuredAndDrawn) {
  HWND window = WhiteWindow();
  HFONT font = FixedFont();
  const COLORREF selection = RGB(0, 0, 132);
  for (size_t length : {1000u, 3700u, 40000u, 300000u}) {
    SCOPED_TRACE(length);
    std::string text(length, 'M');
    SIZE one{}, all{};
    BOOL drawn = FALSE;
    Draw(window, [&](HDC dc) {
      SelectObject(dc, font);
      GetTextExtentPoint32A(dc, "M", 1, &one);
      GetTextExtentPoint32A(dc, text.data(), static_cast<int>(length), &all);
      SetTextColor(dc, kBlack);
      SetBkColor(dc, selection);
      drawn = TextOutA(dc, 10, 10, text.data(), static_cast<int>(length));
    });
    EXPECT_EQ(all.cx, static_cast<LONG>(length) * one.cx);
    EXPECT_TRUE(drawn);
    int ink = 0, background = 0;
    for (int x = 10; x < 10 + 3 * one.cx; ++x) {
      COLORREF pixel = user().PixelAt(window, x, 10 + one.cy / 2);
      ink += pixel != selection && pixel != kWhite;
      background += pixel == selection;
    }
    EXPECT_GT(ink, 0);
    EXPECT_GT(background, 0);
    EXPECT_EQ(user().PixelAt(window, 290, 10), selection);  // the line runs on to the window's edge
    Draw(window, [&](HDC dc) {
      RECT white{0, 0, 300, 200};
      FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    });
  }
  DeleteObject(font);
}

TEST_F(Paint, FontsFollowTheirDescription) {
  HWND window = WhiteWindow();
  Draw(window, [&](HDC dc) {
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    LOGFONTA description{};
    description.lfHeight = -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
    EXPECT_EQ(description.lfHeight, -13);
    description.lfWeight = FW_BOLD;
    description.lfItalic = TRUE;
    strcpy(description.lfFaceName, "MS Shell Dlg");
    HFONT font = CreateFontIndirectA(&description);
    SelectObject(dc, font);
    TEXTMETRICA metrics{};
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 13);
    EXPECT_EQ(metrics.tmWeight, FW_BOLD);
    EXPECT_TRUE(metrics.tmItalic);
    EXPECT_TRUE(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH);  // the sans-serif face has variable pitch
    LOGFONTA back{};
    EXPECT_EQ(GetObjectA(font, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_STREQ(back.lfFaceName, "MS Shell Dlg");
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);

    // A positive height is the whole cell.
    HFONT cellFont = FixedFont(20);
    SelectObject(dc, cellFont);
    GetTextMetricsA(dc, &metrics);
    EXPECT_NEAR(metrics.tmHeight, 20, 1);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(cellFont);
    EXPECT_EQ(GetNearestColor(dc, RGB(0, 0, 132)), RGB(0, 0, 132));
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
  });
  EXPECT_EQ(MulDiv(7, 3, 2), 11);
  EXPECT_EQ(MulDiv(-7, 3, 2), -11);
  EXPECT_EQ(MulDiv(5, 1, 0), -1);
  EXPECT_EQ(MulDiv(0x40000000, 8, 2), -1);
}

// The family fontconfig itself names for a pattern, as `fc-match` prints it.
std::string FcMatchFamily(const std::string& pattern) {
  FILE* pipe = popen(("fc-match -f '%{family[0]}' '" + pattern + "'").c_str(), "r");
  char family[256] = {};
  size_t got = pipe ? fread(family, 1, sizeof family - 1, pipe) : 0;
  if (pipe) pclose(pipe);
  return std::string(family, got);
}

TEST_F(Paint, AFaceIsTheOneFontconfigNamesForIt) {
  const std::string courierAnswer = FcMatchFamily("Courier New");
  const std::string monospaceAnswer = FcMatchFamily("monospace");
  ASSERT_FALSE(courierAnswer.empty());
  // The test tells the two apart only when fontconfig answers the two differently.
  ASSERT_NE(courierAnswer, monospaceAnswer) << "install a metric-compatible family for Courier New";
  HWND window = WhiteWindow();
  auto drawn = [&](const std::string& face, BYTE pitch, TEXTMETRICA* metrics) {
    LOGFONTA description{};
    description.lfHeight = -15;
    description.lfPitchAndFamily = pitch;
    strncpy(description.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectA(&description);
    RECT box{0, 0, 300, 40};
    Draw(window, [&](HDC dc) {
      SelectObject(dc, font);
      GetTextMetricsA(dc, metrics);
      ExtTextOutA(dc, 4, 4, ETO_OPAQUE, &box, "Hamburg 0Oil1", 13, nullptr);
      SelectObject(dc, GetStockObject(SYSTEM_FONT));
    });
    std::string ink;
    for (int y = 4; y < 4 + metrics->tmHeight; ++y)
      for (int x = 4; x < 4 + 13 * metrics->tmAveCharWidth; ++x) ink += user().PixelAt(window, x, y) == kWhite ? '.' : '#';
    DeleteObject(font);
    return ink;
  };
  TEXTMETRICA asked{}, named{}, generic{};
  const std::string courier = drawn("Courier New", 0, &asked);
  EXPECT_EQ(courier, drawn(courierAnswer, 0, &named)) << courierAnswer;
  EXPECT_EQ(asked.tmHeight, named.tmHeight);
  EXPECT_EQ(asked.tmAveCharWidth, named.tmAveCharWidth);
  EXPECT_NE(courier, drawn("", FIXED_PITCH | FF_MODERN, &generic)) << monospaceAnswer;
  EXPECT_FALSE(asked.tmPitchAndFamily & TMPF_FIXED_PITCH);
}

TEST_F(Paint, AClassOwnDcKeepsItsAttributes) {
  HWND window = CreateTopLevel("own", 100, 100, 200, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RecordingClass(CS_OWNDC, 0, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  HDC first = GetDC(window);
  SetTextColor(first, RGB(1, 2, 3));
  ReleaseDC(window, first);
  HDC second = GetDC(window);
  EXPECT_EQ(second, first);
  EXPECT_EQ(GetTextColor(second), RGB(1, 2, 3));
  ReleaseDC(window, second);
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects stay
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
}

}  // namespace
}  // namespace window_test
