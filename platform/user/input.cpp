// Keyboard and mouse: X key and pointer events become WM_KEYDOWN, WM_CHAR (through
// TranslateMessage), mouse button, move and wheel messages with the Windows codes; capture,
// the thread's key state and accelerator tables.
#include <cstdlib>

#include "../common/text_encoding.h"
#include "../win32_resources.h"
#include "../x11/keyboard.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

constexpr int kUnknownKey = 0xDF;  // VK_OEM_8: a key that types something but has no code of its own
constexpr UINT kDoubleClickMilliseconds = 500;

WPARAM MouseKeys(unsigned state) {
  WPARAM keys = 0;
  if (state & x11::kLeftButtonMask) keys |= MK_LBUTTON;
  if (state & x11::kMiddleButtonMask) keys |= MK_MBUTTON;
  if (state & x11::kRightButtonMask) keys |= MK_RBUTTON;
  if (state & x11::kShiftMask) keys |= MK_SHIFT;
  if (state & x11::kControlMask) keys |= MK_CONTROL;
  return keys;
}

WPARAM ButtonKey(unsigned button) {
  switch (button) {
    case x11::kLeftButton:
      return MK_LBUTTON;
    case x11::kMiddleButton:
      return MK_MBUTTON;
    case x11::kRightButton:
      return MK_RBUTTON;
    default:
      return 0;
  }
}

UINT ButtonMessage(unsigned button, bool press) {
  switch (button) {
    case x11::kLeftButton:
      return press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case x11::kMiddleButton:
      return press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default:
      return press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
  }
}

LPARAM PointParameter(POINT point) {
  return MAKELPARAM(static_cast<short>(point.x), static_cast<short>(point.y));
}

// Keeps what the input method typed for TranslateMessage; the number goes with the press. Texts
// of presses that were never translated (an accelerator took them) give way to newer ones, but
// only far beyond what a user types ahead of a busy window; a press whose text is gone is
// translated from its key instead.
DWORD KeepTyped(ThreadState& thread, const std::string& utf8) {
  constexpr size_t kKept = 8192;
  if (thread.typed.size() >= kKept) thread.typed.pop_front();
  if (++thread.lastTyped == 0) thread.lastTyped = 1;
  thread.typed.emplace_back(thread.lastTyped, Utf8ToCp1252(utf8));
  return static_cast<DWORD>(thread.lastTyped) << 16;
}

// The input method also returns the control codes of keys such as Delete, which type nothing on
// the Windows keyboard; those keys are translated from their key alone.
bool IsPrintableText(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char byte : text)
    if (byte < 0x20 || byte == 0x7f) return false;
  return true;
}

