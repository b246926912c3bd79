// The button bar: its class, font, buttons, measuring, layout and messages.
#include "tltop.h"

#include <cstdlib>
#include <initializer_list>

#include "edgui.h"

namespace {

constexpr int kSlots = 2 * kButtonsPerSet;
constexpr int kRaisedFrameSlot = kSlots;
constexpr int kItems = kSlots + 1;
constexpr int kWideFirstSlot = kButtonsPerSet;
constexpr int kPauseSlots[2] = {0, kWideFirstSlot};

struct ButtonDefinition {
  int labelId;
  int command;
};
const ButtonDefinition kButtons[kSlots] = {
    {IDS_PAUSE_5001, 101}, {IDS_CLOSE_5002, 109}, {IDS_PRINT_5003, 103}, {IDS_SAVE_5004, 104},
    {IDS_COPY_5005, 105},  {IDS_PASTE_5006, 106}, {IDS_PAUSE_5021, 101}, {IDS_CLOSE_5022, 109},
    {IDS_PRINT_5023, 103}, {IDS_SAVE_5024, 104},  {IDS_COPY_5025, 105},  {IDS_PASTE_5026, 106},
};

HBRUSH barBrush;
int32_t barFontSize;
int32_t barFontPending;
HFONT barFont;
int32_t barFontHeight;
int32_t barCharWidth;
int32_t barGap = kButtonGapAt96Dpi;
int32_t buttonsMeasured;
int32_t buttonX[kSlots];
int32_t buttonWidth[kSlots];
int32_t narrowRowWidth;
int32_t wideRowWidth;
int32_t wideThreshold;

void CreateButtonBarFont(HWND bar) {
  char face[256];
  LoadResourceString(IDS_MS_SHELL_DLG, face, sizeof face);
  if (barFont) DeleteObject(barFont);
  barFont = MakePointFont(bar, nullptr, face, barFontSize, 0, 0);
  if (!barFont) ReportFatalError(IDS_CREATE_FONT_FAILED);
  HDC dc = GetDC(bar);
  SelectObject(dc, barFont);
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  barFontHeight = metrics.tmHeight;
  barCharWidth = metrics.tmAveCharWidth;
  ReleaseDC(bar, dc);
  barGap = ScalePixels(bar, kButtonGapAt96Dpi);
}

// The widest label of the set that starts at `first`, read back from its buttons.
int32_t WidestLabel(const HWND* items, int first) {
  HDC dc = GetDC(items[first]);
  SelectObject(dc, barFont);
  int32_t widest = 0;
  for (int slot = first; slot < first + kButtonsPerSet; ++slot) {
    char label[256];
    int length = GetWindowTextA(items[slot], label, sizeof label);
    SIZE extent{0, 0};
    GetTextExtentPoint32A(dc, label, length, &extent);
    if (extent.cx > widest) widest = extent.cx;
  }
  ReleaseDC(items[first], dc);
  return widest;
}

void MeasureButtonBar(const HWND* items) {
  int32_t narrowButton = 0;
  for (int first : {0, kWideFirstSlot}) {
    ButtonRow row = LayOutButtonRow(WidestLabel(items, first), barCharWidth, barGap);
    for (int i = 0; i < kButtonsPerSet; ++i) {
      buttonX[first + i] = row.x[i];
      buttonWidth[first + i] = row.width;
    }
    if (first == 0) {
      narrowRowWidth = row.rowWidth;
      narrowButton = row.width;
    } else {
      wideRowWidth = row.rowWidth;
    }
  }
  wideThreshold = WideSetThreshold(narrowButton, wideRowWidth, barGap);
}

HWND CreateChild(HWND bar, const char* className, const char* text, DWORD style, int id) {
  return CreateWindowExA(0, className, text, style, 0, 0, 0, 0, bar, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                         reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(bar, GWLP_HINSTANCE)), nullptr);
}

LRESULT CreateBar(HWND bar) {
  SetWindowLongA(bar, 0, kButtonBarTag);
  SetWindowLongA(bar, 4, 0);
  HWND* items = static_cast<HWND*>(calloc(kItems, sizeof(HWND)));
  if (!items) return -1;
  SetWindowLongPtrA(bar, 8, reinterpret_cast<LONG_PTR>(items));
  ApplyButtonBarFont(bar);

  char className[256];
  LoadResourceString(IDS_VOREL_CONSOLE_RAISED_FRAME_WINDOW, className, sizeof className);
  items[kRaisedFrameSlot] = CreateChild(bar, className, "", WS_CHILD | WS_DISABLED, 0);
  for (int slot = 0; slot < kSlots; ++slot) {
    char label[256];
    LoadResourceString(kButtons[slot].labelId, label, sizeof label);
    items[slot] = CreateChild(bar, "button", label, WS_CHILD, kButtons[slot].command);
    SendMessageA(items[slot], WM_SETFONT, reinterpret_cast<WPARAM>(barFont), FALSE);
  }
  if (!buttonsMeasured) {
    MeasureButtonBar(items);
    buttonsMeasured = 1;
  }
  SetWindowLongA(bar, 4, 1);
  return 0;
}

