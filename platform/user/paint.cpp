// Update regions and painting: invalidation, WM_PAINT when nothing else is waiting, and the
// DCs of BeginPaint (with the background erased through WM_ERASEBKGND) and GetDC.
#include "../gdi/device_context.h"
#include "paint_internal.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

Region ClientRegion(const WindowObject& window) {
  std::lock_guard guard(WindowsMutex());
  return gdi::RegionOfRect(ClientRectOf(window));
}

Region& UpdateOf(WindowObject& window) {
  if (!window.update) window.update = XCreateRegion();
  return window.update;
}

// Adds (or with `validate` removes) a region in client coordinates to the update region.
void ChangeUpdate(WindowObject& window, Region area, bool validate) {
  Region& update = UpdateOf(window);
  if (validate) {
    XSubtractRegion(update, area, update);
    if (XEmptyRegion(update)) window.erasePending = false;
    return;
  }
  Region client = ClientRegion(window);
  XIntersectRegion(area, client, client);
  XUnionRegion(update, client, update);
  XDestroyRegion(client);
}

Region AreaOf(const WindowObject& window, const RECT* rect, HRGN region) {
  if (region) {
    auto object = gdi::FindObjectOf<gdi::RegionObject>(region);
    Region copy = XCreateRegion();
    if (object) XUnionRegion(object->region, copy, copy);
    return copy;
  }
  return rect ? gdi::RegionOfRect(*rect) : ClientRegion(window);
}

bool HasUpdate(const WindowObject& window) { return window.update && !XEmptyRegion(window.update); }

void EraseNow(const std::shared_ptr<WindowObject>& window) {
  if (!window->erasePending || !HasUpdate(*window)) return;
  window->erasePending = false;
  HDC dc = GetDC(window->handle);
  if (!dc) return;
  if (gdi::DeviceContext* context = gdi::FindDc(dc)) {
    XIntersectRegion(context->clip, window->update, context->clip);
    context->ApplyClip();
  }
  CallProcedure(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseDC(window->handle, dc);
}

void Redraw(const std::shared_ptr<WindowObject>& window, const RECT* rect, HRGN region, UINT flags) {
  if (flags & (RDW_INVALIDATE | RDW_VALIDATE)) {
    Region area = AreaOf(*window, rect, region);
    ChangeUpdate(*window, area, (flags & RDW_VALIDATE) != 0);
    XDestroyRegion(area);
  }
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
    if (HasUpdate(*window) && IsVisibleOnScreen(window->handle)) return window->handle;
  }
  return nullptr;
}

void AddExposure(WindowObject& window, const RECT& rect) {
  Region area = gdi::RegionOfRect(rect);
  ChangeUpdate(window, area, false);
  XDestroyRegion(area);
  window.erasePending = true;
}

void InvalidateClient(WindowObject& window, const RECT* rect, bool erase) {
  Region area = rect ? gdi::RegionOfRect(*rect) : ClientRegion(window);
  ChangeUpdate(window, area, false);
  XDestroyRegion(area);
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

BOOL ValidateRect(HWND window, const RECT* rect) {
  auto object = FindOwnWindow(window);
  if (!object) return FALSE;
  Region area = AreaOf(*object, rect, nullptr);
  ChangeUpdate(*object, area, true);
  XDestroyRegion(area);
  return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase) {
  auto object = FindOwnWindow(window);
  if (!object) return FALSE;
  RECT box = object->update ? tolvane::gdi::BoxOf(object->update) : RECT{};
  if (rect) *rect = box;
  if (erase && HasUpdate(*object)) EraseNow(object);
  return !IsRectEmpty(&box);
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
  if (HasUpdate(*object) && IsVisibleOnScreen(window)) CallProcedure(object, WM_PAINT, 0, 0);
  return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  auto object = FindOwnWindow(window);
  if (!object || !paint) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HideCaretForPaint(window);
  Region update = object->update ? object->update : XCreateRegion();
  object->update = nullptr;
  const bool erase = object->erasePending;
  object->erasePending = false;
  *paint = PAINTSTRUCT{};
  HDC dc = tolvane::gdi::BeginPaintDc(window, update, object->ownDc, &paint->rcPaint);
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
    tolvane::gdi::ResetWindowDc(object->ownDc);
    return object->ownDc;
  }
  return tolvane::gdi::CreateWindowDc(window, false, (object->windowClass->style & CS_OWNDC) && !object->ownDc);
}

HDC GetWindowDC(HWND window) { return tolvane::gdi::CreateWindowDc(window, true, false); }

int ReleaseDC(HWND, HDC dc) {
  tolvane::gdi::DeviceContext* context = tolvane::gdi::FindDc(dc);
  if (!context) return 0;
  XFlush(context->display);
  if (!context->persistent) tolvane::gdi::DestroyDc(dc);
  return 1;
}
