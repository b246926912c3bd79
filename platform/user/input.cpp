// Keyboard and mouse: X key and pointer events become WM_KEYDOWN, WM_CHAR (through
// TranslateMessage), mouse button, move and wheel messages with the Windows codes; capture,
// the thread's key state and accelerator tables.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cstdlib>

#include "../win32_resources.h"
#include "../x11/keyboard.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

constexpr int kUnknownKey = 0xDF;  // VK_OEM_8: a key that types something but has no code of its own
constexpr UINT kDoubleClickMilliseconds = 500;

bool IsExtendedKey(unsigned long keysym) {
  switch (keysym) {
    case XK_Left: case XK_Right: case XK_Up: case XK_Down: case XK_Home: case XK_End: case XK_Prior:
    case XK_Next: case XK_Insert: case XK_Delete: case XK_Control_R: case XK_Alt_R: case XK_KP_Enter:
    case XK_KP_Divide:
      return true;
    default:
      return false;
  }
}

WPARAM MouseKeys(unsigned state) {
  WPARAM keys = 0;
  if (state & Button1Mask) keys |= MK_LBUTTON;
  if (state & Button2Mask) keys |= MK_MBUTTON;
  if (state & Button3Mask) keys |= MK_RBUTTON;
  if (state & ShiftMask) keys |= MK_SHIFT;
  if (state & ControlMask) keys |= MK_CONTROL;
  return keys;
}

WPARAM ButtonKey(unsigned button) {
  switch (button) {
    case Button1:
      return MK_LBUTTON;
    case Button2:
      return MK_MBUTTON;
    case Button3:
      return MK_RBUTTON;
    default:
      return 0;
  }
}

UINT ButtonMessage(unsigned button, bool press) {
  switch (button) {
    case Button1:
      return press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case Button2:
      return press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default:
      return press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
  }
}

LPARAM PointParameter(POINT point) {
  return MAKELPARAM(static_cast<short>(point.x), static_cast<short>(point.y));
}

void Queue(ThreadState& thread, HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT screen,
           unsigned state) {
  MSG queued{};
  queued.hwnd = window;
  queued.message = message;
  queued.wParam = wParam;
  queued.lParam = lParam;
  queued.time = GetTickCount();
  queued.pt = screen;
  queued.lPrivate = state;
  // Moves are merged: only the latest position of a run of moves is kept.
  if (message == WM_MOUSEMOVE && !thread.input.empty() && thread.input.back().message == WM_MOUSEMOVE &&
      thread.input.back().hwnd == window) {
    thread.input.back() = queued;
    return;
  }
  thread.input.push_back(queued);
}

struct MouseTarget {
  std::shared_ptr<WindowObject> window;
  POINT point;  // client coordinates of the target
};

// The window that gets a mouse message: the capture window, or the window under the pointer
// (a disabled child passes the mouse on to its parent).
MouseTarget FindMouseTarget(ThreadState& thread, HWND eventWindow, POINT eventPoint, POINT screen) {
  if (thread.capture) {
    if (auto capture = FindOwnWindow(thread.capture)) {
      POINT origin = ClientOriginOnScreen(capture->handle);
      return MouseTarget{capture, POINT{screen.x - origin.x, screen.y - origin.y}};
    }
  }
  auto window = FindOwnWindow(eventWindow);
  POINT point = eventPoint;
  while (window && window->IsChild() && (window->style & WS_DISABLED)) {
    point.x += window->rect.left;
    point.y += window->rect.top;
    window = FindOwnWindow(window->parent);
  }
  return MouseTarget{window, point};
}

bool IsBlocked(HWND window) {
  HWND top = TopLevelOf(window);
  return !top || !IsWindowEnabled(top);
}

void WarnBlockedClick(HWND window) {
  MessageBeep(0);
  HWND top = TopLevelOf(window);
  for (auto& owned : AllWindows(true))
    if (owned->owner == top && (owned->style & WS_VISIBLE) && !(owned->style & WS_DISABLED))
      ActivateTopLevel(owned->handle, true, true);
}

bool InScrollBarStrip(const WindowObject& window, POINT point) {
  RECT client;
  {
    std::lock_guard guard(WindowsMutex());
    client = ClientRectOf(window);
  }
  return (window.vertical.shown || window.horizontal.shown) && (point.x >= client.right || point.y >= client.bottom) &&
         point.x >= 0 && point.y >= 0;
}

