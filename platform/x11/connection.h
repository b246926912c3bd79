// One connection to the X server: the display, its screen, visual and atoms, colour conversion
// and the questions the layer asks the server (work area, window manager, pointer). Each thread
// that uses windows has its own connection; the clipboard service has one more.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <vector>
#include <string>

#include "../win32_types.h"

namespace tolvane::x11 {

struct Atoms {
  Atom wmProtocols;
  Atom wmDeleteWindow;
  Atom wmState;
  Atom wmChangeState;
  Atom netWmName;
  Atom netWmIconName;
  Atom netWmIcon;
  Atom netWmPid;
  Atom netWmState;
  Atom netWmStateModal;
  Atom netWmStateHidden;
  Atom netWmWindowType;
  Atom netWmWindowTypeNormal;
  Atom netWmWindowTypeDialog;
  Atom netActiveWindow;
  Atom netWorkarea;
  Atom netCurrentDesktop;
  Atom netSupportingWmCheck;
  Atom utf8String;
  Atom clipboard;
  Atom targets;
  Atom multiple;
  Atom timestamp;
  Atom text;
  Atom incr;
  Atom tolvaneSelection;
  Atom tolvaneWake;
};

class Connection {
 public:
  // A new connection to the display named by DISPLAY, or none when there is no display.
  static std::unique_ptr<Connection> Open();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* display() const { return display_; }
  int Descriptor() const { return ConnectionNumber(display_); }
  int screen() const { return screen_; }
  Window root() const { return root_; }
  Visual* visual() const { return visual_; }
  int depth() const { return depth_; }
  Colormap colormap() const { return colormap_; }
  const Atoms& atoms() const { return atoms_; }
  int ScreenWidth() const { return DisplayWidth(display_, screen_); }
  int ScreenHeight() const { return DisplayHeight(display_, screen_); }
  // Dots per inch for font sizes: the desktop's Xft.dpi when set, else 96.
  int LogicalDpi() const { return dpi_; }

  unsigned long PixelOf(COLORREF colour) const;
  // The colour the screen shows for `colour` (exact on a 24-bit screen).
  COLORREF NearestColour(COLORREF colour) const;

  // True while an EWMH window manager runs on the screen.
  bool HasWindowManager() const;
  // The desktop's work area: _NET_WORKAREA of the current desktop, else the whole screen.
  RECT WorkArea() const;
  bool QueryPointer(int* rootX, int* rootY, unsigned* mask = nullptr) const;

  // Reads a property of 32-bit items; empty when it is missing or of another format.
  std::vector<long> ReadCardinals(Window window, Atom property, Atom type) const;

 private:
  explicit Connection(Display* display);
  struct ChannelMask {
    int shift = 0;
    int bits = 0;
  };
  static ChannelMask MaskOf(unsigned long mask);

  Display* display_;
  int screen_;
  Window root_;
  Visual* visual_;
  int depth_;
  Colormap colormap_;
  Atoms atoms_{};
  ChannelMask red_, green_, blue_;
  int dpi_ = 96;
};

// Called on the thread that finds the display gone, before the process ends with a message;
// the other threads that find it gone wait for that end.
void SetLostDisplayHandler(void (*handler)());

// Runs X requests whose failure is expected (a foreign window that may be gone, focus on a
// window that is not viewable yet): errors inside the trap are caught instead of ignored.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Waits for the server to handle the requests so far; true when none of them failed.
  bool Succeeded();

 private:
  Display* display_;
  ErrorTrap* outer_;
};

}  // namespace tolvane::x11
