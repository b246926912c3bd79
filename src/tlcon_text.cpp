// The text window: painting the line database with the selection, the scroll bars and their
// requests, bringing a position into view, the wheel and the input caret.
#include "edgui.h"
#include "tlcon.h"

namespace {

// Paints outside WM_PAINT come at most once a frame; the rest wait for the paint timer.
constexpr DWORD kFrameMilliseconds = 16;
constexpr UINT_PTR kPaintTimer = 2;
constexpr int32_t kNoColumn = -1;
constexpr int32_t kOpenEnd = 0x7fffffff;

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

int32_t LineLength(const LineDatabase* lines, int32_t line) {
  return lines->lineStarts[line + 1] - lines->lineStarts[line] - 1;
}

struct Selection {
  int32_t empty;
  int32_t startLine, startColumn, endLine, endColumn;
};

// The selected columns of one line: [start, end), end kOpenEnd when its line feed is selected too.
void SelectedColumns(const Selection& selection, int32_t line, int32_t* start, int32_t* end) {
  *start = *end = kNoColumn;
  if (selection.empty || line < selection.startLine || line > selection.endLine) return;
  *start = line == selection.startLine ? selection.startColumn : 0;
  *end = line == selection.endLine ? selection.endColumn : kOpenEnd;
}

void FillWith(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, HBRUSH brush) {
  if (right <= left || bottom <= top) return;
  RECT area{left, top, right, bottom};
  FillRect(dc, &area, brush);
}

// Draws one line's visible characters in runs, then fills the rest of its row.
void DrawLine(HDC dc, const ConsoleState* state, const Selection& selection, int32_t line, const RECT& row,
              int32_t active, HBRUSH selectionBrush, HBRUSH white) {
  const LineDatabase* lines = state->lines;
  const char* text = lines->text + lines->lineStarts[line];
  const int32_t length = LineLength(lines, line);
  // Characters past the right edge are never seen: runs stop one column beyond it.
  const int32_t lastVisible = state->leftColumn + state->visibleColumns + 1;
  int32_t selStart, selEnd;
  SelectedColumns(selection, line, &selStart, &selEnd);
  int32_t x = row.left;
  for (int32_t column = state->leftColumn; column < length && column < lastVisible;) {
    const bool selected = active && selStart != kNoColumn && selStart <= column && column < selEnd;
    int32_t end =
        selected ? Min(selEnd, length) : (active && selStart != kNoColumn && column < selStart ? selStart : length);
    end = Min(end, lastVisible);
    RECT cells{x, row.top, x + (end - column) * charWidth, row.bottom};
    if (selected) {
      SetTextColor(dc, RGB(255, 255, 255));
      SetBkColor(dc, selectionColour);
    }
    ExtTextOutA(dc, x, row.top, ETO_OPAQUE | ETO_CLIPPED, &cells, text + column, static_cast<UINT>(end - column),
                nullptr);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    x = cells.right;
    column = end;
  }
  FillWith(dc, x, row.top, row.right, row.bottom, active && selEnd == kOpenEnd ? selectionBrush : white);
}

int32_t ColumnX(const ConsoleState* state, int32_t column) {
  return (column - state->leftColumn) * charWidth + state->textRect.left;
}

int32_t LineY(const ConsoleState* state, int32_t line) {
  return (line - state->topLine) * charHeight + state->textRect.top;
}

// The outline of a selection while the console is not the foreground window.
void OutlineSelection(HDC dc, const ConsoleState* state, const Selection& selection) {
  const RECT& area = state->textRect;
  const int32_t startY = LineY(state, selection.startLine);
  const int32_t endY = LineY(state, selection.endLine);
  if (selection.startLine == selection.endLine) {
    RECT piece{ColumnX(state, selection.startColumn), startY, ColumnX(state, selection.endColumn), startY + charHeight};
    FrameRect(dc, &piece, frameBrush);
    return;
  }
  HRGN outline = CreateRectRgn(ColumnX(state, selection.startColumn), startY, area.right, startY + charHeight);
  if (selection.endLine > selection.startLine + 1) {
    HRGN middle = CreateRectRgn(area.left, startY + charHeight, area.right, endY);
    CombineRgn(outline, outline, middle, RGN_OR);
    DeleteObject(middle);
  }
  HRGN last = CreateRectRgn(area.left, endY, ColumnX(state, selection.endColumn), endY + charHeight);
  CombineRgn(outline, outline, last, RGN_OR);
  DeleteObject(last);
  FrameRgn(dc, outline, frameBrush, 1, 1);
  DeleteObject(outline);
}

void DrawText(HWND window, HDC dc, int32_t firstLine, int32_t lastLine) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  LineDatabase* lines = state->lines;
  HBRUSH selectionBrush = CreateSolidBrush(selectionColour);
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  const int32_t active = GetForegroundWindow() == FindOwnerWindow(window);
  const RECT& area = state->textRect;
  const int32_t shownRows = (area.bottom - area.top + charHeight - 1) / charHeight;

