// The console of a test process, made once on a private Xvfb server as the runner makes it, with
// the user's side (XTEST) and helpers that read the text window's cells back from the screen.
#pragma once

#include <memory>
#include <string>

#include "console_setup.h"
#include "tltop.h"

namespace console_test {

using window_test::User;

// The console is made once per process, as in the runner.
class Console : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MakeConsole("Hello"); }

  void SetUp() override { user_ = std::make_unique<User>(); }
  User& user() { return *user_; }
  HWND frame() const { return consoleWindow; }
  ConsoleState* state() const { return ConsoleStateFromWindow(consoleWindow); }
  HWND* bar() const { return GetButtonBarItems(state()->buttonBar); }

  void ShowStatus(int32_t status) { SendMessageA(frame(), WM_CON_STATUS, static_cast<WPARAM>(status), 0); }
  // Program output as the I/O bridge thread sends it: a heap copy the console frees.
  void Output(const std::string& text) {
    char* copy = strdup(text.c_str());
    SendMessageA(frame(), WM_CON_APPEND, reinterpret_cast<WPARAM>(copy), kAppendProgramOutput);
  }
  void ClearText() {
    SendMessageA(frame(), WM_CON_ERASE, 0, 0);
    SendMessageA(state()->textWindow, WM_VSCROLL, SB_TOP, 0);
    SendMessageA(state()->textWindow, WM_HSCROLL, SB_LEFT, 0);
  }
  std::string Title() { return user().Property(frame(), "_NET_WM_NAME").value_or("(none)"); }
  // Resizes the frame so that its client area is `width` by `height`.
  void ResizeClient(int width, int height) {
    RECT outer;
    GetWindowRect(frame(), &outer);
    SetWindowPos(frame(), nullptr, outer.left, outer.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Waits past the paint throttle, so that the screen shows the last change.
  void Settle() {
    Sleep(80);
    user().Sync();
  }
  bool CellHasInk(int row, int column) {
    ConsoleState* s = state();
    for (int y = 0; y < charHeight; ++y)
      for (int x = 0; x < charWidth; ++x)
        if (user().PixelAt(s->textWindow, s->textRect.left + column * charWidth + x,
                           s->textRect.top + row * charHeight + y) != RGB(255, 255, 255))
          return true;
    return false;
  }
  std::string CellPixels(int row, int column) {
    ConsoleState* s = state();
    std::string pixels;
    for (int y = 0; y < charHeight; ++y)
      for (int x = 0; x < charWidth; ++x)
        pixels += user().PixelAt(s->textWindow, s->textRect.left + column * charWidth + x,
                                 s->textRect.top + row * charHeight + y) == RGB(255, 255, 255)
                      ? '.'
                      : '#';
    return pixels;
  }

 private:
  std::unique_ptr<User> user_;
};

}  // namespace console_test
