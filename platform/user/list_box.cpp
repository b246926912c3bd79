#include "list_box.h"

#include <algorithm>
#include <cstring>

#include "windows_internal.h"

namespace tolvane::user {
namespace {

class ListData final : public ControlData {
 public:
  HFONT font = nullptr;
  std::vector<ListRow> rows;
  std::string note;
  int selected = -1;
  int top = 0;  // the first row shown
  int wheelDelta = 0;
  bool focused = false;
};

HFONT FontOf(const ListData& data) { return data.font ? data.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int TextHeight(HWND window, const ListData& data) { return FontLineHeight(window, FontOf(data)); }

int IconSize() { return Scaled(16); }
int RowHeight(HWND window, const ListData& data) { return std::max(TextHeight(window, data), IconSize()) + Scaled(4); }

int VisibleRows(HWND window, const ListData& data) {
  RECT client;
  GetClientRect(window, &client);
  return std::max<int>(1, client.bottom / RowHeight(window, data));
}

int LastTop(HWND window, const ListData& data) {
  return std::max(0, static_cast<int>(data.rows.size()) - VisibleRows(window, data));
}

void UpdateScrollBar(HWND window, ListData& data) {
  data.top = std::clamp(data.top, 0, LastTop(window, data));
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, static_cast<int>(data.rows.size()) - 1),
                  static_cast<UINT>(VisibleRows(window, data)), data.top, 0};
  SetScrollInfo(window, SB_VERT, &info, TRUE);
}

void ScrollTo(HWND window, ListData& data, int top) {
  top = std::clamp(top, 0, LastTop(window, data));
  if (top == data.top) return;
  data.top = top;
  UpdateScrollBar(window, data);
  InvalidateRect(window, nullptr, FALSE);
}

void ScrollIntoView(HWND window, ListData& data, int row) {
  if (row < 0) return;
  int visible = VisibleRows(window, data);
  if (row < data.top) ScrollTo(window, data, row);
  else if (row >= data.top + visible) ScrollTo(window, data, row - visible + 1);
}

void Notify(HWND window, WORD code) {
  if (HWND parent = GetParent(window))
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code), reinterpret_cast<LPARAM>(window));
}

// Selects a row (clamped to the rows) as the user asked, and tells the parent when it changed.
void Select(HWND window, ListData& data, int row) {
  if (data.rows.empty()) return;
  row = std::clamp(row, 0, static_cast<int>(data.rows.size()) - 1);
  ScrollIntoView(window, data, row);
  if (row == data.selected) return;
  data.selected = row;
  InvalidateRect(window, nullptr, FALSE);
  Notify(window, kListSelectionChanged);
}

void OnKey(HWND window, ListData& data, WPARAM key) {
  const int page = std::max(1, VisibleRows(window, data) - 1);
  const int last = static_cast<int>(data.rows.size()) - 1;
  const int from = data.selected;
  switch (key) {
    case VK_UP:
      Select(window, data, from < 0 ? 0 : from - 1);
      break;
    case VK_DOWN:
      Select(window, data, from + 1);
      break;
    case VK_PRIOR:
      Select(window, data, from - page);
      break;
    case VK_NEXT:
      Select(window, data, from < 0 ? page : from + page);
      break;
    case VK_HOME:
      Select(window, data, 0);
      break;
    case VK_END:
      Select(window, data, last);
      break;
  }
}

unsigned char Folded(char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// A typed character selects the next row that begins with it, going round at the end.
void SelectByFirstCharacter(HWND window, ListData& data, char character) {
  const int count = static_cast<int>(data.rows.size());
  for (int step = 1; step <= count; ++step) {
    int row = (std::max(data.selected, -1) + step) % count;
    const std::string& text = data.rows[static_cast<size_t>(row)].text;
    if (!text.empty() && Folded(text[0]) == Folded(character)) {
      Select(window, data, row);
      return;
    }
  }
}

void OnScroll(HWND window, ListData& data, WORD code) {
  const int page = VisibleRows(window, data);
  switch (code) {
    case SB_LINEUP:
      ScrollTo(window, data, data.top - 1);
      break;
    case SB_LINEDOWN:
      ScrollTo(window, data, data.top + 1);
      break;
    case SB_PAGEUP:
      ScrollTo(window, data, data.top - page);
      break;
    case SB_PAGEDOWN:
      ScrollTo(window, data, data.top + page);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(window, SB_VERT, &info);
      ScrollTo(window, data, info.nTrackPos);
      break;
    }
    case SB_TOP:
      ScrollTo(window, data, 0);
      break;
    case SB_BOTTOM:
      ScrollTo(window, data, LastTop(window, data));
      break;
  }
}

void OnWheel(HWND window, ListData& data, int delta) {
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  data.wheelDelta += delta;
  int notches = data.wheelDelta / WHEEL_DELTA;
  data.wheelDelta -= notches * WHEEL_DELTA;
  if (notches) ScrollTo(window, data, data.top - notches * static_cast<int>(std::max(lines, 1u)));
}

int RowAt(HWND window, const ListData& data, int y) {
  int row = data.top + y / RowHeight(window, data);
  return y >= 0 && row < static_cast<int>(data.rows.size()) ? row : -1;
}

// Drawn on a grid of 16 by 16 units that grows with the icon.
RECT Cell(int left, int top, int size, int l, int t, int r, int b) {
  return RECT{left + l * size / 16, top + t * size / 16, left + r * size / 16, top + b * size / 16};
}

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void Frame(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FrameRect(dc, &rect, brush);
  DeleteObject(brush);
}

