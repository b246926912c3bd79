// Mouse input: buttons with their MK_ flags and signed client coordinates, capture, the
// wheel, the cursor position and double clicks.
#include "window_test_support.h"

#include <X11/keysym.h>

namespace window_test {
namespace {

class Input : public WindowTest {
 protected:
  // A window whose client area starts at (100, 100) on the screen.
  HWND ShownWindow(const char* className = nullptr) {
    HWND window = CreateTopLevel("input", 100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE, className);
    WaitUntilShown(window);
    PumpUntil([&] { return GetFocus() == window; });
    recorder().Clear();
    return window;
  }
};

TEST_F(Input, ButtonsCarryTheirFlagsAndClientCoordinates) {
  HWND window = ShownWindow();
  user().MoveTo(150, 130);
  ASSERT_TRUE(PumpUntil([&] { return !recorder().Find(window, WM_MOUSEMOVE).empty(); }));
  EXPECT_EQ(recorder().Find(window, WM_MOUSEMOVE).back().lParam, MAKELPARAM(50, 30));
  user().Key(XK_Shift_L, true);
  user().Button(1, true);
  user().Button(1, false);
  user().Key(XK_Shift_L, false);
  user().Button(3, true);
  user().Button(3, false);
  ASSERT_TRUE(PumpUntil([&] { return !recorder().Find(window, WM_RBUTTONUP).empty(); }));
  auto down = recorder().Find(window, WM_LBUTTONDOWN);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].wParam, static_cast<WPARAM>(MK_LBUTTON | MK_SHIFT));
  EXPECT_EQ(down[0].lParam, MAKELPARAM(50, 30));
  EXPECT_EQ(recorder().Find(window, WM_LBUTTONUP)[0].wParam, static_cast<WPARAM>(MK_SHIFT));
  EXPECT_EQ(recorder().Find(window, WM_RBUTTONDOWN)[0].wParam, static_cast<WPARAM>(MK_RBUTTON));
  EXPECT_EQ(recorder().Find(window, WM_RBUTTONUP)[0].wParam, 0u);
}

TEST_F(Input, TheCaptureWindowGetsMovesAndTheReleaseOutside) {
  HWND window = ShownWindow();
  recorder().answer = [](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_LBUTTONDOWN) SetCapture(hwnd);
    if (message == WM_LBUTTONUP) ReleaseCapture();
    return std::nullopt;
  };
  user().MoveTo(150, 130);
  user().Button(1, true);
  ASSERT_TRUE(PumpUntil([&] { return GetCapture() == window; }));
  user().MoveTo(50, 60);
  ASSERT_TRUE(PumpUntil([&] {
    auto moves = recorder().Find(window, WM_MOUSEMOVE);
    return !moves.empty() && moves.back().lParam == MAKELPARAM(-50, -40);
  }));
  EXPECT_EQ(GET_X_LPARAM(recorder().Find(window, WM_MOUSEMOVE).back().lParam), -50);
  EXPECT_TRUE(recorder().Find(window, WM_MOUSEMOVE).back().wParam & MK_LBUTTON);
  user().Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return !recorder().Find(window, WM_LBUTTONUP).empty(); }));
  EXPECT_EQ(recorder().Find(window, WM_LBUTTONUP)[0].lParam, MAKELPARAM(-50, -40));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(recorder().Find(window, WM_CAPTURECHANGED).size(), 1u);
  // Without the capture, the pointer outside reaches no window.
  recorder().Clear();
  user().Sync();  // the server has let the pointer go
  user().MoveTo(40, 50);
  PumpFor(100);
  EXPECT_TRUE(recorder().Find(window, WM_MOUSEMOVE).empty());
}

TEST_F(Input, TheWheelGoesToTheFocusWindowInNotches) {
  HWND window = ShownWindow();
  HWND child = CreateWindowExA(0, RecordingClass(), "", WS_CHILD | WS_VISIBLE, 200, 0, 100, 50, window, nullptr,
                               nullptr, nullptr);
  SetFocus(child);
  user().MoveTo(120, 180);  // over the parent, not the child
  user().Button(4, true);
  user().Button(4, false);
  user().Button(5, true);
  user().Button(5, false);
  ASSERT_TRUE(PumpUntil([&] { return recorder().Find(child, WM_MOUSEWHEEL).size() == 2; }));
  auto wheel = recorder().Find(child, WM_MOUSEWHEEL);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), WHEEL_DELTA);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[1].wParam), -WHEEL_DELTA);
  EXPECT_EQ(wheel[0].lParam, MAKELPARAM(120, 180));  // screen coordinates
  // A child that does not use it hands it on to its parent.
  EXPECT_EQ(recorder().Find(window, WM_MOUSEWHEEL).size(), 2u);
}

TEST_F(Input, TheCursorPositionAndClientCoordinatesAgree) {
  HWND window = ShownWindow();
  user().MoveTo(123, 145);
  POINT point;
  ASSERT_TRUE(GetCursorPos(&point));
  EXPECT_EQ(point.x, 123);
  EXPECT_EQ(point.y, 145);
  ScreenToClient(window, &point);
  EXPECT_EQ(point.x, 23);
  EXPECT_EQ(point.y, 45);
  EXPECT_EQ(GetDoubleClickTime(), 500u);
  EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
}

TEST_F(Input, DoubleClicksNeedTheClassStyle) {
  for (UINT style : {0u, static_cast<UINT>(CS_DBLCLKS)}) {
    HWND window = ShownWindow(RecordingClass(style));
    user().ClickAt(150, 150);
    user().ClickAt(150, 150);
    ASSERT_TRUE(PumpUntil([&] { return recorder().Find(window, WM_LBUTTONUP).size() == 2; }));
    auto kinds = recorder().Of(window, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    if (style) EXPECT_EQ(kinds, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
    else EXPECT_EQ(kinds, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
    DestroyWindow(window);
    PumpFor(600);  // past the double-click time
  }
}

}  // namespace
}  // namespace window_test
