// The caret: one per thread, owned by one window, hidden as many times as it was hidden before it
// shows, blinking by inverting its rectangle while it is shown.
#include <vector>

#include "windows_internal.h"

namespace tolvane::user {
namespace {

constexpr UINT kBlinkMilliseconds = 530;

// The windows whose paint hid the caret, innermost last.
thread_local std::vector<HWND> hiddenForPaint;

void Invert(const CaretState& caret) {
  auto window = FindOwnWindow(caret.window);
  x11::Connection* connection = ThreadConnection();
  if (!window || !connection || caret.width <= 0 || caret.height <= 0) return;
  RECT client;
  {
    std::lock_guard guard(WindowsMutex());
    client = ClientRectOf(*window);
  }
  window->server.InvertArea(RECT{0, 0, client.right, client.bottom},
                            RECT{caret.x, caret.y, caret.x + caret.width, caret.y + caret.height});
  connection->Flush();
}

void SetDrawn(CaretState& caret, bool drawn) {
  if (caret.drawn == drawn) return;
  Invert(caret);
  caret.drawn = drawn;
}

void Blink() {
  CaretState& caret = CurrentThread().caret;
  if (!caret.window || caret.hideLevel > 0) return;
  SetDrawn(caret, !caret.drawn);
  AddLayerTimer(&caret, kBlinkMilliseconds, Blink);
}

// Shows the caret at once and blinks from now on.
void RestartBlink(CaretState& caret) {
  RemoveLayerTimers(&caret);
  SetDrawn(caret, true);
  AddLayerTimer(&caret, kBlinkMilliseconds, Blink);
}

bool Owns(const CaretState& caret, HWND window) { return caret.window && (!window || caret.window == window); }

}  // namespace

void HideCaretForPaint(HWND window) {
  if (CurrentThread().caret.window != window) return;
  HideCaret(window);
  hiddenForPaint.push_back(window);
}

void ShowCaretAfterPaint(HWND window) {
  if (hiddenForPaint.empty() || hiddenForPaint.back() != window) return;
  hiddenForPaint.pop_back();
  if (CurrentThread().caret.window == window) ShowCaret(window);
}

void ForgetCaretOf(HWND window) {
  CaretState& caret = CurrentThread().caret;
  if (caret.window != window) return;
  RemoveLayerTimers(&caret);
  caret = CaretState{};
}

}  // namespace tolvane::user

using namespace tolvane::user;

BOOL CreateCaret(HWND window, HBITMAP, int width, int height) {
  if (!FindOwnWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  CaretState& caret = CurrentThread().caret;
  if (caret.window) DestroyCaret();
  caret = CaretState{};
  caret.window = window;
  caret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  caret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  return TRUE;
}

BOOL DestroyCaret() {
  CaretState& caret = CurrentThread().caret;
  if (!caret.window) return FALSE;
  RemoveLayerTimers(&caret);
  SetDrawn(caret, false);
  caret = CaretState{};
  return TRUE;
}

BOOL ShowCaret(HWND window) {
  CaretState& caret = CurrentThread().caret;
  if (!Owns(caret, window) || caret.hideLevel == 0) return FALSE;
  if (--caret.hideLevel == 0) RestartBlink(caret);
  return TRUE;
}

BOOL HideCaret(HWND window) {
  CaretState& caret = CurrentThread().caret;
  if (!Owns(caret, window)) return FALSE;
  ++caret.hideLevel;
  RemoveLayerTimers(&caret);
  SetDrawn(caret, false);
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  CaretState& caret = CurrentThread().caret;
  if (!caret.window) return FALSE;
  if (caret.x == x && caret.y == y) return TRUE;
  SetDrawn(caret, false);
  caret.x = x;
  caret.y = y;
  if (caret.hideLevel == 0) RestartBlink(caret);
  return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
  CaretState& caret = CurrentThread().caret;
  if (!point) return FALSE;
  *point = POINT{caret.x, caret.y};
  return TRUE;
}