void DrawFolderIcon(HDC dc, int left, int top, int size) {
  const COLORREF edge = RGB(176, 132, 32);
  RECT tab = Cell(left, top, size, 1, 2, 7, 5), body = Cell(left, top, size, 1, 4, 15, 14);
  Fill(dc, tab, RGB(222, 178, 64));
  Frame(dc, tab, edge);
  Fill(dc, body, RGB(244, 204, 96));
  Frame(dc, body, edge);
}

void DrawFileIcon(HDC dc, int left, int top, int size) {
  RECT page = Cell(left, top, size, 3, 1, 13, 15);
  Fill(dc, page, RGB(255, 255, 255));
  Frame(dc, page, RGB(128, 128, 128));
  for (RECT line : {Cell(left, top, size, 5, 5, 11, 6), Cell(left, top, size, 5, 8, 11, 9), Cell(left, top, size, 5, 11, 9, 12)})
    Fill(dc, line, RGB(170, 170, 170));
}

void Paint(HWND window, const ListData& data, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SelectObject(dc, FontOf(data));
  SetBkMode(dc, TRANSPARENT);
  const int height = RowHeight(window, data), textHeight = TextHeight(window, data), icon = IconSize();
  const int iconLeft = Scaled(4), textLeft = iconLeft + icon + Scaled(6);
  for (int row = data.top; row < static_cast<int>(data.rows.size()); ++row) {
    int y = (row - data.top) * height;
    if (y >= client.bottom) break;
    const ListRow& entry = data.rows[static_cast<size_t>(row)];
    RECT line{0, y, client.right, y + height};
    const bool selected = row == data.selected;
    if (selected) FillRect(dc, &line, GetSysColorBrush(data.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    if (entry.folder) DrawFolderIcon(dc, iconLeft, y + (height - icon) / 2, icon);
    else DrawFileIcon(dc, iconLeft, y + (height - icon) / 2, icon);
    SetTextColor(dc, GetSysColor(selected && data.focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT clip{textLeft, y, client.right - Scaled(2), y + height};
    ExtTextOutA(dc, textLeft, y + (height - textHeight) / 2, ETO_CLIPPED, &clip, entry.text.c_str(),
                static_cast<UINT>(entry.text.size()), nullptr);
  }
  if (!data.note.empty()) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SIZE size{};
    GetTextExtentPoint32A(dc, data.note.c_str(), static_cast<int>(data.note.size()), &size);
    RECT clip = client;
    ExtTextOutA(dc, std::max<int>(Scaled(4), (client.right - size.cx) / 2), Scaled(12), ETO_CLIPPED, &clip,
                data.note.c_str(), static_cast<UINT>(data.note.size()), nullptr);
  }
  if (data.focused && data.selected < 0) {
    RECT inner = client;
    InflateRect(&inner, -1, -1);
    DrawFocusMarks(dc, inner);
  }
}

}  // namespace

void SetListRows(HWND list, std::vector<ListRow> rows, int selected) {
  ListData* data = ControlDataOf<ListData>(list);
  if (!data) return;
  data->rows = std::move(rows);
  data->selected = selected >= 0 && selected < static_cast<int>(data->rows.size()) ? selected : -1;
  data->top = 0;
  UpdateScrollBar(list, *data);
  ScrollIntoView(list, *data, data->selected);
  InvalidateRect(list, nullptr, FALSE);
}

void SetListNote(HWND list, const std::string& note) {
  if (ListData* data = ControlDataOf<ListData>(list)) {
    data->note = note;
    InvalidateRect(list, nullptr, FALSE);
  }
}

int ListSelection(HWND list) {
  ListData* data = ControlDataOf<ListData>(list);
  return data ? data->selected : -1;
}

LRESULT CALLBACK ListProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ListData* data = ControlDataFor<ListData>(window, message);
  if (!data || message == WM_NCCREATE) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_SETFONT:
      data->font = reinterpret_cast<HFONT>(wParam);
      UpdateScrollBar(window, *data);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(data->font);
    case WM_SIZE:
      UpdateScrollBar(window, *data);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      data->focused = message == WM_SETFOCUS;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
      OnKey(window, *data, wParam);
      return 0;
    case WM_CHAR:
      if (wParam > 0x20 && wParam != 0x7f) SelectByFirstCharacter(window, *data, static_cast<char>(wParam));
      return 0;
    case WM_VSCROLL:
      OnScroll(window, *data, LOWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      OnWheel(window, *data, GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(window);
      int row = RowAt(window, *data, GET_Y_LPARAM(lParam));
      if (row < 0) return 0;
      Select(window, *data, row);
      if (message == WM_LBUTTONDBLCLK) Notify(window, kListDoubleClicked);
      return 0;
    }
    case kListGetSelection:
      return data->selected;
    case kListGetCount:
      return static_cast<LRESULT>(data->rows.size());
    case kListGetTopRow:
      return data->top;
    case kListGetRowHeight:
      return RowHeight(window, *data);
    case kListGetText:
    case kListGetTextLength:
    case kListGetFolderMark: {
      if (wParam >= data->rows.size()) return -1;
      const ListRow& row = data->rows[wParam];
      if (message == kListGetFolderMark) return row.folder ? 1 : 0;
      if (message == kListGetText && lParam) memcpy(reinterpret_cast<char*>(lParam), row.text.c_str(), row.text.size() + 1);
      return static_cast<LRESULT>(row.text.size());
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT:
      return PaintControl(window, [&](HDC dc) { Paint(window, *data, dc); });
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace tolvane::user
