// Placing windows: SetWindowPos and deferred positioning with WM_WINDOWPOSCHANGING and
// WM_WINDOWPOSCHANGED (whose default handling sends WM_MOVE and WM_SIZE), the geometry that the
// X server reports for top-level windows, minimising, and the rectangle queries.
#include <algorithm>
#include <map>

#include "paint_internal.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

LONG Width(const RECT& rect) { return rect.right - rect.left; }
LONG Height(const RECT& rect) { return rect.bottom - rect.top; }

RECT ReadRect(const WindowObject& window) {
  std::lock_guard guard(WindowsMutex());
  return window.rect;
}

void StoreRect(WindowObject& window, const RECT& rect) {
  std::lock_guard guard(WindowsMutex());
  window.rect = rect;
}

void Restack(const WindowObject& window, HWND insertAfter) {
  if (insertAfter == HWND_BOTTOM) {
    window.server.Lower();
  } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    window.server.Raise();
  } else if (IsWindow(insertAfter)) {
    window.server.StackBelow(XidOf(insertAfter));
  }
}

// After a size change: the class's redraw styles ask for a full repaint, and the scroll bars
// move with the edges.
void RepaintAfterResize(WindowObject& window, const RECT& before, const RECT& after) {
  UINT classStyle = window.windowClass->style;
  if (((classStyle & CS_HREDRAW) && Width(before) != Width(after)) ||
      ((classStyle & CS_VREDRAW) && Height(before) != Height(after)))
    InvalidateClient(window, nullptr, true);
  if (window.vertical.shown || window.horizontal.shown) PaintScrollBars(window);
}

