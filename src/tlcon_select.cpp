// Selection with the mouse: points mapped to cells, single, double and triple clicks, dragging
// with the mouse captured, auto-scroll while the mouse is beyond the text, and select-all.
#include "tlcon.h"

namespace {

constexpr UINT_PTR kAutoScrollTimer = 1;

// What the text window does after the line database's selection changed.
void ReactToSelectionChange(HWND window, SelectionChange change) {
  if (change == SelectionCleared) {
    ShowInputCaret(window);
    PlaceCaret(window);
  } else if (change == SelectionStarted) {
    HideInputCaret(window);
  }
  if (change != NothingToSelect) ScrollIntoView(window, 1, 0);
}

LRESULT PressButton(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  if (!SelectAtPoint(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), (wParam & MK_SHIFT) != 0, 0))
    return DefWindowProcA(window, message, wParam, lParam);
  SetCapture(window);
  SetTimer(window, kAutoScrollTimer, 1, nullptr);
  state->horizontalTicks = 0;
  state->verticalTicks = 0;
  state->dragging = 1;
  const DWORD now = static_cast<DWORD>(GetMessageTime());
  if (now - state->lastClickTime > GetDoubleClickTime() || !state->clickOnSameCell)
    state->clickCount = 1;
  else
    ++state->clickCount;
  state->lastClickTime = now;
  if (state->clickCount == 2)
    SelectWordAtCaret(window);
  else if (state->clickCount == 3)
    SelectLineAtCaret(window);
  else if (state->clickCount == 4)
    state->clickCount = 1;  // a fourth click is a plain one; a fifth starts a new double click
  return 0;
}

void MoveMouse(HWND window, LPARAM lParam) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  if (!state->dragging) return;
  if (SelectAtPoint(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), 1, 0)) {
    state->horizontalTicks = 0;
    state->verticalTicks = 0;
  }
}

void ReleaseButton(HWND window, LPARAM lParam) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  if (!state->dragging) return;
  SelectAtPoint(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), 1, 0);
  ReleaseCapture();
  KillTimer(window, kAutoScrollTimer);
  state->dragging = 0;
  // Offered once the selection is made, not at every move of a drag.
  OfferSelectionAsPrimary(window);
}

// Scrolls `steps` lines or columns with one scroll-bar code, then lets the selection follow the
// edge that came into view.
void AutoScroll(HWND window, int32_t vertical, int32_t code, int32_t steps, POINT cursor) {
  for (int32_t i = 0; i < steps; ++i) {
    if (vertical)
      ScrollVertically(window, code, 0);
    else
      ScrollHorizontally(window, code, 0);
  }
  SelectAtPoint(window, cursor.x, cursor.y, 1, 1);
}

void AutoScrollTick(HWND window) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  ++state->horizontalTicks;
  ++state->verticalTicks;
  POINT cursor;
  if (!GetCursorPos(&cursor)) return;
  ScreenToClient(window, &cursor);
  const RECT& area = state->textRect;
  if (cursor.x < area.left || cursor.x > area.right) {
    const int32_t steps = TakeAutoScrollSteps(&state->horizontalTicks, kHorizontalAutoScrollStep);
    AutoScroll(window, 0, cursor.x < area.left ? SB_LINELEFT : SB_LINERIGHT, steps, cursor);
  } else {
    state->horizontalTicks = 0;
  }
  if (cursor.y < area.top || cursor.y > area.bottom) {
    const int32_t distance = cursor.y < area.top ? area.top - cursor.y : cursor.y - area.bottom;
    const int32_t steps = TakeAutoScrollSteps(&state->verticalTicks, VerticalAutoScrollStep(distance, charHeight));
    AutoScroll(window, 1, cursor.y < area.top ? SB_LINEUP : SB_LINEDOWN, steps, cursor);
  } else {
    state->verticalTicks = 0;
  }
}

}  // namespace

LRESULT HandleTextWindowMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      return PressButton(window, message, wParam, lParam);
    case WM_MOUSEMOVE:
      MoveMouse(window, lParam);
      return 0;
    case WM_LBUTTONUP:
      ReleaseButton(window, lParam);
      return 0;
    case WM_MBUTTONDOWN:
      PastePrimarySelection(window);
      return 0;
    case WM_TIMER:
      if (wParam == kAutoScrollTimer) AutoScrollTick(window);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

int32_t IsInTextRect(HWND window, int32_t x, int32_t y) {
  return IsPointInRect(ConsoleStateFromWindow(window)->textRect, x, y);
}

int32_t SelectAtPoint(HWND window, int32_t x, int32_t y, int32_t extend, int32_t force) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  window = state->textWindow;
  int32_t row, column;
  if (!MapPointToCell(state->textRect, x, y, charWidth, charHeight, state->visibleRows, state->visibleColumns, force,
                      &row, &column))
    return 0;
  state->clickOnSameCell = row == state->lastClickRow && column == state->lastClickColumn;
  state->lastClickRow = row;
  state->lastClickColumn = column;
  const int32_t line = state->topLine + row;
  column += state->leftColumn;
  if (extend) {
    ReactToSelectionChange(window, ExtendSelection(state->lines, line, column));
    return 1;
  }
  const int32_t hadSelection = SetCaret(state->lines, line, column);
  if (hadSelection) ShowInputCaret(window);
  PlaceCaret(window);
  if (hadSelection) ScrollIntoView(window, 1, 0);
  return 1;
}

void SelectWordAtCaret(HWND window) {
  ReactToSelectionChange(GetTextWindow(window), SelectWord(GetLines(window)));
}

void SelectLineAtCaret(HWND window) {
  ReactToSelectionChange(GetTextWindow(window), SelectLine(GetLines(window)));
}

void SelectAllText(HWND window) {
  HWND textWindow = GetTextWindow(window);
  ReactToSelectionChange(textWindow, SelectAll(GetLines(textWindow)));
  OfferSelectionAsPrimary(textWindow);
}
