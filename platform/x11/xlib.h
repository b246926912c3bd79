// The Xlib side of a connection, for the files of this folder only: the display, its screen,
// visual and atoms, the error trap and property reading. Every X header of the folder is
// included here, before the names of its functions are taken over below.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "connection.h"
#include "region.h"

namespace tolvane::x11 {

// The X libraries are opened when the layer first calls one of their functions, so a run that
// never shows a window never loads them (a missing library ends the process then, with the
// dynamic loader's message). The functions, found by name once.
struct XFunctions {
#define TOLVANE_X_FUNCTION(library, name) decltype(&::name) name;
#include "xlib_functions.h"
#undef TOLVANE_X_FUNCTION
};
const XFunctions& LoadedX();

// Calls a function of the table. Each X function's name in this namespace is such a caller, an
// object rather than a function, so that a call never reaches the library's own symbol through
// its arguments' namespace.
template <auto function>
struct XCall {
  template <typename... Arguments>
  decltype(auto) operator()(Arguments&&... arguments) const {
    return (LoadedX().*function)(std::forward<Arguments>(arguments)...);
  }
};
#define TOLVANE_X_FUNCTION(library, name) inline constexpr XCall<&XFunctions::name> name{};
#include "xlib_functions.h"
#undef TOLVANE_X_FUNCTION

struct Atoms {
  Atom wmProtocols;
  Atom wmDeleteWindow;
  Atom wmState;
  Atom wmChangeState;
  Atom wmClientLeader;
  Atom netWmName;
  Atom netWmIconName;
  Atom netWmIcon;
  Atom netWmPid;
  Atom netWmPing;
  Atom netWmState;
  Atom netWmStateModal;
  Atom netWmStateHidden;
  Atom netWmStateMaximizedVert;
  Atom netWmStateMaximizedHorz;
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
  Atom motifWmHints;
};

struct ChannelMask {
  int shift = 0;
  int bits = 0;
};

// The input method of a connection and the input contexts of its top-level windows.
struct InputMethodState {
  XIM method = nullptr;
  bool opened = false;  // an opening was tried
  XIMStyle style = 0;
  std::map<Window, XIC> contexts;
  Window focused = 0;  // the top-level window that has the keyboard
};

struct Connection::State {
  Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  Atoms atoms{};
  ChannelMask red, green, blue;
  int dpi = 96;
  std::unique_ptr<InputMethodState> inputMethod = std::make_unique<InputMethodState>();
};

inline Display* DisplayOf(const Connection& connection) { return connection.state().display; }
inline const Atoms& AtomsOf(const Connection& connection) { return connection.state().atoms; }

// Xlib's region behind a region (made empty when it has none yet).
::Region NativeRegion(const Region& region);

// Offers an event to the input method; true when the method took it (a dead key, a key of a
// sequence), and the event is then not the layer's.
bool FilterThroughInputMethod(const Connection& connection, XEvent& event);
// The text a key press types through the focused window's input context, UTF-8; none when the
// keys go without an input method.
std::optional<std::string> TypedText(const Connection& connection, XKeyEvent& key);
void CloseInputMethod(Connection::State& state);

// Reads a property of 32-bit items; empty when it is missing or of another format.
std::vector<long> ReadCardinals(const Connection& connection, Window window, Atom property, Atom type);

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