void SendChanged(const std::shared_ptr<WindowObject>& window, const RECT& rect, HWND insertAfter, UINT flags) {
  WINDOWPOS changed{window->handle, insertAfter, rect.left, rect.top, Width(rect), Height(rect), flags};
  window->sizedDuringCreation = true;
  CallProcedure(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
}

BOOL PlaceOwn(const std::shared_ptr<WindowObject>& window, HWND insertAfter, int x, int y, int width, int height,
              UINT flags) {
  const RECT before = ReadRect(*window);
  WINDOWPOS position{window->handle, insertAfter, x, y, width, height, flags};
  if (flags & SWP_NOMOVE) {
    position.x = before.left;
    position.y = before.top;
  }
  if (flags & SWP_NOSIZE) {
    position.cx = Width(before);
    position.cy = Height(before);
  } else if (!window->IsChild()) {
    RefreshSizeHints(*window);
    position.cx = std::max<int>(position.cx, window->minimumTrackSize.x);
    position.cy = std::max<int>(position.cy, window->minimumTrackSize.y);
  }
  if (!(flags & SWP_NOSENDCHANGING))
    CallProcedure(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
  RECT after{position.x, position.y, position.x + std::max(position.cx, 0), position.y + std::max(position.cy, 0)};
  const bool moved = after.left != before.left || after.top != before.top;
  const bool resized = Width(after) != Width(before) || Height(after) != Height(before);
  if (moved || resized) window->server.MoveResize(after);
  if (!(flags & SWP_NOMOVE) && !window->IsChild() && !window->positionChosen) {
    window->positionChosen = true;
    window->server.KeepPosition(after);
  }
  if (resized && !window->IsChild() && !(window->style & WS_THICKFRAME))
    window->server.SetFixedSize(Width(after), Height(after));
  if (!(flags & SWP_NOZORDER)) Restack(*window, position.hwndInsertAfter);
  StoreRect(*window, after);

  bool shownOrHidden = false;
  if (flags & SWP_SHOWWINDOW) shownOrHidden = !ShowWindow(window->handle, SW_SHOWNA);
  else if (flags & SWP_HIDEWINDOW) shownOrHidden = ShowWindow(window->handle, SW_HIDE);
  else SyncMapState(*window);
  if (resized && !(flags & SWP_NOREDRAW)) RepaintAfterResize(*window, before, after);

  if (moved || resized || shownOrHidden) {
    UINT changedFlags = (flags & ~(SWP_NOMOVE | SWP_NOSIZE)) | (moved ? 0 : SWP_NOMOVE) | (resized ? 0 : SWP_NOSIZE);
    SendChanged(window, after, position.hwndInsertAfter, changedFlags);
  }
  if (!(flags & SWP_NOACTIVATE) && !window->IsChild() && IsWindowVisible(window->handle))
    ActivateTopLevel(window->handle, false, true);
  window->server.connection()->Flush();
  return TRUE;
}

// Win32 keeps the size state in the style too: WS_MINIMIZE while minimised, WS_MAXIMIZE while
// maximised and showing.
void UpdateSizeStateStyle(WindowObject& window) {
  window.style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  if (window.iconic) window.style |= WS_MINIMIZE;
  else if (window.maximized) window.style |= WS_MAXIMIZE;
}

// A window manager that resizes a window may have maximised or restored it with that: the state
// goes with the new size into WM_SIZE.
void FollowManagedMaximized(WindowObject& window) {
  if (window.server.ReadManagedState() == x11::ManagedState::kUnknown) return;  // the size is the layer's own
  RecordMaximized(window, window.server.ReadMaximized());
}

struct DeferredPositions {
  struct Entry {
    HWND window;
    HWND insertAfter;
    int x, y, width, height;
    UINT flags;
  };
  std::vector<Entry> entries;
};

std::mutex deferredMutex;
std::map<HDWP, std::unique_ptr<DeferredPositions>>& LiveDeferred() {
  static std::map<HDWP, std::unique_ptr<DeferredPositions>> live;
  return live;
}

DeferredPositions* FindDeferred(HDWP info) {
  std::lock_guard guard(deferredMutex);
  auto it = LiveDeferred().find(info);
  return it == LiveDeferred().end() ? nullptr : it->second.get();
}

std::unique_ptr<DeferredPositions> TakeDeferred(HDWP info) {
  std::lock_guard guard(deferredMutex);
  auto it = LiveDeferred().find(info);
  if (it == LiveDeferred().end()) return nullptr;
  auto positions = std::move(it->second);
  LiveDeferred().erase(it);
  return positions;
}

}  // namespace

void ApplyServerGeometry(WindowObject& window, const RECT& reported) {
  RECT rect = reported;
  const RECT before = ReadRect(window);
  if (EqualRect(&rect, &before) || window.iconic) return;
  if (!window.IsChild() && (Width(rect) != Width(before) || Height(rect) != Height(before))) {
    // A window manager or user made the window smaller than its minimum tracking size.
    RefreshSizeHints(window);
    LONG width = std::max<LONG>(Width(rect), window.minimumTrackSize.x);
    LONG height = std::max<LONG>(Height(rect), window.minimumTrackSize.y);
    if (width != Width(rect) || height != Height(rect)) {
      rect.right = rect.left + width;
      rect.bottom = rect.top + height;
      window.server.Resize(width, height);
    }
  }
  const bool moved = rect.left != before.left || rect.top != before.top;
  const bool resized = Width(rect) != Width(before) || Height(rect) != Height(before);
  if (resized && !window.IsChild()) FollowManagedMaximized(window);
  StoreRect(window, rect);
  if (resized) RepaintAfterResize(window, before, rect);
  if (auto object = FindWindowObject(window.handle))
    SendChanged(object, rect, nullptr,
                SWP_NOZORDER | SWP_NOACTIVATE | (moved ? 0 : SWP_NOMOVE) | (resized ? 0 : SWP_NOSIZE));
}

void NotifyClientResized(WindowObject& window) {
  if (auto object = FindWindowObject(window.handle))
    SendChanged(object, ReadRect(window), nullptr, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_FRAMECHANGED);
}

void SetIconic(WindowObject& window, bool iconic, bool askServer) {
  if (window.iconic == iconic || window.IsChild()) return;
  {
    std::lock_guard guard(WindowsMutex());
    window.iconic = iconic;
    UpdateSizeStateStyle(window);
  }
  x11::Connection* connection = ThreadConnection();
  if (askServer && connection) {
    if (iconic) {
      // Without a window manager nobody would iconify the window: it is hidden instead.
      if (connection->HasWindowManager()) {
        window.server.Iconify();
      } else {
        window.server.Unmap();
        window.mapRequested = false;
      }
    } else {
      window.server.MapRaised();
      window.mapRequested = true;
    }
    window.server.connection()->Flush();
  }
  auto object = FindWindowObject(window.handle);
  if (!object) return;
  if (iconic) {
    CallProcedure(object, WM_SIZE, SIZE_MINIMIZED, 0);
  } else {
    RECT client = ClientRectOf(window);
    CallProcedure(object, WM_SIZE, SizeKindOf(window), MAKELPARAM(client.right, client.bottom));
    InvalidateClient(window, nullptr, true);
  }
}

bool RecordMaximized(WindowObject& window, bool maximized) {
  std::lock_guard guard(WindowsMutex());
  if (window.maximized == maximized || window.IsChild()) return false;
  window.maximized = maximized;
  UpdateSizeStateStyle(window);
  return true;
}

void AskMaximized(const std::shared_ptr<WindowObject>& window, bool maximized) {
  x11::Connection* connection = ThreadConnection();
  if (window->IsChild() || !connection) return;
  if (connection->HasWindowManager()) {
    if (window->mapRequested) window->server.RequestMaximized(maximized);
    else window->server.SetInitiallyMaximized(maximized);
    connection->Flush();
    return;
  }
  if (window->maximized == maximized) return;
  if (maximized) window->restoredRect = ReadRect(*window);
  const RECT target = maximized ? WorkAreaNear(&window->restoredRect) : window->restoredRect;
  RecordMaximized(*window, maximized);
  PlaceOwn(window, nullptr, target.left, target.top, Width(target), Height(target),
           SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void RefreshSizeHints(WindowObject& window) {
  x11::Connection* connection = ThreadConnection();
  if (!connection) return;
  MINMAXINFO info{};
  info.ptMaxSize = POINT{connection->ScreenWidth(), connection->ScreenHeight()};
  info.ptMaxTrackSize = info.ptMaxSize;
  info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  if (auto object = FindWindowObject(window.handle))
    CallProcedure(object, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  if (info.ptMinTrackSize.x == window.minimumTrackSize.x && info.ptMinTrackSize.y == window.minimumTrackSize.y) return;
  window.minimumTrackSize = info.ptMinTrackSize;
  if (window.style & WS_THICKFRAME) {
    window.server.SetMinimumSize(info.ptMinTrackSize.x, info.ptMinTrackSize.y);
  } else {
    const RECT rect = ReadRect(window);
    window.server.SetFixedSize(Width(rect), Height(rect));
  }
}

}  // namespace tolvane::user

using namespace tolvane::user;

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  if (!FindWindowObject(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return static_cast<BOOL>(RunOnOwnerThread(window, [=]() -> LRESULT {
    auto object = FindWindowObject(window);
    return object ? PlaceOwn(object, insertAfter, x, y, width, height, flags) : FALSE;
  }));
}

HDWP BeginDeferWindowPos(int numberOfWindows) {
  if (numberOfWindows < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto positions = std::make_unique<DeferredPositions>();
  positions->entries.reserve(static_cast<size_t>(numberOfWindows));
  auto info = reinterpret_cast<HDWP>(positions.get());
  std::lock_guard guard(deferredMutex);
  LiveDeferred()[info] = std::move(positions);
  return info;
}

HDWP DeferWindowPos(HDWP info, HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  DeferredPositions* positions = FindDeferred(info);
  if (!positions) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!IsWindow(window)) {
    // Documented: on failure the whole positioning is abandoned.
    TakeDeferred(info);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  positions->entries.push_back({window, insertAfter, x, y, width, height, flags});
  return info;
}

BOOL EndDeferWindowPos(HDWP info) {
  auto positions = TakeDeferred(info);
  if (!positions) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  BOOL all = TRUE;
  for (auto& entry : positions->entries)
    if (!SetWindowPos(entry.window, entry.insertAfter, entry.x, entry.y, entry.width, entry.height, entry.flags))
      all = FALSE;
  return all;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD, BOOL) { return rect != nullptr; }

BOOL GetClientRect(HWND window, LPRECT rect) {
  auto object = FindWindowObject(window);
  if (!object || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard guard(WindowsMutex());
  *rect = ClientRectOf(*object);
  return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  auto object = FindWindowObject(window);
  if (!object || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT own = ReadRect(*object);
  POINT origin{0, 0};
  if (object->IsChild() && object->parent) origin = ClientOriginOnScreen(object->parent);
  *rect = RECT{own.left + origin.x, own.top + origin.y, own.right + origin.x, own.bottom + origin.y};
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  if (!IsWindow(window) || !point) return FALSE;
  POINT origin = ClientOriginOnScreen(window);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  if (!IsWindow(window) || !point) return FALSE;
  POINT origin = ClientOriginOnScreen(window);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}
