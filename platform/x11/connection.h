// One connection to the X server and the questions the layer asks the server about its screen
// (size, colours, work area, window manager, pointer). Each thread that uses windows has its own
// connection; the clipboard service has one more. The Xlib side stays inside this folder.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "../win32_types.h"

namespace tolvane::x11 {

// An X window id; a window handle of the layer carries it.
using WindowId = unsigned long;

class Connection {
 public:
  // A new connection to the display named by DISPLAY, or none when there is no display.
  static std::unique_ptr<Connection> Open();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Readable while the server has sent something.
  int Descriptor() const;
  WindowId Root() const;
  int ScreenWidth() const;
  int ScreenHeight() const;
  int Depth() const;
  // Dots per inch for font sizes: the desktop's Xft.dpi when set, else 96.
  int LogicalDpi() const;
  // A length the layer chooses itself (a scroll bar's width, a dialog's margin), given for 96
  // dots per inch, on this display.
  int Scaled(int pixels) const;
  // The thickness of the layer's lines and edges: whole pixels, 1 up to 143 dots per inch.
  int LineWidth() const;

  unsigned long PixelOf(COLORREF colour) const;
  // The colour the screen shows for `colour` (exact on a 24-bit screen).
  COLORREF NearestColour(COLORREF colour) const;

  // True while an EWMH window manager runs on the screen.
  bool HasWindowManager() const;
  // The desktop's work area: _NET_WORKAREA of the current desktop, else the whole screen.
  RECT WorkArea() const;
  // The monitors that show the screen (Xinerama, which servers with RandR answer from their
  // outputs); the whole screen when the server tells none.
  std::vector<RECT> Monitors() const;
  // Where the desktop's active window (_NET_ACTIVE_WINDOW, of any program) is on the screen;
  // none when no window is active or the window is gone.
  std::optional<RECT> ActiveWindowArea() const;
  bool QueryPointer(int* rootX, int* rootY) const;
  // The serial number the next request will carry; events caused by it carry it or a later one.
  unsigned long NextRequestSerial() const;

  void Flush() const;
  void Beep() const;
  void UngrabPointer() const;

  // The Xlib state, complete only for the files of this folder (xlib.h).
  struct State;
  const State& state() const { return *state_; }

 private:
  explicit Connection(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Called on the thread that finds the display gone, before the process ends with a message;
// the other threads that find it gone wait for that end.
void SetLostDisplayHandler(void (*handler)());

}  // namespace tolvane::x11
