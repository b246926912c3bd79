// Update regions and painting: invalidation, WM_PAINT when nothing else is waiting, and the
// DCs of BeginPaint (with the background erased through WM_ERASEBKGND) and GetDC.
#include <optional>
#include <utility>

#include "../gdi/window_drawing.h"
#include "paint_internal.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

x11::Region ClientRegion(const WindowObject& window) {
  std::lock_guard guard(WindowsMutex());
  return x11::Region(ClientRectOf(window));
}

// Adds (or with `validate` removes) a region in client coordinates to the update region.
void ChangeUpdate(WindowObject& window, const x11::Region& area, bool validate) {
  if (validate) {
    window.update.Subtract(area);
    if (window.update.IsEmpty()) window.erasePending = false;
    return;
  }
  x11::Region inside = ClientRegion(window);
  inside.Intersect(area);
  window.update.Unite(inside);
}

x11::Region AreaOf(const WindowObject& window, const RECT* rect, HRGN region) {
  if (region) return gdi::RegionOfHandle(region);
  return rect ? x11::Region(*rect) : ClientRegion(window);
}

bool HasUpdate(const WindowObject& window) { return !window.update.IsEmpty(); }

bool IsObscured(const WindowObject& window) {
  std::lock_guard guard(WindowsMutex());
  return window.obscured;
}

// What a DC from GetDC may touch: nothing of a window that is wholly covered, so that its
// clip box tells the caller there is nothing to draw.
RECT DrawableClientRect(const WindowObject& window) {
  std::lock_guard guard(WindowsMutex());
  return window.obscured ? RECT{} : ClientRectOf(window);
}

std::optional<gdi::WindowSurface> SurfaceOf(HWND window, bool wholeWindow) {
  auto object = FindWindowObject(window);
  if (!object) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return std::nullopt;
  }
  const x11::Connection* connection = ThreadConnection();
  if (!connection) return std::nullopt;
  std::lock_guard guard(WindowsMutex());
  const RECT& outer = object->rect;
  RECT area = wholeWindow ? RECT{0, 0, outer.right - outer.left, outer.bottom - outer.top} : ClientRectOf(*object);
  return gdi::WindowSurface{connection, object->server.id(), area};
}

HDC CreateDc(HWND window, bool wholeWindow, bool persistent) {
  auto surface = SurfaceOf(window, wholeWindow);
  return surface ? gdi::CreateWindowDc(*surface, persistent) : nullptr;
}

void EraseNow(const std::shared_ptr<WindowObject>& window) {
  if (!window->erasePending || !HasUpdate(*window)) return;
  window->erasePending = false;
  HDC dc = GetDC(window->handle);
  if (!dc) return;
  gdi::LimitDc(dc, window->update);
  CallProcedure(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseDC(window->handle, dc);
}

void Redraw(const std::shared_ptr<WindowObject>& window, const RECT* rect, HRGN region, UINT flags) {
  if (flags & (RDW_INVALIDATE | RDW_VALIDATE)) ChangeUpdate(*window, AreaOf(*window, rect, region), (flags & RDW_VALIDATE) != 0);
  if (flags & RDW_ERASE) window->erasePending = true;
  if (flags & RDW_NOERASE) window->erasePending = false;
  if ((flags & RDW_FRAME) && (flags & RDW_INVALIDATE)) PaintScrollBars(*window);
  if (flags & RDW_ALLCHILDREN) {
    std::vector<HWND> children;
    {
      std::lock_guard guard(WindowsMutex());
      children = window->children;
    }
    for (HWND child : children)
      if (auto object = FindOwnWindow(child)) Redraw(object, nullptr, nullptr, flags & ~RDW_UPDATENOW);
  }
  if (flags & RDW_ERASENOW) EraseNow(window);
  if (flags & RDW_UPDATENOW) UpdateWindow(window->handle);
}

}  // namespace

HWND WindowNeedingPaint(ThreadState& thread, HWND only) {
  for (auto& window : AllWindows()) {
    if (window->threadId != thread.threadId || (only && window->handle != only)) continue;
    if (HasUpdate(*window) && IsVisibleOnScreen(window->handle) && !IsObscured(*window)) return window->handle;
  }
  return nullptr;
}

void AddExposure(WindowObject& window, const RECT& rect) {
  ChangeUpdate(window, x11::Region(rect), false);
  window.erasePending = true;
}

void InvalidateClient(WindowObject& window, const RECT* rect, bool erase) {
  ChangeUpdate(window, rect ? x11::Region(*rect) : ClientRegion(window), false);
  if (erase) window.erasePending = true;
}

}  // namespace tolvane::user

using namespace tolvane::user;

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  if (!window) {
    for (auto& top : AllWindows(true)) InvalidateRect(top->handle, nullptr, erase);
    return TRUE;
  }
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT copy = rect ? *rect : RECT{};
  bool whole = rect == nullptr;
  return static_cast<BOOL>(RunOnOwnerThread(window, [=]() -> LRESULT {
    auto object = FindOwnWindow(window);
    if (object) InvalidateClient(*object, whole ? nullptr : &copy, erase != FALSE);
    return TRUE;
  }));
}

BOOL RedrawWindow(HWND window, const RECT* update, HRGN updateRegion, UINT flags) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT copy = update ? *update : RECT{};
  bool hasRect = update != nullptr;
  return static_cast<BOOL>(RunOnOwnerThread(window, [=]() -> LRESULT {
    if (auto object = FindOwnWindow(window)) Redraw(object, hasRect ? &copy : nullptr, updateRegion, flags);
    return TRUE;
  }));
}

BOOL UpdateWindow(HWND window) {
  auto object = FindOwnWindow(window);
  if (!object) return IsWindow(window);
  if (HasUpdate(*object) && IsVisibleOnScreen(window) && !IsObscured(*object)) CallProcedure(object, WM_PAINT, 0, 0);
  return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  auto object = FindOwnWindow(window);
  if (!object || !paint) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HideCaretForPaint(window);
  tolvane::x11::Region update = std::exchange(object->update, tolvane::x11::Region());
  const bool erase = object->erasePending;
  object->erasePending = false;
  *paint = PAINTSTRUCT{};
  auto surface = SurfaceOf(window, false);
  HDC dc = surface ? tolvane::gdi::BeginPaintDc(*surface, std::move(update), object->ownDc, &paint->rcPaint) : nullptr;
  paint->hdc = dc;
  // The application erases itself when the window's handling of WM_ERASEBKGND did not.
  if (dc && erase) paint->fErase = CallProcedure(object, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  tolvane::gdi::EndPaintDc(paint->hdc);
  ShowCaretAfterPaint(window);
  return TRUE;
}

HDC GetDC(HWND window) {
  auto object = FindWindowObject(window);
  if (!object) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (object->ownDc && object->threadId == GetCurrentThreadId()) {
    tolvane::gdi::ResetWindowDc(object->ownDc, DrawableClientRect(*object));
    return object->ownDc;
  }
  HDC dc = CreateDc(window, false, (object->windowClass->style & CS_OWNDC) && !object->ownDc);
  if (dc && IsObscured(*object)) tolvane::gdi::ResetWindowDc(dc, RECT{});
  return dc;
}

HDC GetWindowDC(HWND window) { return CreateDc(window, true, false); }

int ReleaseDC(HWND, HDC dc) { return tolvane::gdi::ReleaseWindowDc(dc) ? 1 : 0; }