void LayOutButtonBar(HWND bar) {
  RECT client;
  if (!GetClientRect(bar, &client) || GetWindowLongA(bar, 4) == 0) return;
  HWND* items = GetButtonBarItems(bar);
  const int32_t h = ButtonHeightFor(barFontHeight, barFontSize);
  const bool wide = client.right >= wideThreshold;
  const int shown = wide ? kWideFirstSlot : 0;
  const int hidden = wide ? 0 : kWideFirstSlot;
  for (int slot = hidden; slot < hidden + kButtonsPerSet; ++slot) ShowWindow(items[slot], SW_HIDE);
  for (int slot = shown; slot < shown + kButtonsPerSet; ++slot) {
    SetWindowPos(items[slot], nullptr, buttonX[slot], 2 * barGap, buttonWidth[slot], h, SWP_NOZORDER);
    ShowWindow(items[slot], SW_SHOWNORMAL);
  }
  SetWindowPos(items[kRaisedFrameSlot], nullptr, barGap, barGap, wide ? wideRowWidth : narrowRowWidth, h + 2 * barGap,
               SWP_NOZORDER);
  ShowWindow(items[kRaisedFrameSlot], SW_SHOWNORMAL);
  RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE);
}

void PaintBottomLine(HWND bar) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(bar, &paint);
  RECT client;
  GetClientRect(bar, &client);
  MoveToEx(dc, client.left, client.bottom - 1, nullptr);
  LineTo(dc, client.right, client.bottom - 1);
  EndPaint(bar, &paint);
}

void ReplaceBarBrush(HWND bar) {
  HBRUSH previous = barBrush;
  barBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  SetClassLongPtrA(bar, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(barBrush));
  if (previous) DeleteObject(previous);
  RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void SetPauseLabels(HWND bar, int narrowId, int wideId) {
  HWND* items = GetButtonBarItems(bar);
  char label[256];
  LoadResourceString(narrowId, label, sizeof label);
  SetWindowTextA(items[kPauseSlots[0]], label);
  LoadResourceString(wideId, label, sizeof label);
  SetWindowTextA(items[kPauseSlots[1]], label);
}

}  // namespace

ATOM RegisterButtonBarClass() {
  barBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  if (!barBrush) ReportFatalError(IDS_CREATE_BRUSH_FAILED);
  char className[256];
  LoadResourceString(IDS_VOREL_CONSOLE_BUTTON_BAR, className, sizeof className);
  WNDCLASSEXA description{};
  description.cbSize = sizeof description;
  description.style = CS_HREDRAW | CS_VREDRAW;
  description.lpfnWndProc = ButtonBarWindowProc;
  // Two 32-bit words and a pointer.
  description.cbWndExtra = 8 + static_cast<int>(sizeof(void*));
  description.hInstance = runnerInstance;
  description.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  description.hbrBackground = barBrush;
  description.lpszClassName = className;
  ATOM atom = RegisterClassExA(&description);
  if (!atom) ReportFatalError(IDS_REGISTER_CLASS_EX_FAILED);
  return atom;
}

void SetButtonBarFontSize(int32_t pointSize) {
  barFontSize = pointSize;
  barFontPending = 1;
}

void ApplyButtonBarFont(HWND bar) {
  if (barFontPending) {
    CreateButtonBarFont(bar);
    barFontPending = 0;
  }
  HWND* items = GetButtonBarItems(bar);
  for (int slot = 0; slot < kSlots; ++slot)
    if (items[slot]) SendMessageA(items[slot], WM_SETFONT, reinterpret_cast<WPARAM>(barFont), FALSE);
}

HWND CreateButtonBar(HWND frame) {
  char className[256];
  LoadResourceString(IDS_VOREL_CONSOLE_BUTTON_BAR, className, sizeof className);
  return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame, nullptr,
                         reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(frame, GWLP_HINSTANCE)), nullptr);
}

int32_t GetButtonBarHeight() { return ButtonBarHeightFor(ButtonHeightFor(barFontHeight, barFontSize), barGap); }

int32_t GetButtonBarWideThreshold() { return wideThreshold; }

void DisablePauseButtons(HWND bar) {
  HWND* items = GetButtonBarItems(bar);
  for (int slot : kPauseSlots) EnableWindow(items[slot], FALSE);
}

void ShowResumeLabels(HWND bar) { SetPauseLabels(bar, IDS_RESUME_5007, IDS_RESUME_5027); }

void ShowPauseLabels(HWND bar) { SetPauseLabels(bar, IDS_PAUSE_5001, IDS_PAUSE_5021); }

HWND* GetButtonBarItems(HWND window) {
  LONG tag = GetWindowLongA(window, 0);
  if (tag != kButtonBarTag) ReportFatalError(IDS_WRONG_WINDOW_TYPE_FOR_CALL, static_cast<int32_t>(tag));
  HWND* items = reinterpret_cast<HWND*>(GetWindowLongPtrA(window, 8));
  if (!items) ReportFatalError(IDS_GET_WINDOW_LONG_FAILED, static_cast<int32_t>(GetLastError()));
  return items;
}

LRESULT CALLBACK ButtonBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return CreateBar(window);
    case WM_SIZE:
      LayOutButtonBar(window);
      return 0;
    case WM_PAINT:
      PaintBottomLine(window);
      return 0;
    case WM_COMMAND: {
      HWND frame = GetParent(window);
      SetFocus(frame);
      return SendMessageA(frame, WM_COMMAND, wParam, lParam);
    }
    case WM_SYSCOLORCHANGE:
      ReplaceBarBrush(window);
      return 0;
    case WM_DESTROY:
      free(reinterpret_cast<void*>(SetWindowLongPtrA(window, 8, 0)));
      return DefWindowProcA(window, message, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
