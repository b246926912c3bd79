// Activation and keyboard focus. Each thread has an active top-level window and a focus
// window, as on Windows; the layer changes them at once, with WM_ACTIVATE, WM_SETFOCUS and
// WM_KILLFOCUS, and asks the X server (directly, or through an EWMH window manager) to give the
// window the keyboard. Focus events from the server then only report changes made elsewhere.
#include <atomic>

#include "../x11/input_method.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

std::atomic<HWND> foregroundWindow{nullptr};

bool Iconic(HWND window) { return IsIconic(window) != FALSE; }

void SendActivate(HWND window, WORD state, HWND other) {
  SendMessageA(window, WM_NCACTIVATE, state != WA_INACTIVE, 0);
  SendMessageA(window, WM_ACTIVATE, MAKEWPARAM(state, Iconic(window) ? 1 : 0), reinterpret_cast<LPARAM>(other));
}

// Typed text goes through the input context of the active window.
void FocusInputMethod(const ThreadState& thread) {
  if (thread.connection) x11::FocusInputContext(*thread.connection, XidOf(thread.active));
}

bool FocusIsWithin(const ThreadState& thread, HWND window) {
  return thread.focus && (thread.focus == window || IsChild(window, thread.focus));
}

// An enabled window owned by a disabled one takes the activation instead, as a modal dialog
// does for the window it blocks.
HWND EnabledPopupOf(HWND owner) {
  HWND found = nullptr;
  for (auto& window : AllWindows(true))
    if (window->owner == owner && (window->style & WS_VISIBLE) && !(window->style & WS_DISABLED)) found = window->handle;
  return found;
}

}  // namespace

void ActivateTopLevel(HWND window, bool byMouse, bool requestServerFocus) {
  ThreadState& thread = CurrentThread();
  auto object = FindOwnWindow(window);
  if (!object || object->IsChild()) return;
  if (thread.active != window) {
    CBTACTIVATESTRUCT activation{byMouse, thread.active};
    if (CallCbtHooks(HCBT_ACTIVATE, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&activation))) return;
    HWND previous = thread.active;
    if (previous && IsWindow(previous)) SendActivate(previous, WA_INACTIVE, window);
    thread.active = window;
    foregroundWindow = window;
    FocusInputMethod(thread);
    SendActivate(window, byMouse ? WA_CLICKACTIVE : WA_ACTIVE, previous);
    if (thread.focus && !FocusIsWithin(thread, window) && thread.active == window) SetFocus(nullptr);
  }
  if (requestServerFocus) RequestServerFocus(*object);
}

void DeactivateThread(ThreadState& thread) {
  HWND previous = thread.active;
  if (!previous) return;
  thread.active = nullptr;
  HWND expected = previous;
  foregroundWindow.compare_exchange_strong(expected, nullptr);
  FocusInputMethod(thread);
  if (IsWindow(previous)) SendActivate(previous, WA_INACTIVE, nullptr);
  if (HWND focus = thread.focus) {
    thread.focus = nullptr;
    SendMessageA(focus, WM_KILLFOCUS, 0, 0);
  }
}

void RequestServerFocus(WindowObject& window) {
  tolvane::x11::Connection* connection = ThreadConnection();
  if (!connection) return;
  if (!window.viewable) {
    window.focusWhenMapped = true;
    return;
  }
  window.focusWhenMapped = false;
  ThreadState& thread = CurrentThread();
  thread.focusRequestSerial = connection->NextRequestSerial();
  if (connection->HasWindowManager()) window.server.RequestActivation();
  else window.server.TakeFocus();
  connection->Flush();
}

void NoteFocusIn(ThreadState& thread, HWND window, unsigned long serial) {
  if (serial < thread.focusRequestSerial) return;  // an answer to an earlier request
  auto object = FindOwnWindow(window);
  if (!object || object->IsChild()) return;
  if (object->style & WS_DISABLED) {
    if (HWND popup = EnabledPopupOf(window)) ActivateTopLevel(popup, false, true);
    return;
  }
  if (thread.active != window) ActivateTopLevel(window, false, false);
}

void NoteFocusOut(ThreadState& thread, HWND window, unsigned long serial) {
  if (serial < thread.focusRequestSerial) return;
  if (thread.active == window) DeactivateThread(thread);
}

void ForgetFocusOf(ThreadState& thread, HWND window) {
  if (thread.connection) x11::ForgetInputContext(*thread.connection, XidOf(window));
  if (FocusIsWithin(thread, window)) thread.focus = nullptr;
  if (thread.active == window) {
    thread.active = nullptr;
    HWND expected = window;
    foregroundWindow.compare_exchange_strong(expected, nullptr);
  }
}

void LoseFocusWithin(HWND window) {
  if (FocusIsWithin(CurrentThread(), window)) SetFocus(nullptr);
}

}  // namespace tolvane::user

using namespace tolvane::user;

HWND SetFocus(HWND window) {
  ThreadState& thread = CurrentThread();
  HWND previous = thread.focus;
  if (!window) {
    if (CallCbtHooks(HCBT_SETFOCUS, 0, reinterpret_cast<LPARAM>(previous))) return nullptr;
    thread.focus = nullptr;
    if (previous && IsWindow(previous)) SendMessageA(previous, WM_KILLFOCUS, 0, 0);
    return previous;
  }
  auto object = FindOwnWindow(window);
  if (!object) {
    SetLastError(IsWindow(window) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (CallCbtHooks(HCBT_SETFOCUS, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(previous))) return nullptr;
  HWND top = TopLevelOf(window);
  if (thread.active != top) {
    ActivateTopLevel(top, false, true);
    previous = thread.focus;
  }
  if (thread.focus == window) return previous;
  thread.focus = window;
  if (previous && IsWindow(previous)) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (thread.focus == window) SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() { return CurrentThread().focus; }

HWND GetActiveWindow() { return CurrentThread().active; }

HWND GetForegroundWindow() { return foregroundWindow.load(); }

BOOL SetForegroundWindow(HWND window) {
  if (FindWindowObject(window)) {
    HWND top = TopLevelOf(window);
    return static_cast<BOOL>(RunOnOwnerThread(top, [top]() -> LRESULT {
      ActivateTopLevel(top, false, true);
      return TRUE;
    }));
  }
  // A window of another program, such as the IDE's.
  tolvane::x11::Connection* connection = ThreadConnection();
  if (!connection || !window) return FALSE;
  const tolvane::x11::ServerWindow foreign(connection, XidOf(window));
  if (connection->HasWindowManager()) {
    foreign.RequestActivation();
    connection->Flush();
    return TRUE;
  }
  return foreign.TakeFocusChecked();
}
