// Windows: creation with the documented message sequence, destruction, showing, enabling,
// text and window words. A window is an X window of its thread's connection; a child window is
// an X subwindow of its parent, and its client area starts at the X window's origin.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "../gdi/window_drawing.h"
#include "paint_internal.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

// A window left to the window manager is made where it goes when there is none: the process's
// windows cascade from the top left corner of the screen.
RECT DefaultTopLevelRect(const x11::Connection& connection, int x, int y, int width, int height) {
  static std::atomic<int> cascade = 0;
  if (width == CW_USEDEFAULT) {
    width = connection.ScreenWidth() * 2 / 3;
    height = connection.ScreenHeight() * 2 / 3;
  }
  if (x == CW_USEDEFAULT) {
    x = 32 + 24 * (cascade++ % 6);
    y = x;
  }
  return RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
}

x11::TopLevelProperties TopLevelPropertiesOf(const WindowObject& window, bool explicitPosition) {
  x11::TopLevelProperties properties;
  properties.rect = window.rect;
  properties.explicitPosition = explicitPosition;
  properties.startIconic = (window.style & WS_MINIMIZE) != 0;
  properties.dialog = window.owner && (window.style & WS_POPUP);
  properties.transientFor = window.owner ? XidOf(window.owner) : 0;
  properties.resizable = (window.style & WS_THICKFRAME) != 0;
  properties.minimizable = (window.style & WS_MINIMIZEBOX) != 0;
  properties.maximizable = (window.style & WS_MAXIMIZEBOX) != 0;
  for (HICON icon : {window.windowClass->icon, window.windowClass->smallIcon})
    if (auto image = IconImageOf(icon)) properties.icons.push_back(*image);
  return properties;
}

// Sends WM_DESTROY to a window and then to its children, parents first.
void SendDestroy(const std::shared_ptr<WindowObject>& window) {
  window->destroying = true;
  CallProcedure(window, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard guard(WindowsMutex());
    children = window->children;
  }
  for (HWND child : children)
    if (auto object = FindWindowObject(child)) SendDestroy(object);
}

// Sends WM_NCDESTROY to the children and then to the window, and removes them all.
void SendNcDestroy(const std::shared_ptr<WindowObject>& window) {
  std::vector<HWND> children;
  {
    std::lock_guard guard(WindowsMutex());
    children = window->children;
  }
  for (HWND child : children)
    if (auto object = FindWindowObject(child)) SendNcDestroy(object);
  CallProcedure(window, WM_NCDESTROY, 0, 0);
  ForgetWindow(*window);
}

void NotifyParent(const WindowObject& window, UINT event) {
  if (!window.IsChild() || !window.parent || (window.exStyle & WS_EX_NOPARENTNOTIFY)) return;
  SendMessageA(window.parent, WM_PARENTNOTIFY, MAKEWPARAM(event, window.id), reinterpret_cast<LPARAM>(window.handle));
}

}  // namespace

// The X map state follows WS_VISIBLE; a child of zero width or height stays unmapped, since an X
// window cannot be empty.
void SyncMapState(WindowObject& window) {
  bool wanted = (window.style & WS_VISIBLE) && !window.iconic;
  if (window.IsChild()) wanted = wanted && window.rect.right > window.rect.left && window.rect.bottom > window.rect.top;
  if (wanted == window.mapRequested) return;
  window.mapRequested = wanted;
  if (wanted) {
    if (window.IsChild()) window.server.Map();
    else window.server.MapRaised();
  } else if (window.IsChild()) {
    window.server.Unmap();
  } else {
    window.server.Withdraw();
  }
}