  const bool all = firstLine == kAllLines;
  bool clearEndRow = false;
  if (all) {
    firstLine = 0;
    lastLine = lines->lineCount;
  } else if (firstLine == lines->lineCount) {
    clearEndRow = true;
  }
  const int32_t from = Max(state->topLine, firstLine);
  const int32_t to = Min(Min(state->topLine + shownRows, lines->lineCount) - 1, lastLine);
  RECT row{area.left, area.top + (from - state->topLine) * charHeight, area.right, 0};
  row.bottom = row.top + charHeight;

  Selection selection{lines->anchor == lines->caret, 0, 0, 0, 0};
  GetOrderedSelection(lines, &selection.startLine, &selection.startColumn, &selection.endLine, &selection.endColumn);
  HideCaret(window);
  SelectObject(dc, consoleFont);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  for (int32_t line = from; line <= to; ++line) {
    DrawLine(dc, state, selection, line, row, active, selectionBrush, white);
    OffsetRect(&row, 0, charHeight);
  }
  DeleteObject(selectionBrush);
  if (!active && !selection.empty) {
    OutlineSelection(dc, state, selection);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
  }
  if (all)
    FillWith(dc, area.left, Max(row.top, area.top), area.right, area.bottom, white);
  else if (clearEndRow && row.top >= area.top)
    FillWith(dc, area.left, row.top, area.right, Min(row.bottom, area.bottom), white);
  FillWith(dc, 0, 0, area.right, area.top, white);
  FillWith(dc, 0, 0, area.left, area.bottom, white);
  ShowCaret(window);
}

void AddPendingLines(ConsoleState* state, int32_t firstLine, int32_t lastLine) {
  if (!state->paintPending) {
    state->paintPending = 1;
    state->pendingFirstLine = firstLine;
    state->pendingLastLine = lastLine;
  } else if (state->pendingFirstLine != firstLine || state->pendingLastLine != lastLine) {
    state->pendingFirstLine = state->pendingLastLine = kAllLines;
  }
}

// A console that is minimised or hidden paints nothing now: it is painted whole when it shows.
bool TextIsHidden(HWND window) { return !IsWindowVisible(window) || IsIconic(GetParent(window)); }

void PaintPendingLines(HWND window) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  if (state->paintTimerSet) {
    KillTimer(window, kPaintTimer);
    state->paintTimerSet = 0;
  }
  if (!state->paintPending) return;
  state->paintPending = 0;
  if (TextIsHidden(window)) return;
  HDC dc = GetDC(window);
  // A window wholly covered by others has nothing to draw into; the system repaints it whole
  // when it shows again.
  RECT drawable;
  if (GetClipBox(dc, &drawable) != NULLREGION) {
    state->lastPaintTime = GetTickCount();
    DrawText(window, dc, state->pendingFirstLine, state->pendingLastLine);
  }
  ReleaseDC(window, dc);
}

void PaintFromMessage(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc) DrawText(window, dc, kAllLines, kAllLines);
  EndPaint(window, &paint);
}

// The thumb position. The message's high word holds only its low 16 bits, which past 65535
// lines would jump back to the start; the bar's own 32-bit track position is taken whenever it
// agrees with them.
int32_t ThumbPosition(HWND window, int bar, WPARAM wParam) {
  const int32_t code = LOWORD(wParam);
  const int32_t lowBits = HIWORD(wParam);
  if (code != SB_THUMBTRACK && code != SB_THUMBPOSITION) return lowBits;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_TRACKPOS;
  if (GetScrollInfo(window, bar, &info) && (info.nTrackPos & 0xffff) == lowBits) return info.nTrackPos;
  return lowBits;
}

