// Window classes and windows: creation and destruction in the documented order, geometry,
// window words, titles as X properties, placement, the close box, activation and focus on a
// server without a window manager, and the system's metrics and parameters.
#include "window_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace window_test {
namespace {

Window Xid(HWND window) { return static_cast<Window>(reinterpret_cast<uintptr_t>(window)); }

std::vector<UINT> Messages(std::initializer_list<UINT> messages) { return std::vector<UINT>(messages); }

class Windows : public WindowTest {};

TEST_F(Windows, CreationSendsTheDocumentedMessagesInOrder) {
  int parameter = 42;
  void* seenParameter = nullptr;
  recorder().answer = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_CREATE) seenParameter = reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams;
    return std::nullopt;
  };
  HWND window = CreateWindowExA(0, RecordingClass(), "created", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                                nullptr, nullptr, nullptr, &parameter);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(seenParameter, &parameter);
  EXPECT_EQ(recorder().Of(window, {WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                                   WM_ACTIVATE, WM_SETFOCUS}),
            Messages({WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE,
                      WM_SETFOCUS}));
  auto sizes = recorder().Find(window, WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].lParam, MAKELPARAM(300, 200));
  char title[64];
  EXPECT_EQ(GetWindowTextA(window, title, sizeof title), 7);
  EXPECT_STREQ(title, "created");
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(recorder().Of(window, {WM_DESTROY, WM_NCDESTROY}), Messages({WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(Windows, CreateAnsweredWithMinusOneFailsTheCreation) {
  recorder().answer = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_CREATE) return -1;
    return std::nullopt;
  };
  HWND window = CreateWindowExA(0, RecordingClass(), "refused", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                                nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(window, nullptr);
  auto all = recorder().All();
  ASSERT_FALSE(all.empty());
  HWND attempted = all.front().window;
  EXPECT_FALSE(IsWindow(attempted));
  EXPECT_EQ(recorder().Of(attempted, {WM_CREATE, WM_SHOWWINDOW, WM_DESTROY, WM_NCDESTROY}),
            Messages({WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(Windows, ChildWindowsLiveInTheirParentsClientCoordinates) {
  HWND parent = CreateTopLevel("parent", 100, 100, 300, 200);
  HWND child = CreateWindowExA(0, RecordingClass(), "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 10, 20, 100,
                               80, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), parent);
  EXPECT_EQ(GetParent(parent), nullptr);
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_EQ(GetDlgItem(parent, 7), child);
  EXPECT_TRUE(IsChild(parent, child));
  RECT client, outer;
  GetClientRect(child, &client);
  EXPECT_EQ(client.right, 100 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(client.bottom, 80 - GetSystemMetrics(SM_CYHSCROLL));
  GetWindowRect(child, &outer);
  EXPECT_EQ(outer.left, 110);
  EXPECT_EQ(outer.top, 120);
  EXPECT_EQ(outer.right, 210);
  POINT point{5, 6};
  ClientToScreen(child, &point);
  EXPECT_EQ(point.x, 115);
  EXPECT_EQ(point.y, 126);
  ScreenToClient(child, &point);
  EXPECT_EQ(point.x, 5);

  user().Sync();
  Window root, xParent, *children = nullptr;
  unsigned count = 0;
  XQueryTree(user().display(), Xid(child), &root, &xParent, &children, &count);
  if (children) XFree(children);
  EXPECT_EQ(xParent, Xid(parent));
  int x, y;
  unsigned width, height, border, depth;
  XGetGeometry(user().display(), Xid(child), &root, &x, &y, &width, &height, &border, &depth);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(width, 100u);

  char name[64];
  EXPECT_EQ(GetClassNameA(child, name, sizeof name), static_cast<int>(strlen(RecordingClass())));
  EXPECT_STREQ(name, RecordingClass());
  EXPECT_EQ(FindWindowA(RecordingClass(), "parent"), parent);
  EXPECT_EQ(FindWindowA(nullptr, "no such title"), nullptr);
}

TEST_F(Windows, WindowWordsAreThirtyTwoBitsAndThePointerWordNeedsPointerSize) {
  HWND small = CreateTopLevel("words", 0, 0, 100, 100, WS_OVERLAPPEDWINDOW, RecordingClass(CS_OWNDC, 12));
  EXPECT_EQ(SetWindowLongA(small, 0, 108), 0);
  EXPECT_EQ(GetLastError(), 0u);
  SetWindowLongA(small, 4, 1);
  SetWindowLongA(small, 8, -5);
  EXPECT_EQ(GetWindowLongA(small, 0), 108);
  EXPECT_EQ(GetWindowLongA(small, 4), 1);
  EXPECT_EQ(GetWindowLongA(small, 8), -5);
  EXPECT_EQ(SetWindowLongA(small, 0, 109), 108);
  EXPECT_EQ(GetWindowLongPtrA(small, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  EXPECT_EQ(GetWindowLongA(small, 12), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

  HWND large = CreateTopLevel("words", 0, 0, 100, 100, WS_OVERLAPPEDWINDOW, RecordingClass(CS_OWNDC, 8 + sizeof(void*)));
  int record = 0;
  SetWindowLongPtrA(large, 8, reinterpret_cast<LONG_PTR>(&record));
  EXPECT_EQ(GetWindowLongPtrA(large, 8), reinterpret_cast<LONG_PTR>(&record));
  EXPECT_EQ(GetWindowLongPtrA(large, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&Recorder::Procedure));
  EXPECT_EQ(GetWindowLongA(large, GWLP_WNDPROC), 0);
  SetWindowLongPtrA(large, GWLP_USERDATA, 77);
  EXPECT_EQ(GetWindowLongPtrA(large, GWLP_USERDATA), 77);
  EXPECT_TRUE(GetWindowLongA(large, GWL_STYLE) & WS_CAPTION);
}

TEST_F(Windows, TitlesGoToTheNameProperties) {
  HWND window = CreateTopLevel("first");
  std::string type;
  SetWindowTextA(window, "Caf\xe9");
  EXPECT_EQ(user().Property(window, "WM_NAME", &type), "Caf\xe9");
  EXPECT_EQ(type, "STRING");
  EXPECT_EQ(user().Property(window, "_NET_WM_NAME", &type), "Caf\xc3\xa9");
  EXPECT_EQ(type, "UTF8_STRING");
  // The euro sign is not Latin-1: WM_NAME then carries UTF-8 as well.
  SetWindowTextA(window, "Price \x80 5");
  EXPECT_EQ(user().Property(window, "WM_NAME", &type), "Price \xe2\x82\xac 5");
  EXPECT_EQ(type, "UTF8_STRING");
  EXPECT_EQ(user().Property(window, "_NET_WM_NAME"), "Price \xe2\x82\xac 5");
  char title[32];
  EXPECT_EQ(GetWindowTextA(window, title, sizeof title), 9);
  EXPECT_STREQ(title, "Price \x80 5");
  EXPECT_EQ(GetWindowTextLengthA(window), 9);
  EXPECT_EQ(GetWindowTextA(window, title, 4), 3);
  EXPECT_STREQ(title, "Pri");
}

TEST_F(Windows, SetWindowPosSendsPositionMessagesAndMovesTheXWindow) {
  HWND window = CreateTopLevel("moved");
  recorder().Clear();
  ASSERT_TRUE(SetWindowPos(window, nullptr, 50, 60, 400, 300, SWP_NOZORDER));
  EXPECT_EQ(recorder().Of(window, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
            Messages({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
  EXPECT_EQ(recorder().Find(window, WM_SIZE).back().lParam, MAKELPARAM(400, 300));
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 50);
  EXPECT_EQ(rect.bottom, 360);
  user().Sync();
  Window root;
  int x, y;
  unsigned width, height, border, depth;
  XGetGeometry(user().display(), Xid(window), &root, &x, &y, &width, &height, &border, &depth);
  EXPECT_EQ(width, 400u);
  EXPECT_EQ(height, 300u);
  EXPECT_EQ(x, 50);

  // Nothing changes: no messages about a change.
  recorder().Clear();
  SetWindowPos(window, nullptr, 50, 60, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(recorder().Find(window, WM_SIZE).empty());
}

TEST_F(Windows, DeferredPositioningMovesEveryWindow) {
  HWND parent = CreateTopLevel("parent");
  HWND first = CreateWindowExA(0, RecordingClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
  HWND second = CreateWindowExA(0, RecordingClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
  HDWP positions = BeginDeferWindowPos(5);
  ASSERT_NE(positions, nullptr);
  positions = DeferWindowPos(positions, first, nullptr, 0, 0, 300, 30, SWP_NOZORDER);
  positions = DeferWindowPos(positions, second, nullptr, 0, 30, 300, 170, SWP_NOZORDER);
  ASSERT_NE(positions, nullptr);
  EXPECT_TRUE(EndDeferWindowPos(positions));
  RECT rect;
  GetClientRect(second, &rect);
  EXPECT_EQ(rect.bottom, 170);
  EXPECT_EQ(recorder().Find(first, WM_SIZE).back().lParam, MAKELPARAM(300, 30));
  EXPECT_FALSE(EndDeferWindowPos(positions));  // already used
  // A zero-sized child stays unmapped; once it has a size it shows.
  XWindowAttributes attributes;
  user().Sync();
  XGetWindowAttributes(user().display(), Xid(first), &attributes);
  EXPECT_EQ(attributes.map_state, IsViewable);
}

TEST_F(Windows, TheMinimumTrackingSizeHoldsAndReachesTheWindowManager) {
  recorder().answer = [](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_GETMINMAXINFO) return std::nullopt;
    reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{250, 150};
    return 0;
  };
  HWND window = CreateTopLevel("minimum");
  SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.right - rect.left, 250);
  EXPECT_EQ(rect.bottom - rect.top, 150);
  user().Sync();
  XSizeHints hints{};
  long supplied;
  ASSERT_TRUE(XGetWMNormalHints(user().display(), Xid(window), &hints, &supplied));
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 250);
  EXPECT_EQ(hints.min_height, 150);
}

void SendCloseBox(Display* display, HWND window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = Xid(window);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  XSendEvent(display, Xid(window), False, 0, &event);
  XSync(display, False);
}

TEST_F(Windows, TheCloseBoxAsksWithCloseAndDestroysByDefault) {
  HWND window = CreateTopLevel("closing");
  WaitUntilShown(window);
  bool refuse = true;
  recorder().answer = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_CLOSE && refuse) return 0;
    return std::nullopt;
  };
  SendCloseBox(user().display(), window);
  ASSERT_TRUE(PumpUntil([&] { return !recorder().Find(window, WM_CLOSE).empty(); }));
  EXPECT_TRUE(IsWindow(window));
  refuse = false;
  recorder().Clear();
  SendCloseBox(user().display(), window);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
  EXPECT_EQ(recorder().Of(window, {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}),
            Messages({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_EQ(recorder().Find(window, WM_SYSCOMMAND)[0].wParam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
}

TEST_F(Windows, ActivationAndFocusWorkWithoutAWindowManager) {
  HWND first = CreateTopLevel("first", 50, 50, 200, 150);
  WaitUntilShown(first);
  ASSERT_TRUE(PumpUntil([&] { return user().KeyboardFocus() == Xid(first); }));
  EXPECT_EQ(GetForegroundWindow(), first);
  EXPECT_EQ(GetFocus(), first);

  recorder().Clear();
  HWND second = CreateTopLevel("second", 300, 50, 200, 150);
  WaitUntilShown(second);
  ASSERT_TRUE(PumpUntil([&] { return user().KeyboardFocus() == Xid(second); }));
  auto deactivated = recorder().Find(first, WM_ACTIVATE);
  ASSERT_EQ(deactivated.size(), 1u);
  EXPECT_EQ(LOWORD(deactivated[0].wParam), WA_INACTIVE);
  EXPECT_EQ(reinterpret_cast<HWND>(deactivated[0].lParam), second);
  EXPECT_EQ(recorder().Find(first, WM_KILLFOCUS).size(), 1u);
  EXPECT_EQ(GetForegroundWindow(), second);

  // A click activates the window under the pointer, as a click on Windows does.
  recorder().Clear();
  user().ClickAt(100, 100);
  ASSERT_TRUE(PumpUntil([&] { return !recorder().Find(first, WM_LBUTTONDOWN).empty(); }));
  EXPECT_EQ(user().KeyboardFocus(), Xid(first));
  auto clicked = recorder().Find(first, WM_ACTIVATE);
  ASSERT_FALSE(clicked.empty());
  EXPECT_EQ(LOWORD(clicked[0].wParam), WA_CLICKACTIVE);
  EXPECT_EQ(recorder().Of(first, {WM_ACTIVATE, WM_SETFOCUS, WM_LBUTTONDOWN}),
            Messages({WM_ACTIVATE, WM_SETFOCUS, WM_LBUTTONDOWN}));

  // Another program takes the keyboard: the window is no longer active.
  recorder().Clear();
  Display* display = user().display();
  Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 600, 400, 50, 50, 0, 0, 0);
  XMapWindow(display, other);
  XSync(display, False);
  PumpFor(50);
  XSetInputFocus(display, other, RevertToParent, CurrentTime);
  XSync(display, False);
  ASSERT_TRUE(PumpUntil([&] { return !recorder().Find(first, WM_KILLFOCUS).empty(); }));
  EXPECT_EQ(LOWORD(recorder().Find(first, WM_ACTIVATE).back().wParam), WA_INACTIVE);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_TRUE(SetForegroundWindow(second));
  ASSERT_TRUE(PumpUntil([&] { return user().KeyboardFocus() == Xid(second); }));
  XDestroyWindow(display, other);
}

TEST_F(Windows, MinimisingAndRestoringTellTheSizeAndTheIconicState) {
  HWND window = CreateTopLevel("iconic");
  WaitUntilShown(window);
  recorder().Clear();
  ShowWindow(window, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(window));
  RECT client;
  GetClientRect(window, &client);
  EXPECT_TRUE(IsRectEmpty(&client));
  auto sizes = recorder().Find(window, WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
  ShowWindow(window, SW_RESTORE);
  EXPECT_FALSE(IsIconic(window));
  sizes = recorder().Find(window, WM_SIZE);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[1].wParam, static_cast<WPARAM>(SIZE_RESTORED));
  EXPECT_EQ(sizes[1].lParam, MAKELPARAM(300, 200));
}

TEST_F(Windows, ADisabledWindowTakesNoMouseInput) {
  HWND window = CreateTopLevel("disabled", 100, 100, 300, 200);
  WaitUntilShown(window);
  EXPECT_FALSE(EnableWindow(window, FALSE));
  EXPECT_TRUE(EnableWindow(window, FALSE));
  EXPECT_FALSE(IsWindowEnabled(window));
  EXPECT_EQ(recorder().Find(window, WM_ENABLE).size(), 1u);
  user().ClickAt(200, 200);
  PumpFor(200);
  EXPECT_TRUE(recorder().Find(window, WM_LBUTTONDOWN).empty());
  EnableWindow(window, TRUE);
  user().ClickAt(200, 200);
  EXPECT_TRUE(PumpUntil([&] { return !recorder().Find(window, WM_LBUTTONDOWN).empty(); }));
}

TEST_F(Windows, SystemMetricsAndParameters) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
  RECT area;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(area.right, 1024);
  EXPECT_EQ(area.bottom, 768);
  UINT lines = 0;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 3u);

  // A desktop that publishes its work area: the area follows, and windows hear of the change.
  HWND window = CreateTopLevel("settings");
  WaitUntilShown(window);
  Display* display = user().display();
  long workArea[4] = {0, 30, 1024, 700};
  XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(workArea), 4);
  XSync(display, False);
  ASSERT_TRUE(PumpUntil([&] { return !recorder().Find(window, WM_SETTINGCHANGE).empty(); }));
  EXPECT_EQ(recorder().Find(window, WM_SETTINGCHANGE)[0].wParam, static_cast<WPARAM>(SPI_SETWORKAREA));
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  EXPECT_EQ(area.top, 30);
  EXPECT_EQ(area.bottom, 730);
  XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False));
  XSync(display, False);

  UINT wheel = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
  EXPECT_GE(wheel, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageA("mswheel_rollmsg"), wheel);
  EXPECT_NE(RegisterWindowMessageA("MSH_SCROLL_LINES_MSG"), wheel);

  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_TRUE(GetVersionExA(&version));
  EXPECT_EQ(version.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_GE(version.dwMajorVersion, 5u);
  RECT frame{0, 0, 200, 100};
  EXPECT_TRUE(AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE));
  EXPECT_EQ(frame.right, 200);
}

TEST_F(Windows, SystemColourChangesReachTopLevelWindows) {
  HWND window = CreateTopLevel("colours");
  COLORREF original = GetSysColor(COLOR_BTNFACE);
  INT index = COLOR_BTNFACE;
  COLORREF changed = RGB(10, 200, 30);
  ASSERT_TRUE(SetSysColors(1, &index, &changed));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), changed);
  EXPECT_EQ(recorder().Find(window, WM_SYSCOLORCHANGE).size(), 1u);
  SetSysColors(1, &index, &original);
}

}  // namespace
}  // namespace window_test