namespace {

void SetStyleBits(WindowObject& window, DWORD bits, bool on) {
  std::lock_guard guard(WindowsMutex());
  window.style = on ? (window.style | bits) : (window.style & ~bits);
}

// Another top-level window of the thread to activate when the active one goes away.
HWND NextToActivate(const WindowObject& leaving) {
  if (leaving.owner && IsWindowVisible(leaving.owner) && IsWindowEnabled(leaving.owner)) return leaving.owner;
  for (auto& window : AllWindows(true)) {
    if (window.get() == &leaving || window->threadId != leaving.threadId) continue;
    if ((window->style & WS_VISIBLE) && !(window->style & WS_DISABLED) && !window->iconic) return window->handle;
  }
  return nullptr;
}

void HandOverActivation(WindowObject& window) {
  ThreadState& thread = CurrentThread();
  if (thread.active != window.handle) {
    LoseFocusWithin(window.handle);
    return;
  }
  if (HWND next = NextToActivate(window)) ActivateTopLevel(next, false, true);
  else DeactivateThread(thread);
}

bool ShowOwn(const std::shared_ptr<WindowObject>& window, int command) {
  bool wasVisible = (window->style & WS_VISIBLE) != 0;
  switch (command) {
    case SW_HIDE:
      if (!wasVisible) return false;
      CallProcedure(window, WM_SHOWWINDOW, FALSE, 0);
      SetStyleBits(*window, WS_VISIBLE, false);
      SyncMapState(*window);
      if (!window->IsChild()) HandOverActivation(*window);
      else LoseFocusWithin(window->handle);
      return true;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      if (!wasVisible) {
        CallProcedure(window, WM_SHOWWINDOW, TRUE, 0);
        SetStyleBits(*window, WS_VISIBLE, true);
      }
      if (!window->IsChild() && !window->iconic) {
        SetIconic(*window, true, true);
        HandOverActivation(*window);
      }
      return wasVisible;
    default:
      break;
  }
  if (!wasVisible) {
    CallProcedure(window, WM_SHOWWINDOW, TRUE, 0);
    SetStyleBits(*window, WS_VISIBLE, true);
    InvalidateClient(*window, nullptr, true);
  }
  // Restoring a minimised window brings it back as it was, maximised or not; restoring a window
  // that shows maximised, or showing it normally, gives it back its former size.
  if (command == SW_MAXIMIZE) AskMaximized(window, true);
  else if (window->maximized && (command == SW_SHOWNORMAL || (command == SW_RESTORE && !window->iconic)))
    AskMaximized(window, false);
  if (window->iconic && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE) SetIconic(*window, false, true);
  SyncMapState(*window);
  bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && !window->IsChild() &&
                  !(window->style & WS_DISABLED);
  if (activate) ActivateTopLevel(window->handle, false, true);
  return wasVisible;
}

}  // namespace

void ForgetWindow(WindowObject& window) {
  auto thread = window.thread.lock();
  if (thread && thread->threadId == GetCurrentThreadId()) {
    ForgetWindowMessages(*thread, window.handle);
    ForgetFocusOf(*thread, window.handle);
    ForgetCaretOf(window.handle);
    if (thread->capture == window.handle) thread->capture = nullptr;
  }
  if (window.ownDc) {
    gdi::DestroyDc(window.ownDc);
    window.ownDc = nullptr;
  }
  window.control.reset();
  UnregisterWindowObject(window.handle);
}

bool IsVisibleOnScreen(HWND window) {
  std::lock_guard guard(WindowsMutex());
  while (window) {
    auto object = FindWindowObjectLocked(window);
    if (!object || !(object->style & WS_VISIBLE) || object->iconic) return false;
    if (!object->IsChild()) return true;
    window = object->parent;
  }
  return false;
}

void ApplyTitle(const WindowObject& window) {
  if (window.IsChild()) return;
  window.server.SetTitle(window.text);
  window.server.connection()->Flush();
}

}  // namespace tolvane::user

