// A window of the X server as the window part drives it: creation, the properties a window
// manager reads, mapping, geometry, stacking, focus and the pointer. A value naming a window on
// a connection; requests go out when the connection is flushed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connection.h"

namespace tolvane::x11 {

// The pointer shapes of the standard cursors.
enum class PointerShape { kNone, kArrow, kIBeam, kWait, kCross, kDiagonalSize, kHorizontalSize, kVerticalSize, kMove, kNo, kHand };

struct IconImage {
  int width;
  int height;
  const uint32_t* argb;  // rows top to bottom, 0xAARRGGBB
};

// What a top-level window tells the window manager when it is made.
struct TopLevelProperties {
  RECT rect{};
  // Asked for by the program; otherwise the window manager places the window when it is mapped.
  bool explicitPosition = false;
  bool startIconic = false;
  bool dialog = false;
  WindowId transientFor = 0;  // the owner's window, 0 for none
  // What the user may do to the window through its manager: a window without a sizing border
  // keeps its size, one without a minimise or maximise box offers no such button.
  bool resizable = true;
  bool minimizable = true;
  bool maximizable = true;
  std::vector<IconImage> icons;
};

// The state a window manager reports for a top-level window (ICCCM WM_STATE).
enum class ManagedState { kUnknown, kNormal, kIconic };

class ServerWindow {
 public:
  ServerWindow() = default;
  ServerWindow(const Connection* connection, WindowId id) : connection_(connection), id_(id) {}
  // A new window of the connection's visual that reports what the window part translates;
  // nothing is drawn by the server into it.
  static ServerWindow Create(const Connection& connection, WindowId parent, const RECT& rect, PointerShape cursor,
                             bool topLevel);

  WindowId id() const { return id_; }
  const Connection* connection() const { return connection_; }

  void Destroy() const;
  void Map() const;
  void MapRaised() const;
  void Unmap() const;
  // Unmaps a top-level window and tells the window manager it is gone (ICCCM withdrawn state).
  void Withdraw() const;
  void Iconify() const;

  // An X window cannot be empty: a width or height below 1 counts as 1.
  void MoveResize(const RECT& rect) const;
  void Resize(int width, int height) const;
  void Raise() const;
  void Lower() const;
  void StackBelow(WindowId sibling) const;

  void SetTopLevelProperties(const TopLevelProperties& properties) const;
  // The title as WM_NAME, WM_ICON_NAME and their EWMH forms, from code page 1252 text.
  void SetTitle(std::string_view text) const;
  void SetMinimumSize(int width, int height) const;
  // Minimum and maximum size both the given one: the user cannot resize the window.
  void SetFixedSize(int width, int height) const;
  // Tells the window manager that the program chose where the window goes, for the next time it
  // is mapped.
  void KeepPosition(const RECT& rect) const;
  // Asks the window manager to keep the window modal to its owner; read when it is first shown.
  void SetModal() const;
  // Asks for the window to be mapped maximised, or not; read when it is first shown.
  void SetInitiallyMaximized(bool maximized) const;
  // Asks an EWMH window manager to maximise a mapped window, or to restore it.
  void RequestMaximized(bool maximized) const;
  void GrabPointer() const;

  // Asks an EWMH window manager to activate the window.
  void RequestActivation() const;
  // Raises the window and gives it the keyboard without a window manager.
  void TakeFocus() const;
  // The same for a window of another client, which may be gone; true when the server agreed.
  bool TakeFocusChecked() const;

  // Where the window's origin is on the screen, asked of the server; none when it did not say.
  std::optional<POINT> PositionOnScreen() const;
  ManagedState ReadManagedState() const;
  // True when the window manager reports the window maximised both ways (EWMH _NET_WM_STATE).
  bool ReadMaximized() const;
  // Inverts the pixels of `area` inside `clip` (window coordinates), as a caret blinks.
  void InvertArea(const RECT& clip, const RECT& area) const;

 private:
  const Connection* connection_ = nullptr;
  WindowId id_ = 0;
};

}  // namespace tolvane::x11
