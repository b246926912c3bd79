// Class icons as _NET_WM_ICON, and what happens when the X server goes away.
#include "window_test_support.h"

#include <signal.h>
#include <unistd.h>

#include <thread>

#include "win32_resources.h"

namespace window_test {
namespace {

class Icons : public WindowTest {};

TEST_F(Icons, TheClassIconsBecomeTheWindowsNetWmIcon) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HICON large = LoadIconA(instance, MAKEINTRESOURCEA(1));
  HICON small = LoadIconA(instance, MAKEINTRESOURCEA(12));
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(LoadIconA(instance, MAKEINTRESOURCEA(99)), nullptr);
  WNDCLASSEXA description{sizeof description, 0, Recorder::Procedure, 0, 0, instance, large,
                          LoadCursorA(nullptr, IDC_ARROW), nullptr, nullptr, "IconWindow", small};
  ASSERT_TRUE(RegisterClassExA(&description));
  HWND window = CreateTopLevel("icons", 0, 0, 100, 100, WS_OVERLAPPEDWINDOW, "IconWindow");
  auto icon = user().Cardinals(window, "_NET_WM_ICON");
  for (long& value : icon) value &= 0xffffffffL;  // 32-bit items, whatever Xlib extends them to

  std::vector<long> expected;
  for (unsigned id : {1u, 12u}) {
    for (unsigned i = 0; i < tolvaneResources.iconCount; ++i) {
      const auto& image = tolvaneResources.icons[i];
      if (image.id != id) continue;
      expected.push_back(image.width);
      expected.push_back(image.height);
      for (int pixel = 0; pixel < image.width * image.height; ++pixel) expected.push_back(image.argb[pixel]);
    }
  }
  EXPECT_EQ(icon, expected);
  EXPECT_EQ(icon[0], 32);
}

// A window thread whose server goes away ends the process with a message, not a hang.
TEST(LostDisplay, EndsTheProcessWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        XvfbServer server;
        std::thread([&] {
          HWND window = CreateWindowExA(0, RecordingClass(), "doomed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                                        nullptr, nullptr, nullptr, nullptr);
          if (!window) _exit(3);
          kill(server.pid(), SIGKILL);
          MSG message;
          while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
          _exit(4);
        }).join();
      },
      ::testing::ExitedWithCode(1), "the connection to the X display .* was lost");
}

LRESULT CALLBACK EndsWithTheSession(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENDSESSION && wParam == TRUE && static_cast<DWORD>(lParam) == ENDSESSION_LOGOFF) _exit(7);
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterEndingClass() {
  WNDCLASSEXA description{sizeof description, 0, EndsWithTheSession, 0, 0, nullptr, nullptr, nullptr, nullptr,
                          nullptr, "EndsWithTheSession", nullptr};
  RegisterClassExA(&description);
}

// A program can end in order when its display goes: its top-level windows hear that the session
// ends, on the thread that found the display gone, before the layer ends the process.
TEST(LostDisplay, EndsTheSessionOfTheTopLevelWindowsFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        XvfbServer server;
        RegisterEndingClass();
        std::thread([&] {
          HWND window = CreateWindowExA(0, "EndsWithTheSession", "doomed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100,
                                        100, nullptr, nullptr, nullptr, nullptr);
          if (!window) _exit(3);
          kill(server.pid(), SIGKILL);
          MSG message;
          while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
          _exit(4);
        }).join();
      },
      ::testing::ExitedWithCode(7), "the connection to the X display .* was lost");
}

}  // namespace
}  // namespace window_test
