// Support for the window tests: a private Xvfb server per test process, a second X connection
// that plays the user (XTEST keys and pointer) and reads the screen and properties back, a
// window procedure that records what it receives, and a message pump with a deadline.
#pragma once

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32.h"

// The X types the helpers use, without the macros of the X headers (they clash with GoogleTest's
// names; test files include the X headers after this one).
typedef struct _XDisplay Display;
typedef unsigned long Window;

namespace window_test {

// Starts Xvfb on a free display (it reports the number it took) and points DISPLAY at it.
class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  std::string display_;
  pid_t pid_ = -1;
};

// The server of the test process, started once before the first test.
XvfbServer& Server();

// The user's side of the screen, on a connection of its own.
class User {
 public:
  User();
  ~User();
  Display* display() const { return display_; }
  void Key(unsigned long keysym, bool press);
  // Presses and releases a key, with the modifiers (keysyms) held around it.
  void Tap(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {});
  void Type(const std::string& ascii);
  void MoveTo(int x, int y);
  void Button(unsigned button, bool press);
  void ClickAt(int x, int y, unsigned button = 1);
  COLORREF PixelAt(HWND window, int x, int y);
  std::optional<std::string> Property(HWND window, const char* name, std::string* type = nullptr);
  std::vector<long> Cardinals(HWND window, const char* name);
  Window KeyboardFocus();
  void Sync();

 private:
  unsigned KeycodeFor(unsigned long keysym);
  Display* display_;
};

struct Recorded {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

// A window procedure that records every message, and lets a test answer some of them.
class Recorder {
 public:
  static Recorder& Instance();
  void Clear();
  std::vector<Recorded> All();
  // The recorded messages of one window among the given ones, in order.
  std::vector<UINT> Of(HWND window, std::initializer_list<UINT> interesting);
  std::vector<Recorded> Find(HWND window, UINT message);
  // Gives the answer for a message; returning nothing lets DefWindowProcA answer.
  std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> answer;
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  std::mutex mutex_;
  std::vector<Recorded> messages_;
};

// Registers the recording class under a name unique to the process, with these details.
const char* RecordingClass(UINT style = CS_HREDRAW | CS_VREDRAW, int windowBytes = 0, HBRUSH background = nullptr);

// Sets the desktop's resources (RESOURCE_MANAGER on the root) as xrdb does, or removes them
// when empty: connections opened afterwards read them.
void SetResources(Display* display, const std::string& resources);

// What `xclip -o` prints for the clipboard, or the selection named ("primary"), with a target
// for that target; none when it fails.
std::optional<std::string> XclipOutput(const char* target = nullptr, const char* selection = "clipboard");

// xclip holding the clipboard (or the selection named) with a text until it is stopped.
class XclipOwner {
 public:
  XclipOwner(const std::string& text, Display* display, const char* selection = "clipboard");
  ~XclipOwner();

 private:
  pid_t pid_;
};

// Counts the bells the server rings, whoever asks for them, on a connection of its own.
class BellCounter {
 public:
  BellCounter();
  ~BellCounter();
  int Count();
  // Exactly one bell since the count was `before` (waiting a while for it).
  bool RangOnceSince(int before);

 private:
  Display* display_;
  int event_ = 0;
  int count_ = 0;
};

// Handles messages of the calling thread until `done` holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000);
void PumpFor(int milliseconds);

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Recorder& recorder() { return Recorder::Instance(); }
  User& user() { return *user_; }
  // A visible top-level window of the recording class, its client area at a known place.
  HWND CreateTopLevel(const char* title = "test", int x = 100, int y = 100, int width = 300, int height = 200,
                      DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, const char* className = nullptr);
  // Waits until the server shows the window (mapped and painted once).
  void WaitUntilShown(HWND window);

 private:
  std::unique_ptr<User> user_;
  std::vector<HWND> created_;
};

}  // namespace window_test