std::string TakeTyped(ThreadState& thread, WORD number) {
  for (auto it = thread.typed.begin(); it != thread.typed.end(); ++it) {
    if (it->first != number) continue;
    std::string text = std::move(it->second);
    thread.typed.erase(it);
    return text;
  }
  return {};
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

void QueueWheel(ThreadState& thread, const x11::Event& event) {
  HWND target = thread.focus ? thread.focus : thread.active ? thread.active : HandleOfXid(event.window);
  if (!FindOwnWindow(target) || IsBlocked(target)) return;
  bool horizontal = event.button == x11::kWheelLeft || event.button == x11::kWheelRight;
  int delta = (event.button == x11::kWheelUp || event.button == x11::kWheelRight) ? WHEEL_DELTA : -WHEEL_DELTA;
  POINT screen = event.rootPoint;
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

void QueueKeyEvent(ThreadState& thread, const x11::Event& event) {
  HWND eventWindow = HandleOfXid(event.window);
  if (!FindOwnWindow(eventWindow) || IsBlocked(eventWindow)) return;
  const bool press = event.press;
  // A finished dead-key or Compose sequence comes as a press of no key.
  const bool composed = event.keycode == 0;
  int key = x11::VirtualKeyOf(event.baseKeysym, event.effectiveKeysym);
  if (key == 0) {
    if (x11::CodePointOf(event.effectiveKeysym) == 0 && event.text.empty()) return;
    key = kUnknownKey;
  }
  const bool alt = (event.state & x11::kAltMask) != 0;
  const bool control = (event.state & x11::kControlMask) != 0;
  // What the input method typed wins, except where the key's code is the Windows keyboard's
  // own: control characters, Enter, Backspace, Tab and Escape.
  DWORD typed = 0;
  if (IsPrintableText(event.text) && !alt && !control && !x11::TypesControlCode(event.effectiveKeysym))
    typed = KeepTyped(thread, event.text);
  // Without a focus window, keys go to the active window as system keys, as documented.
  HWND target = thread.focus;
  bool system = (alt && !control) || key == VK_F10 || key == VK_MENU;
  if (!target) {
    target = thread.active ? thread.active : TopLevelOf(eventWindow);
    system = true;
  }
  bool wasDown = thread.physicalKeys[key] != 0;
  if (!composed) thread.physicalKeys[key] = press;
  UINT message = system ? (press ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (press ? WM_KEYDOWN : WM_KEYUP);
  DWORD flags = 1 | (composed ? 0 : ((event.keycode - 8) & 0xff) << 16);
  if (x11::IsExtendedKey(event.effectiveKeysym)) flags |= 1u << 24;
  if (alt) flags |= 1u << 29;
  if ((wasDown && !composed) || !press) flags |= 1u << 30;
  if (!press) flags |= 1u << 31;
  Queue(thread, target, message, static_cast<WPARAM>(key), static_cast<LPARAM>(flags), event.rootPoint,
        event.state | typed);
}

void HandleButtonEvent(ThreadState& thread, const x11::Event& event) {
  const bool press = event.press;
  POINT screen = event.rootPoint;
  if (ScrollBarTracking()) {
    if (!press && event.button == x11::kLeftButton) ReleaseScrollBar(screen.x, screen.y);
    return;
  }
  if (event.button >= x11::kWheelUp && event.button <= x11::kWheelRight) {
    if (press) QueueWheel(thread, event);
    return;
  }
  if (event.button > x11::kRightButton) return;
  MouseTarget target = FindMouseTarget(thread, HandleOfXid(event.window), event.point, screen);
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
      if (event.button == x11::kLeftButton) PressScrollBar(*target.window, target.point.x, target.point.y);
      return;
    }
  }
  WPARAM keys = MouseKeys(event.state);
  keys = press ? (keys | ButtonKey(event.button)) : (keys & ~ButtonKey(event.button));
  UINT message = ButtonMessage(event.button, press);
  if (press) message = CountClick(thread, *target.window, message, target.point);
  Queue(thread, handle, message, keys, PointParameter(target.point), screen, event.state);
}

void HandleMotionEvent(ThreadState& thread, const x11::Event& event) {
  POINT screen = event.rootPoint;
  if (ScrollBarTracking()) {
    TrackScrollBar(screen.x, screen.y);
    return;
  }
  MouseTarget target = FindMouseTarget(thread, HandleOfXid(event.window), event.point, screen);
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
  if (auto number = static_cast<WORD>(message->lPrivate >> 16)) {
    std::string typed = TakeTyped(CurrentThread(), number);
    for (unsigned char character : typed) PostMessageA(message->hwnd, WM_CHAR, character, message->lParam);
    if (!typed.empty()) return TRUE;
  }
  auto keycode = static_cast<unsigned>(((message->lParam >> 16) & 0xff) + 8);
  unsigned state = message->lPrivate & 0xffff;  // above it: the number of a typed text
  unsigned long keysym = tolvane::x11::EffectiveKeysym(*connection, keycode, state);
  const bool control = (state & tolvane::x11::kControlMask) != 0;
  const bool alt = (state & tolvane::x11::kAltMask) != 0;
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
  const bool shift = (state & tolvane::x11::kShiftMask) != 0;
  const bool control = (state & tolvane::x11::kControlMask) != 0;
  const bool alt = (state & tolvane::x11::kAltMask) != 0;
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

HWND SetCapture(HWND window) {
  ThreadState& thread = CurrentThread();
  auto object = FindOwnWindow(window);
  if (!object) return nullptr;
  HWND previous = thread.capture;
  thread.capture = window;
  object->server.GrabPointer();
  object->server.connection()->Flush();
  if (previous && previous != window) SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return previous;
}

BOOL ReleaseCapture() {
  ThreadState& thread = CurrentThread();
  HWND previous = thread.capture;
  thread.capture = nullptr;
  if (thread.connection) thread.connection->UngrabPointer();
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
