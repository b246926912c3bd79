#include "dialog.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "windows_internal.h"

namespace tolvane::user {
namespace {

bool Within(HWND dialog, HWND window) { return window == dialog || IsChild(dialog, window); }

bool TakesFocus(HWND window) {
  char name[64];
  if (!IsWindowVisible(window) || !IsWindowEnabled(window) || !GetClassNameA(window, name, sizeof name)) return false;
  return strcasecmp(name, "button") == 0 || strcasecmp(name, kTextFieldClass) == 0 || strcasecmp(name, kListClass) == 0;
}

bool HoldsTextField(HWND window) {
  char name[64];
  return window && GetClassNameA(window, name, sizeof name) && strcasecmp(name, kTextFieldClass) == 0;
}

void MoveFocus(HWND dialog, bool backwards) {
  auto object = FindOwnWindow(dialog);
  if (!object) return;
  std::vector<HWND> stops;
  {
    std::lock_guard guard(WindowsMutex());
    stops = object->children;
  }
  std::erase_if(stops, [](HWND window) { return !TakesFocus(window); });
  if (stops.empty()) return;
  auto current = std::find(stops.begin(), stops.end(), GetFocus());
  size_t index = current == stops.end() ? 0 : static_cast<size_t>(current - stops.begin());
  index = backwards ? (index + stops.size() - 1) % stops.size() : (current == stops.end() ? 0 : (index + 1) % stops.size());
  SetFocus(stops[index]);
}

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

// Keys typed ahead of a focus change (Tab, then a key at once) were queued for the control that
// had the focus then: they go to the control that has it now, as the user meant.
void FollowFocus(HWND dialog, MSG& message) {
  HWND focus = GetFocus();
  if (IsKeyMessage(message.message) && focus && message.hwnd != focus && Within(dialog, message.hwnd) &&
      IsChild(dialog, focus))
    message.hwnd = focus;
}

// The keys a dialog takes before its controls: Enter, Escape, Tab, and characters that no text
// field takes.
bool HandleDialogKeys(HWND dialog, DialogHost& host, const MSG& message) {
  if (!Within(dialog, message.hwnd)) return false;
  if (message.message == WM_KEYDOWN) {
    switch (message.wParam) {
      case VK_RETURN:
        host.OnEnter(dialog);
        return true;
      case VK_ESCAPE:
        host.OnEscape(dialog);
        return true;
      case VK_TAB:
        MoveFocus(dialog, GetKeyState(VK_SHIFT) < 0);
        return true;
      default:
        return false;
    }
  }
  if (message.message == WM_CHAR && !HoldsTextField(message.hwnd)) return host.OnCharacter(dialog, message.wParam);
  return false;
}

}  // namespace

void DialogHost::RememberFocus(HWND dialog) {
  HWND focus = GetFocus();
  if (focus && IsChild(dialog, focus)) lastFocus_ = focus;
}

void DialogHost::RestoreFocus(HWND dialog) {
  if (lastFocus_ && IsChild(dialog, lastFocus_) && TakesFocus(lastFocus_)) SetFocus(lastFocus_);
  else SetInitialFocus(dialog);
}

LRESULT CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (DialogHost* host = DialogHostOf(window)) {
    if (message == WM_ACTIVATE) {
      if (LOWORD(wParam) == WA_INACTIVE) {
        host->RememberFocus(window);
      } else if (!HIWORD(wParam)) {
        host->RestoreFocus(window);
        return 0;
      }
    }
    bool handled = false;
    LRESULT result = host->Handle(window, message, wParam, lParam, &handled);
    if (handled) return result;
    if (message == WM_CLOSE) {
      host->OnEscape(window);  // the close box answers as Escape does
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateDialogWindow(HWND owner, const std::string& title, const RECT& rect) {
  return CreateWindowExA(WS_EX_DLGMODALFRAME, kDialogClass, title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                         rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, owner, nullptr, nullptr,
                         nullptr);
}

void AttachDialogHost(HWND dialog, std::unique_ptr<DialogHost> host) {
  if (auto object = FindOwnWindow(dialog)) object->control = std::move(host);
}

DialogHost* DialogHostOf(HWND dialog) {
  auto object = FindOwnWindow(dialog);
  return object ? dynamic_cast<DialogHost*>(object->control.get()) : nullptr;
}

int RunModalDialog(HWND dialog, HWND owner, bool taskModal) {
  std::vector<HWND> disabled;
  auto disable = [&](HWND window) {
    if (window && window != dialog && IsWindowEnabled(window)) {
      EnableWindow(window, FALSE);
      disabled.push_back(window);
    }
  };
  if (taskModal) {
    for (auto& window : AllWindows(true))
      if (window->threadId == GetCurrentThreadId()) disable(window->handle);
  } else if (owner) {
    disable(TopLevelOf(owner));
  }

  if (!disabled.empty())
    if (auto object = FindOwnWindow(dialog)) object->server.SetModal();
  ShowWindow(dialog, SW_SHOWNORMAL);
  if (DialogHost* host = DialogHostOf(dialog)) host->SetInitialFocus(dialog);
  bool quit = false;
  int quitCode = 0;
  for (;;) {
    DialogHost* host = DialogHostOf(dialog);
    if (!host || host->ended()) break;
    MSG message;
    if (!GetMessageA(&message, nullptr, 0, 0)) {
      quit = true;
      quitCode = static_cast<int>(message.wParam);
      break;
    }
    host = DialogHostOf(dialog);
    FollowFocus(dialog, message);
    if (host && HandleDialogKeys(dialog, *host, message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // The owner is enabled again before the dialog goes, so that it takes the activation back.
  for (auto it = disabled.rbegin(); it != disabled.rend(); ++it) EnableWindow(*it, TRUE);
  DialogHost* host = DialogHostOf(dialog);
  int result = host && !quit ? host->result() : 0;
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (quit) PostQuitMessage(quitCode);
  return result;
}

HFONT DialogFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

SIZE MeasureText(HDC dc, const std::string& text) {
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

void CentreOnWorkArea(HWND window) {
  RECT rect{}, ownerRect{};
  const auto object = FindWindowObject(window);
  const HWND owner = object ? object->owner : nullptr;
  const bool hasOwner = owner && GetWindowRect(owner, &ownerRect);
  const RECT area = WorkAreaNear(hasOwner ? &ownerRect : nullptr);
  GetWindowRect(window, &rect);
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace tolvane::user