void ApplyScroll(HWND window, int bar, int32_t* position, int32_t next) {
  if (next < 0 || next == *position) return;
  *position = next;
  SetScrollPos(window, bar, next, TRUE);
  PlaceCaret(window);
  PaintText(window, 0, kAllLines, kAllLines);
}

void CaretPosition(HWND window, int32_t* x, int32_t* y) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  int32_t line, column;
  GetEndLineColumn(state->lines, &line, &column);
  *x = ColumnX(state, column) - (consoleSettings.caretWidth == 2 ? 1 : 0);
  *y = LineY(state, line);
}

void GainFocus(HWND window) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  const int32_t width = consoleSettings.caretWidth == 3 ? charWidth : consoleSettings.caretWidth;
  CreateCaret(window, nullptr, width, charHeight);
  state->caretShown = 0;  // a new caret starts hidden
  state->hasFocus = 1;
  if (state->status == StatusWaitingForInput) ShowInputCaret(window);
  PaintText(window, 0, kAllLines, kAllLines);
}

void LoseFocus(HWND window) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  // Hidden whatever the status, so that caretShown never outlives the caret it describes.
  HideInputCaret(window);
  state->hasFocus = 0;
  DestroyCaret();
  PaintText(window, 0, kAllLines, kAllLines);
}

LRESULT Wheel(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (wheelDeltaPerLine == 0) return DefWindowProcA(window, message, wParam, lParam);
  ConsoleState* state = ConsoleStateFromWindow(window);
  const int32_t delta = message == WM_MOUSEWHEEL ? static_cast<int16_t>(HIWORD(wParam)) : static_cast<int32_t>(wParam);
  for (int32_t lines = WheelLines(&state->wheelRemainder, delta, wheelDeltaPerLine); lines != 0;
       lines += lines > 0 ? -1 : 1)
    ScrollVertically(window, lines > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  return 0;
}

}  // namespace

LRESULT CALLBACK TextWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetWindowLongA(window, kWordTypeTag, kTextWindowTag);
      SetWindowLongA(window, kWordCreationDone, 1);
      return 0;
    case WM_SIZE:
      LayoutTextArea(window);
      return 0;
    case WM_SETFOCUS:
      GainFocus(window);
      return 0;
    case WM_KILLFOCUS:
      LoseFocus(window);
      return 0;
    case WM_PAINT:
      PaintFromMessage(window);
      return 0;
    case WM_CHAR:
      QueueTypedChar(window, static_cast<int32_t>(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == kPaintTimer) {
        PaintPendingLines(window);
        return 0;
      }
      return HandleTextWindowMouse(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
      return HandleTextWindowMouse(window, message, wParam, lParam);
    case WM_HSCROLL:
      ScrollHorizontally(window, LOWORD(wParam), ThumbPosition(window, SB_HORZ, wParam));
      return 0;
    case WM_VSCROLL:
      ScrollVertically(window, LOWORD(wParam), ThumbPosition(window, SB_VERT, wParam));
      return 0;
    case WM_MOUSEWHEEL:
      return Wheel(window, message, wParam, lParam);
    default:
      if (wheelMessage != 0 && message == wheelMessage) return Wheel(window, message, wParam, lParam);
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

void PaintText(HWND window, int32_t fromPaintMessage, int32_t firstLine, int32_t lastLine) {
  if (fromPaintMessage) {
    PaintFromMessage(window);
    return;
  }
  ConsoleState* state = ConsoleStateFromWindow(window);
  window = state->textWindow;
  AddPendingLines(state, firstLine, lastLine);
  if (GetTickCount() - state->lastPaintTime >= kFrameMilliseconds) {
    PaintPendingLines(window);
  } else if (!state->paintTimerSet) {
    state->paintTimerSet = SetTimer(window, kPaintTimer, kFrameMilliseconds, nullptr) != 0;
  }
}

void PaintPendingTextNow(HWND window) { PaintPendingLines(ConsoleStateFromWindow(window)->textWindow); }

void UpdateScrollBars(HWND window) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  window = state->textWindow;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMax = state->lines->lineCount + 1;
  info.nPage = static_cast<UINT>(Max(state->visibleRows, 0));
  info.nPos = state->topLine;
  SetScrollInfo(window, SB_VERT, &info, TRUE);
  info.nMax = state->lines->longestLength + 1;
  info.nPage = static_cast<UINT>(Max(state->visibleColumns, 0));
  info.nPos = state->leftColumn;
  SetScrollInfo(window, SB_HORZ, &info, TRUE);
}

void ScrollVertically(HWND window, int32_t code, int32_t thumbPosition) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  const int32_t greatest = GreatestScrollPosition(state->lines->lineCount, state->visibleRows);
  ApplyScroll(state->textWindow, SB_VERT, &state->topLine,
              ScrolledPosition(code, state->topLine, thumbPosition, PageStep(state->visibleRows), greatest));
}

