// A one-line text field for the layer's dialogs: typing, Backspace and Delete, the arrows with
// Shift for a selection, Home and End, Ctrl+A, and Ctrl+C, Ctrl+X and Ctrl+V through the
// clipboard. Its text is the window text (code page 1252).
#include <algorithm>
#include <cstring>
#include <string>

#include "windows_internal.h"

namespace tolvane::user {
namespace {

constexpr UINT kGetSelection = 0x00B0;  // EM_GETSEL
constexpr UINT kSetSelection = 0x00B1;  // EM_SETSEL
// The room between the edge and the text, at 96 dots per inch.
int Margin() { return Scaled(4); }

class FieldData final : public ControlData {
 public:
  HFONT font = nullptr;
  size_t anchor = 0;
  size_t caret = 0;
  int scroll = 0;  // pixels of text left of the visible part
  bool focused = false;
};

std::string TextOf(HWND window) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

HFONT FontOf(const FieldData& data) { return data.font ? data.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int WidthOf(HWND window, const FieldData& data, const std::string& text, size_t count) {
  HDC dc = GetDC(window);
  SelectObject(dc, FontOf(data));
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(std::min(count, text.size())), &size);
  ReleaseDC(window, dc);
  return size.cx;
}

int LineHeight(HWND window, const FieldData& data) { return FontLineHeight(window, FontOf(data)); }

// Keeps the caret inside the visible part and puts the caret there.
void ShowCaretPlace(HWND window, FieldData& data) {
  std::string text = TextOf(window);
  RECT client;
  GetClientRect(window, &client);
  int visible = std::max<int>(client.right - 2 * Margin(), 1);
  int caretX = WidthOf(window, data, text, data.caret);
  if (caretX - data.scroll > visible) data.scroll = caretX - visible;
  if (caretX < data.scroll) data.scroll = caretX;
  if (data.focused) SetCaretPos(Margin() + caretX - data.scroll, (client.bottom - LineHeight(window, data)) / 2);
  InvalidateRect(window, nullptr, FALSE);
}

void Replace(HWND window, FieldData& data, const std::string& insert) {
  std::string text = TextOf(window);
  size_t from = std::min(data.anchor, data.caret), to = std::max(data.anchor, data.caret);
  text.replace(from, to - from, insert);
  DefWindowProcA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  data.anchor = data.caret = from + insert.size();
  ShowCaretPlace(window, data);
}

std::string Selected(HWND window, const FieldData& data) {
  std::string text = TextOf(window);
  size_t from = std::min(data.anchor, data.caret), to = std::max(data.anchor, data.caret);
  return text.substr(from, to - from);
}

void CopySelection(HWND window, const FieldData& data) {
  std::string text = Selected(window, data);
  if (text.empty() || !OpenClipboard(window)) return;
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (memory) {
    memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_TEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

void Paste(HWND window, FieldData& data) {
  if (!OpenClipboard(window)) return;
  std::string text;
  if (HANDLE memory = GetClipboardData(CF_TEXT)) {
    if (const char* bytes = static_cast<const char*>(GlobalLock(memory))) text = bytes;
    GlobalUnlock(memory);
  }
  CloseClipboard();
  text = text.substr(0, text.find_first_of("\r\n"));  // one line only
  Replace(window, data, text);
}

void MoveCaret(HWND window, FieldData& data, size_t to, bool extend) {
  data.caret = to;
  if (!extend) data.anchor = to;
  ShowCaretPlace(window, data);
}

void OnCharacter(HWND window, FieldData& data, WPARAM character) {
  switch (character) {
    case 1:  // Ctrl+A
      data.anchor = 0;
      MoveCaret(window, data, TextOf(window).size(), true);
      return;
    case 3:  // Ctrl+C
      CopySelection(window, data);
      return;
    case 24:  // Ctrl+X
      CopySelection(window, data);
      Replace(window, data, "");
      return;
    case 22:  // Ctrl+V
      Paste(window, data);
      return;
    case 8:
      if (data.anchor == data.caret && data.caret > 0) --data.anchor;
      Replace(window, data, "");
      return;
    default:
      if (character >= 0x20 && character != 0x7f) Replace(window, data, std::string(1, static_cast<char>(character)));
  }
}

void OnKey(HWND window, FieldData& data, WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const size_t length = TextOf(window).size();
  switch (key) {
    case VK_LEFT:
      MoveCaret(window, data, data.caret > 0 ? data.caret - 1 : 0, shift);
      break;
    case VK_RIGHT:
      MoveCaret(window, data, std::min(data.caret + 1, length), shift);
      break;
    case VK_HOME:
      MoveCaret(window, data, 0, shift);
      break;
    case VK_END:
      MoveCaret(window, data, length, shift);
      break;
    case VK_DELETE:
      if (data.anchor == data.caret && data.caret < length) ++data.caret;
      Replace(window, data, "");
      break;
  }
}

size_t IndexAt(HWND window, const FieldData& data, int x) {
  std::string text = TextOf(window);
  int target = x - Margin() + data.scroll;
  for (size_t i = 0; i < text.size(); ++i) {
    int left = WidthOf(window, data, text, i), right = WidthOf(window, data, text, i + 1);
    if (target < (left + right) / 2) return i;
  }
  return text.size();
}

void Paint(HWND window, const FieldData& data, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  RECT inner = client;
  DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  std::string text = TextOf(window);
  SelectObject(dc, FontOf(data));
  int y = (client.bottom - LineHeight(window, data)) / 2;
  int x = Margin() - data.scroll;
  size_t from = std::min(data.anchor, data.caret), to = std::max(data.anchor, data.caret);
  if (!data.focused) from = to = 0;
  const size_t bounds[] = {0, from, to, text.size()};
  for (int part = 0; part < 3; ++part) {
    size_t begin = bounds[part], end = bounds[part + 1];
    if (end <= begin) continue;
    bool selected = part == 1;
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetBkMode(dc, OPAQUE);
    int left = x + WidthOf(window, data, text, begin);
    ExtTextOutA(dc, left, y, ETO_CLIPPED, &inner, text.c_str() + begin, static_cast<UINT>(end - begin), nullptr);
  }
}

}  // namespace

int FontLineHeight(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  ReleaseDC(window, dc);
  return metrics.tmHeight;
}

LRESULT CALLBACK TextFieldProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  FieldData* data = ControlDataFor<FieldData>(window, message);
  if (!data || message == WM_NCCREATE) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_SETTEXT:
      DefWindowProcA(window, message, wParam, lParam);
      data->anchor = data->caret = TextOf(window).size();
      ShowCaretPlace(window, *data);
      return TRUE;
    case WM_SETFONT:
      data->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(data->font);
    case kSetSelection: {
      size_t length = TextOf(window).size();
      auto clampIndex = [length](LPARAM index) { return index < 0 ? length : std::min<size_t>(static_cast<size_t>(index), length); };
      data->anchor = clampIndex(static_cast<LPARAM>(static_cast<int>(wParam)));
      data->caret = clampIndex(static_cast<LPARAM>(static_cast<int>(lParam)));
      ShowCaretPlace(window, *data);
      return 0;
    }
    case kGetSelection:
      return MAKELONG(std::min(data->anchor, data->caret), std::max(data->anchor, data->caret));
    case WM_SETFOCUS:
      data->focused = true;
      CreateCaret(window, nullptr, 1, LineHeight(window, *data));
      ShowCaretPlace(window, *data);
      ShowCaret(window);
      return 0;
    case WM_KILLFOCUS:
      data->focused = false;
      DestroyCaret();
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_CHAR:
      OnCharacter(window, *data, wParam);
      return 0;
    case WM_KEYDOWN:
      OnKey(window, *data, wParam);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window);
      MoveCaret(window, *data, IndexAt(window, *data, GET_X_LPARAM(lParam)), (wParam & MK_SHIFT) != 0);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintControl(window, [&](HDC dc) { Paint(window, *data, dc); });
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace tolvane::user