using namespace tolvane::user;

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
  auto windowClass = FindClass(className);
  if (!windowClass) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  const bool child = (style & WS_CHILD) != 0;
  std::shared_ptr<WindowObject> parentObject;
  if (parent) {
    parentObject = FindWindowObject(parent);
    if (!parentObject) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  } else if (child) {
    SetLastError(ERROR_INVALID_PARAMETER);  // a child window needs its parent
    return nullptr;
  }
  tolvane::x11::Connection* connection = ThreadConnection();
  if (!connection) return nullptr;

  auto window = std::make_shared<WindowObject>();
  window->windowClass = windowClass;
  window->procedure = windowClass->procedure;
  window->style = style & ~WS_VISIBLE;  // set when the window is shown, after its creation
  window->exStyle = exStyle;
  window->instance = instance;
  window->threadId = GetCurrentThreadId();
  window->thread = CurrentThreadShared();
  window->extra.assign(static_cast<size_t>(windowClass->windowExtra), 0);
  if (child) {
    window->parent = parent;
    window->id = reinterpret_cast<LONG_PTR>(menu);
    window->rect = RECT{x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y, 0, 0};
    window->rect.right = window->rect.left + std::max(width == CW_USEDEFAULT ? 0 : width, 0);
    window->rect.bottom = window->rect.top + std::max(height == CW_USEDEFAULT ? 0 : height, 0);
  } else {
    window->owner = parent ? TopLevelOf(parent) : nullptr;
    window->rect = DefaultTopLevelRect(*connection, x, y, width, height);
    window->positionChosen = x != CW_USEDEFAULT;
  }
  window->vertical.shown = (style & WS_VSCROLL) != 0;
  window->horizontal.shown = (style & WS_HSCROLL) != 0;
  window->server = tolvane::x11::ServerWindow::Create(*connection, child ? parentObject->server.id() : connection->Root(),
                                                      window->rect, PointerShapeOf(windowClass->cursor), !child);
  window->handle = HandleOfXid(window->server.id());
  RegisterWindowObject(window);
  if (child) {
    std::lock_guard guard(WindowsMutex());
    parentObject->children.push_back(window->handle);
  } else {
    window->server.SetTopLevelProperties(TopLevelPropertiesOf(*window, window->positionChosen));
  }
  if (windowClass->style & CS_OWNDC) window->ownDc = GetDC(window->handle);

  CREATESTRUCTA create{parameter, instance, menu, parent, window->rect.bottom - window->rect.top,
                       window->rect.right - window->rect.left, window->rect.top, window->rect.left,
                       static_cast<LONG>(style), windowName, className, exStyle};
  CBT_CREATEWNDA cbt{&create, nullptr};
  if (CallCbtHooks(HCBT_CREATEWND, reinterpret_cast<WPARAM>(window->handle), reinterpret_cast<LPARAM>(&cbt))) {
    window->server.Destroy();
    ForgetWindow(*window);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!child) RefreshSizeHints(*window);
  if (!CallProcedure(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) ||
      CallProcedure(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DWORD error = GetLastError();
    if (IsWindow(window->handle)) DestroyWindow(window->handle);
    SetLastError(error ? error : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!IsWindow(window->handle)) return nullptr;
  NotifyParent(*window, WM_CREATE);
  if (!window->sizedDuringCreation) {
    RECT client = ClientRectOf(*window);
    CallProcedure(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    CallProcedure(window, WM_MOVE, 0, MAKELPARAM(window->rect.left, window->rect.top));
  }
  if (style & WS_VISIBLE) ShowOwn(window, (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
  connection->Flush();
  return window->handle;
}

BOOL DestroyWindow(HWND window) {
  auto object = FindWindowObject(window);
  if (!object) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (object->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);  // documented: only the creating thread may destroy it
    return FALSE;
  }
  if (object->destroying) return TRUE;
  if (CallCbtHooks(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(window), 0)) return FALSE;
  // Owned windows go first, as documented.
  for (auto& owned : AllWindows(true))
    if (owned->owner == window && owned->threadId == object->threadId) DestroyWindow(owned->handle);

  NotifyParent(*object, WM_DESTROY);
  if (object->style & WS_VISIBLE) {
    SetStyleBits(*object, WS_VISIBLE, false);
    SyncMapState(*object);
    if (!object->IsChild()) HandOverActivation(*object);
  }
  ThreadState& thread = CurrentThread();
  if (thread.capture && (thread.capture == window || IsChild(window, thread.capture))) ReleaseCapture();
  LoseFocusWithin(window);
  const tolvane::x11::ServerWindow server = object->server;
  SendDestroy(object);
  SendNcDestroy(object);
  server.Destroy();
  server.connection()->Flush();
  return TRUE;
}

BOOL IsWindow(HWND window) { return FindWindowObject(window) != nullptr; }

BOOL IsWindowVisible(HWND window) {
  std::lock_guard guard(WindowsMutex());
  while (window) {
    auto object = FindWindowObjectLocked(window);
    if (!object || !(object->style & WS_VISIBLE)) return FALSE;
    if (!object->IsChild()) return TRUE;
    window = object->parent;
  }
  return FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  auto object = FindWindowObject(window);
  std::lock_guard guard(WindowsMutex());
  return object && !(object->style & WS_DISABLED);
}

BOOL IsIconic(HWND window) {
  auto object = FindWindowObject(window);
  std::lock_guard guard(WindowsMutex());
  return object && object->iconic;
}

BOOL IsZoomed(HWND window) {
  auto object = FindWindowObject(window);
  std::lock_guard guard(WindowsMutex());
  return object && object->maximized && !object->iconic;
}

BOOL IsChild(HWND parent, HWND window) {
  std::lock_guard guard(WindowsMutex());
  auto object = FindWindowObjectLocked(window);
  while (object && object->IsChild() && object->parent) {
    if (object->parent == parent) return TRUE;
    object = FindWindowObjectLocked(object->parent);
  }
  return FALSE;
}

BOOL ShowWindow(HWND window, int command) {
  if (!FindWindowObject(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return static_cast<BOOL>(RunOnOwnerThread(window, [window, command]() -> LRESULT {
    auto object = FindWindowObject(window);
    return object ? ShowOwn(object, command) : FALSE;
  }));
}

BOOL EnableWindow(HWND window, BOOL enable) {
  if (!FindWindowObject(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return static_cast<BOOL>(RunOnOwnerThread(window, [window, enable]() -> LRESULT {
    auto object = FindWindowObject(window);
    if (!object) return FALSE;
    bool wasDisabled = (object->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable) return wasDisabled;
    SetStyleBits(*object, WS_DISABLED, !enable);
    if (!enable) {
      ThreadState& thread = CurrentThread();
      if (thread.capture == window) ReleaseCapture();
      if (thread.focus && (thread.focus == window || IsChild(window, thread.focus))) SetFocus(nullptr);
    }
    CallProcedure(object, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
  }));
}

HWND GetParent(HWND window) {
  auto object = FindWindowObject(window);
  if (!object) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::lock_guard guard(WindowsMutex());
  if (object->IsChild()) return object->parent;
  return (object->style & WS_POPUP) ? object->owner : nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
  auto object = FindWindowObject(dialog);
  if (!object) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::lock_guard guard(WindowsMutex());
  for (HWND child : object->children) {
    auto childObject = FindWindowObjectLocked(child);
    if (childObject && childObject->id == id) return child;
  }
  SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  auto object = FindWindowObject(window);
  std::lock_guard guard(WindowsMutex());
  return object && object->IsChild() ? static_cast<int>(object->id) : 0;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  for (auto& window : AllWindows(true)) {
    if (className) {
      auto wanted = FindClass(className);
      if (!wanted || wanted != window->windowClass) continue;
    }
    std::lock_guard guard(WindowsMutex());
    if (windowName && window->text != windowName) continue;
    return window->handle;
  }
  return nullptr;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR text, int maxCount) {
  if (!text || maxCount <= 0) return 0;
  text[0] = '\0';
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND window) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

namespace {

// Reads or writes `size` bytes of the window bytes at `offset`; false when they do not fit.
bool AccessWindowBytes(WindowObject& window, int offset, size_t size, void* read, const void* write) {
  if (offset < 0 || static_cast<size_t>(offset) + size > window.extra.size()) return false;
  if (read) memcpy(read, window.extra.data() + offset, size);
  if (write) memcpy(window.extra.data() + offset, write, size);
  return true;
}

LONG_PTR SpecialWord(const WindowObject& window, int index, bool* ok) {
  *ok = true;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(window.procedure);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(window.instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(window.IsChild() ? window.parent : window.owner);
    case GWL_ID:
      return window.id;
    case GWL_STYLE:
      return static_cast<LONG>(window.style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(window.exStyle);
    case GWLP_USERDATA:
      return window.userData;
    default:
      *ok = false;
      return 0;
  }
}

void SetSpecialWord(WindowObject& window, int index, LONG_PTR value) {
  switch (index) {
    case GWLP_WNDPROC:
      window.procedure = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE:
      window.instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWLP_HWNDPARENT:
      if (!window.IsChild()) window.owner = reinterpret_cast<HWND>(value);
      break;
    case GWL_ID:
      window.id = value;
      break;
    case GWL_STYLE:
      window.style = static_cast<DWORD>(value);
      break;
    case GWL_EXSTYLE:
      window.exStyle = static_cast<DWORD>(value);
      break;
    case GWLP_USERDATA:
      window.userData = value;
      break;
  }
}

template <typename T>
T GetWord(HWND window, int index) {
  auto object = FindWindowObject(window);
  if (!object) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard guard(WindowsMutex());
  T value = 0;
  bool ok;
  if (index >= 0) {
    ok = AccessWindowBytes(*object, index, sizeof(T), &value, nullptr);
  } else {
    // A pointer does not fit the 32-bit word of GetWindowLongA on a 64-bit build.
    ok = !(sizeof(T) < sizeof(LONG_PTR) && index == GWLP_WNDPROC);
    if (ok) value = static_cast<T>(SpecialWord(*object, index, &ok));
  }
  if (!ok) SetLastError(ERROR_INVALID_INDEX);
  return value;
}

template <typename T>
T SetWord(HWND window, int index, T value) {
  auto object = FindWindowObject(window);
  if (!object) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard guard(WindowsMutex());
  T previous = 0;
  bool ok;
  if (index >= 0) {
    ok = AccessWindowBytes(*object, index, sizeof(T), &previous, &value);
  } else {
    ok = !(sizeof(T) < sizeof(LONG_PTR) && index == GWLP_WNDPROC);
    if (ok) previous = static_cast<T>(SpecialWord(*object, index, &ok));
    if (ok) SetSpecialWord(*object, index, value);
  }
  if (!ok) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  // A previous value of 0 is told from a failure by the cleared error, as documented.
  SetLastError(ERROR_SUCCESS);
  return previous;
}

}  // namespace

LONG GetWindowLongA(HWND window, int index) { return GetWord<LONG>(window, index); }
LONG SetWindowLongA(HWND window, int index, LONG newValue) { return SetWord<LONG>(window, index, newValue); }
LONG_PTR GetWindowLongPtrA(HWND window, int index) { return GetWord<LONG_PTR>(window, index); }
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR newValue) {
  return SetWord<LONG_PTR>(window, index, newValue);
}