void ScrollHorizontally(HWND window, int32_t code, int32_t thumbPosition) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  const int32_t greatest = GreatestScrollPosition(state->lines->longestLength, state->visibleColumns);
  ApplyScroll(state->textWindow, SB_HORZ, &state->leftColumn,
              ScrolledPosition(code, state->leftColumn, thumbPosition, PageStep(state->visibleColumns), greatest));
}

void ScrollIntoView(HWND window, int32_t repaint, int32_t useEnd) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  window = state->textWindow;
  int32_t line, column;
  if (useEnd)
    GetEndLineColumn(state->lines, &line, &column);
  else
    GetCaretLineColumn(state->lines, &line, &column);
  const bool inside = line >= state->topLine && line <= state->topLine + state->visibleRows - 1 &&
                      column >= state->leftColumn && column <= state->leftColumn + state->visibleColumns - 1;
  if (inside) {
    if (repaint) PaintText(window, 0, kAllLines, kAllLines);
    return;
  }
  ViewOrigin origin =
      ViewOriginFor(line, column, state->topLine, state->leftColumn, state->visibleRows, state->visibleColumns,
                    GreatestScrollPosition(state->lines->lineCount, state->visibleRows),
                    GreatestScrollPosition(state->lines->longestLength, state->visibleColumns));
  if (!repaint && origin.topLine == state->topLine && origin.leftColumn == state->leftColumn) return;
  state->topLine = origin.topLine;
  state->leftColumn = origin.leftColumn;
  PlaceCaret(window);
  UpdateScrollBars(window);
  PaintText(window, 0, kAllLines, kAllLines);
}

void LayoutTextArea(HWND window) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  RECT client;
  if (!GetClientRect(window, &client) ||
      (client.left == 0 && client.top == 0 && client.right == 0 && client.bottom == 0))
    return;
  const int32_t margin = ScalePixels(window, kTextMarginAt96Dpi);
  state->textRect = RECT{client.left + margin, client.top + margin, client.right, client.bottom};
  // Before the console font exists the cells are taken as one pixel.
  state->visibleColumns = Max(client.right - state->textRect.left, 0) / Max(charWidth, 1);
  state->visibleRows = Max(client.bottom - state->textRect.top, 0) / Max(charHeight, 1);
  UpdateScrollBars(window);
  ShowInputCaret(window);
}

void ShowInputCaret(HWND window) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  window = state->textWindow;
  if (!state->hasFocus) return;
  if (state->waitingForLine) {
    PlaceCaret(window);
    if (!state->caretShown) {
      state->caretShown = 1;
      ShowCaret(window);
    }
  } else if (state->caretShown) {
    state->caretShown = 0;
    HideCaret(window);
  }
}

void HideInputCaret(HWND window) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  if (!state->caretShown) return;
  state->caretShown = 0;
  HideCaret(state->textWindow);
}

void PlaceCaret(HWND window) {
  int32_t x, y;
  CaretPosition(window, &x, &y);
  SetCaretPos(x, y);
}

HWND GetTextWindow(HWND window) { return ConsoleStateFromWindow(window)->textWindow; }

LineDatabase* GetLines(HWND window) { return ConsoleStateFromWindow(window)->lines; }