UINT CountClick(ThreadState& thread, const WindowObject& window, UINT message, POINT point) {
  DWORD now = GetTickCount();
  bool doubleClick = (window.windowClass->style & CS_DBLCLKS) && thread.lastClickWindow == window.handle &&
                     thread.lastClickMessage == message && now - thread.lastClickTime <= kDoubleClickMilliseconds &&
                     std::abs(point.x - thread.lastClickPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                     std::abs(point.y - thread.lastClickPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  if (doubleClick) {
    thread.lastClickWindow = nullptr;
    return message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
  }
  thread.lastClickWindow = window.handle;
  thread.lastClickMessage = message;
  thread.lastClickTime = now;
  thread.lastClickPoint = point;
  return message;
}

void QueueWheel(ThreadState& thread, const XButtonEvent& event) {
  HWND target = thread.focus ? thread.focus : thread.active ? thread.active : HandleOfXid(event.window);
  if (!FindOwnWindow(target) || IsBlocked(target)) return;
  bool horizontal = event.button == 6 || event.button == 7;
  int delta = (event.button == Button4 || event.button == 7) ? WHEEL_DELTA : -WHEEL_DELTA;
  POINT screen{event.x_root, event.y_root};
  Queue(thread, target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
        MAKEWPARAM(MouseKeys(event.state), static_cast<WORD>(static_cast<short>(delta))), PointParameter(screen),
        screen, event.state);
}

const tolvane::resources::AcceleratorTable* AcceleratorTableOf(HACCEL handle) {
  if (&tolvaneResources == nullptr) return nullptr;
  const auto& table = tolvaneResources;
  for (unsigned i = 0; i < table.acceleratorCount; ++i)
    if (reinterpret_cast<HACCEL>(const_cast<tolvane::resources::AcceleratorTable*>(&table.accelerators[i])) == handle)
      return &table.accelerators[i];
  return nullptr;
}

}  // namespace

void QueueKeyEvent(ThreadState& thread, const XKeyEvent& event) {
  HWND eventWindow = HandleOfXid(event.window);
  if (!FindOwnWindow(eventWindow) || IsBlocked(eventWindow)) return;
  const bool press = event.type == KeyPress;
  KeySym base = XkbKeycodeToKeysym(event.display, static_cast<KeyCode>(event.keycode), 0, 0);
  KeySym effective = NoSymbol;
  unsigned int consumed = 0;
  XkbLookupKeySym(event.display, static_cast<KeyCode>(event.keycode), event.state, &consumed, &effective);
  int key = x11::VirtualKeyOf(base, effective);
  if (key == 0) {
    if (x11::CodePointOf(effective) == 0) return;
    key = kUnknownKey;
  }
  const bool alt = (event.state & Mod1Mask) != 0;
  const bool control = (event.state & ControlMask) != 0;
  // Without a focus window, keys go to the active window as system keys, as documented.
  HWND target = thread.focus;
  bool system = (alt && !control) || key == VK_F10 || key == VK_MENU;
  if (!target) {
    target = thread.active ? thread.active : TopLevelOf(eventWindow);
    system = true;
  }
  bool wasDown = thread.physicalKeys[key] != 0;
  thread.physicalKeys[key] = press;
  UINT message = system ? (press ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (press ? WM_KEYDOWN : WM_KEYUP);
  DWORD flags = 1 | ((event.keycode - 8) & 0xff) << 16;
  if (IsExtendedKey(effective)) flags |= 1u << 24;
  if (alt) flags |= 1u << 29;
  if (wasDown || !press) flags |= 1u << 30;
  if (!press) flags |= 1u << 31;
  Queue(thread, target, message, static_cast<WPARAM>(key), static_cast<LPARAM>(flags), POINT{event.x_root, event.y_root},
        event.state);
}

void HandleButtonEvent(ThreadState& thread, const XButtonEvent& event) {
  const bool press = event.type == ButtonPress;
  POINT screen{event.x_root, event.y_root};
  if (ScrollBarTracking()) {
    if (!press && event.button == Button1) ReleaseScrollBar(screen.x, screen.y);
    return;
  }
  if (event.button >= Button4 && event.button <= 7) {
    if (press) QueueWheel(thread, event);
    return;
  }
  if (event.button > Button3) return;
  MouseTarget target = FindMouseTarget(thread, HandleOfXid(event.window), POINT{event.x, event.y}, screen);
  if (!target.window) return;
  HWND handle = target.window->handle;
  if (IsBlocked(handle)) {
    if (press) WarnBlockedClick(handle);
    return;
  }
  if (press && !thread.capture) {
    HWND top = TopLevelOf(handle);
    if (thread.active != top) ActivateTopLevel(top, true, true);
    if (!FindOwnWindow(handle)) return;
    if (InScrollBarStrip(*target.window, target.point)) {
      if (event.button == Button1) PressScrollBar(*target.window, target.point.x, target.point.y);
      return;
    }
  }
  WPARAM keys = MouseKeys(event.state);
  keys = press ? (keys | ButtonKey(event.button)) : (keys & ~ButtonKey(event.button));
  UINT message = ButtonMessage(event.button, press);
  if (press) message = CountClick(thread, *target.window, message, target.point);
  Queue(thread, handle, message, keys, PointParameter(target.point), screen, event.state);
}

void HandleMotionEvent(ThreadState& thread, const XMotionEvent& event) {
  POINT screen{event.x_root, event.y_root};
  if (ScrollBarTracking()) {
    TrackScrollBar(screen.x, screen.y);
    return;
  }
  MouseTarget target = FindMouseTarget(thread, HandleOfXid(event.window), POINT{event.x, event.y}, screen);
  if (!target.window || IsBlocked(target.window->handle)) return;
  if (!thread.capture && InScrollBarStrip(*target.window, target.point)) return;
  Queue(thread, target.window->handle, WM_MOUSEMOVE, MouseKeys(event.state), PointParameter(target.point), screen,
        event.state);
}

}  // namespace tolvane::user

using namespace tolvane::user;

SHORT GetKeyState(int virtualKey) {
  BYTE state = CurrentThread().keyState[virtualKey & 0xff];
  return static_cast<SHORT>(((state & 0x80) ? 0xFF80 : 0) | (state & 0x01));
}

BOOL TranslateMessage(const MSG* message) {
  if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return FALSE;
  tolvane::x11::Connection* connection = ThreadConnection();
  if (!connection) return FALSE;
  auto keycode = static_cast<KeyCode>(((message->lParam >> 16) & 0xff) + 8);
  unsigned state = message->lPrivate;
  KeySym keysym = NoSymbol;
  unsigned int consumed = 0;
  XkbLookupKeySym(connection->display(), keycode, state, &consumed, &keysym);
  const bool control = (state & ControlMask) != 0;
  const bool alt = (state & Mod1Mask) != 0;
  int character = tolvane::x11::CharacterOf(keysym, control, alt);
  if (character < 0) return FALSE;
  UINT charMessage = (alt && !control) ? WM_SYSCHAR : WM_CHAR;
  // The character is read next: posted messages come before the remaining input.
  PostMessageA(message->hwnd, charMessage, static_cast<WPARAM>(character), message->lParam);
  return TRUE;
}

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR tableName) {
  if (&tolvaneResources != nullptr && IS_INTRESOURCE(tableName)) {
    const auto& table = tolvaneResources;
    auto id = static_cast<unsigned>(reinterpret_cast<uintptr_t>(tableName));
    for (unsigned i = 0; i < table.acceleratorCount; ++i)
      if (table.accelerators[i].id == id && table.accelerators[i].entries)
        return reinterpret_cast<HACCEL>(const_cast<tolvane::resources::AcceleratorTable*>(&table.accelerators[i]));
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

int TranslateAcceleratorA(HWND window, HACCEL handle, LPMSG message) {
  const auto* table = AcceleratorTableOf(handle);
  if (!table || !message || !window) return 0;
  const bool keyDown = message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN;
  const bool character = message->message == WM_CHAR || message->message == WM_SYSCHAR;
  if (!keyDown && !character) return 0;
  // The modifiers as they were when the key went down.
  const unsigned state = message->lPrivate;
  const bool shift = (state & ShiftMask) != 0;
  const bool control = (state & ControlMask) != 0;
  const bool alt = (state & Mod1Mask) != 0;
  for (unsigned i = 0; i < table->count; ++i) {
    const auto& entry = table->entries[i];
    bool virtualKey = (entry.flags & FVIRTKEY) != 0;
    bool matches;
    if (virtualKey) {
      matches = keyDown && entry.key == message->wParam && ((entry.flags & FSHIFT) != 0) == shift &&
                ((entry.flags & FCONTROL) != 0) == control && ((entry.flags & FALT) != 0) == alt;
    } else {
      matches = character && entry.key == message->wParam && ((entry.flags & FALT) != 0) == alt;
    }
    if (matches) {
      SendMessageA(window, WM_COMMAND, MAKEWPARAM(entry.command, 1), 0);
      return 1;
    }
  }
  return 0;
}

BOOL DestroyAcceleratorTable(HACCEL table) { return AcceleratorTableOf(table) != nullptr; }

HWND SetCapture(HWND window) {
  ThreadState& thread = CurrentThread();
  auto object = FindOwnWindow(window);
  if (!object) return nullptr;
  HWND previous = thread.capture;
  thread.capture = window;
  XGrabPointer(object->display, object->xid, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
               GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  XFlush(object->display);
  if (previous && previous != window) SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return previous;
}

BOOL ReleaseCapture() {
  ThreadState& thread = CurrentThread();
  HWND previous = thread.capture;
  thread.capture = nullptr;
  if (thread.connection) {
    XUngrabPointer(thread.connection->display(), CurrentTime);
    XFlush(thread.connection->display());
  }
  if (previous) SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return CurrentThread().capture; }

BOOL GetCursorPos(LPPOINT point) {
  tolvane::x11::Connection* connection = ThreadConnection();
  int x = 0, y = 0;
  if (!point || !connection || !connection->QueryPointer(&x, &y)) return FALSE;
  *point = POINT{x, y};
  return TRUE;
}

UINT GetDoubleClickTime() { return kDoubleClickMilliseconds; }
