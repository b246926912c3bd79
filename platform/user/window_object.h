// What the layer keeps for each window and window class, and the process-wide registry that
// finds a window from its handle (the X window id) on every thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../win32.h"
#include "../x11/region.h"
#include "../x11/server_window.h"

namespace tolvane::user {

class ThreadState;

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC procedure = nullptr;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  std::vector<uint8_t> classBytes;
  bool builtIn = false;
};

struct ScrollBar {
  int minimum = 0;
  int maximum = 100;
  UINT page = 0;
  int position = 0;
  int trackPosition = 0;
  bool shown = false;  // occupies its strip along the window's edge
  bool enabled = true;
};

// State that a control class keeps beside its window (a button's look, a text field's text).
class ControlData {
 public:
  virtual ~ControlData() = default;
};

// Fields marked "own thread" are read and written only by the thread that created the window;
// the others are guarded by WindowsMutex() because other threads read them.
struct WindowObject {
  HWND handle = nullptr;
  x11::ServerWindow server;  // on the connection of the creating thread
  DWORD threadId = 0;
  std::weak_ptr<ThreadState> thread;
  std::shared_ptr<WindowClass> windowClass;
  HINSTANCE instance = nullptr;

  // Guarded.
  WNDPROC procedure = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;
  HWND owner = nullptr;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  std::string text;
  std::vector<uint8_t> extra;
  RECT rect{};  // in the parent's client coordinates; screen coordinates for a top-level window
  bool iconic = false;
  bool obscured = false;  // the server last said nothing of the window shows
  bool maximized = false;  // kept while the window is minimised, to come back maximised
  bool destroyed = false;
  std::vector<HWND> children;  // in creation order

  // Own thread.
  bool destroying = false;
  bool mapRequested = false;
  bool viewable = false;  // the X window is mapped, as the server last told
  bool focusWhenMapped = false;
  bool sizedDuringCreation = false;
  // A top-level window whose place the program chose; the others are placed by the window manager.
  bool positionChosen = false;
  RECT restoredRect{};  // where a window that the layer maximised itself goes back to
  ScrollBar vertical;
  ScrollBar horizontal;
  x11::Region update;
  bool erasePending = false;
  HDC ownDc = nullptr;
  POINT minimumTrackSize{0, 0};
  std::unique_ptr<ControlData> control;

  bool IsChild() const { return (style & WS_CHILD) != 0; }
};

std::mutex& WindowsMutex();

std::shared_ptr<WindowObject> FindWindowObject(HWND window);
// The same for callers that hold WindowsMutex().
WindowObject* FindWindowObjectLocked(HWND window);
// The window only when it belongs to the calling thread.
std::shared_ptr<WindowObject> FindOwnWindow(HWND window);
void RegisterWindowObject(const std::shared_ptr<WindowObject>& window);
void UnregisterWindowObject(HWND window);
// All live windows, in creation order; top-level ones only when asked.
std::vector<std::shared_ptr<WindowObject>> AllWindows(bool topLevelOnly = false);

inline HWND HandleOfXid(x11::WindowId xid) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(xid)); }
inline x11::WindowId XidOf(HWND window) { return static_cast<x11::WindowId>(reinterpret_cast<uintptr_t>(window)); }

// Geometry of a window from its record (callers hold WindowsMutex or run on the own thread).
inline constexpr int kScrollBarWidth = 16;  // at 96 dots per inch
int ScrollBarWidth(const WindowObject& window);
RECT ClientRectOf(const WindowObject& window);
// What WM_SIZE says of the window's state: minimised, maximised or neither.
WPARAM SizeKindOf(const WindowObject& window);
// The top-level window above a window (itself for a top-level one).
HWND TopLevelOf(HWND window);
// The screen position of a window's client origin.
POINT ClientOriginOnScreen(HWND window);

// Calls the window procedure of a window on the calling thread (which must own it).
LRESULT CallProcedure(const std::shared_ptr<WindowObject>& window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tolvane::user
