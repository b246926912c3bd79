// The default window procedure: window text, closing, painting and erasing with the class
// brush, focus on activation, and WM_MOVE and WM_SIZE after a change of position.
#include <algorithm>
#include <cstring>

#include "paint_internal.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

void StoreText(HWND window, LPCSTR text) {
  auto object = FindWindowObject(window);
  if (!object) return;
  {
    std::lock_guard guard(WindowsMutex());
    object->text = text ? text : "";
  }
  if (!object->IsChild() && object->threadId == GetCurrentThreadId()) ApplyTitle(*object);
}

LRESULT CopyText(HWND window, WPARAM size, LPSTR buffer) {
  auto object = FindWindowObject(window);
  if (!object || !buffer || size == 0) return 0;
  std::lock_guard guard(WindowsMutex());
  size_t length = std::min<size_t>(object->text.size(), size - 1);
  memcpy(buffer, object->text.data(), length);
  buffer[length] = '\0';
  return static_cast<LRESULT>(length);
}

LRESULT EraseBackground(HWND window, HDC dc) {
  auto object = FindWindowObject(window);
  if (!object || !object->windowClass->background) return 0;
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, object->windowClass->background);
  return 1;
}

void SendMoveAndSize(HWND window, const WINDOWPOS& position) {
  auto object = FindWindowObject(window);
  if (!object) return;
  RECT client, rect;
  WPARAM kind;
  {
    std::lock_guard guard(WindowsMutex());
    client = ClientRectOf(*object);
    rect = object->rect;
    kind = SizeKindOf(*object);
  }
  if (!(position.flags & SWP_NOMOVE)) SendMessageA(window, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
  if (!(position.flags & SWP_NOSIZE)) SendMessageA(window, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
}

}  // namespace
}  // namespace tolvane::user

using namespace tolvane::user;

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      if (create && create->lpszName) StoreText(window, create->lpszName);
      return TRUE;
    }
    case WM_SETTEXT:
      StoreText(window, reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case WM_GETTEXT:
      return CopyText(window, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH: {
      auto object = FindWindowObject(window);
      std::lock_guard guard(WindowsMutex());
      return object ? static_cast<LRESULT>(object->text.size()) : 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessageA(window, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(window, SW_MINIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(window, SW_RESTORE);
          break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4) SendMessageA(TopLevelOf(window), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      if (BeginPaint(window, &paint)) EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return EraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(window);
      return 0;
    case WM_NCACTIVATE:
      return TRUE;
    case WM_WINDOWPOSCHANGED:
      if (lParam) SendMoveAndSize(window, *reinterpret_cast<const WINDOWPOS*>(lParam));
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      // Documented: the wheel goes on to the parent of a child window that does not use it.
      HWND parent = (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr;
      return parent ? SendMessageA(parent, message, wParam, lParam) : 0;
    }
    default:
      return 0;
  }
}
