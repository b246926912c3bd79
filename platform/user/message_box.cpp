// MessageBoxA as a modal X dialog: the icon, the text with its line breaks, and the buttons of
// the style. Enter chooses the focused button (at first the default one), Escape and the close
// box choose Cancel (or OK when OK is the only button), and a button's first letter chooses it
// for Abort, Retry, Ignore, Yes and No. Without an X display the box is written to standard
// error and the default button is the answer.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "dialog.h"
#include "message_box_text.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

// The box's measures at 96 dots per inch; they grow with the display's resolution.
struct Measures {
  int margin = Scaled(12);
  int iconSize = Scaled(32);
  int buttonHeight = Scaled(23);
  int buttonGap = Scaled(6);
  int minimumButtonWidth = Scaled(75);
};

struct ButtonSpec {
  int id;
  const char* label;
  char mnemonic;  // 0 for none
};

std::vector<ButtonSpec> ButtonsOf(UINT type) {
  const ButtonSpec ok{IDOK, "OK", 0}, cancel{IDCANCEL, "Cancel", 0}, abort{IDABORT, "Abort", 'A'},
      retry{IDRETRY, "Retry", 'R'}, ignore{IDIGNORE, "Ignore", 'I'}, yes{IDYES, "Yes", 'Y'}, no{IDNO, "No", 'N'};
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {ok, cancel};
    case MB_ABORTRETRYIGNORE:
      return {abort, retry, ignore};
    case MB_YESNOCANCEL:
      return {yes, no, cancel};
    case MB_YESNO:
      return {yes, no};
    case MB_RETRYCANCEL:
      return {retry, cancel};
    default:
      return {ok};
  }
}

// The text as lines: broken at line feeds, and wrapped at spaces where wider than `maximum`.
std::vector<std::string> LayOutLines(HDC dc, const std::string& text, int maximum) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    std::string line;
    size_t word = 0;
    while (word <= paragraph.size()) {
      size_t space = paragraph.find(' ', word);
      std::string next = paragraph.substr(word, space == std::string::npos ? std::string::npos : space - word);
      std::string candidate = line.empty() ? next : line + " " + next;
      if (!line.empty() && MeasureText(dc, candidate).cx > maximum) {
        lines.push_back(line);
        line = next;
      } else {
        line = candidate;
      }
      if (space == std::string::npos) break;
      word = space + 1;
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// A disc, drawn row by row.
void FillDisc(HDC dc, int left, int top, int size, HBRUSH brush) {
  const double radius = size / 2.0;
  for (int row = 0; row < size; ++row) {
    double dy = row + 0.5 - radius;
    int half = static_cast<int>(std::sqrt(std::max(0.0, radius * radius - dy * dy)) + 0.5);
    RECT line{left + static_cast<int>(radius) - half, top + row, left + static_cast<int>(radius) + half, top + row + 1};
    FillRect(dc, &line, brush);
  }
}

void FillTriangle(HDC dc, int left, int top, int size, HBRUSH brush) {
  for (int row = 0; row < size; ++row) {
    int half = (row + 1) / 2;
    RECT line{left + size / 2 - half, top + row, left + size / 2 + half + 1, top + row + 1};
    FillRect(dc, &line, brush);
  }
}

void DrawSymbol(HDC dc, int left, int top, int iconSize, const char* symbol, COLORREF colour) {
  LOGFONTA description{};
  description.lfHeight = -iconSize * 5 / 8;
  description.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectA(&description);
  HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  SIZE size = MeasureText(dc, symbol);
  TextOutA(dc, left + (iconSize - size.cx) / 2, top + (iconSize - size.cy) / 2 + 2, symbol, 1);
  SelectObject(dc, previous);
  DeleteObject(font);
}

void DrawIcon(HDC dc, UINT icon, int left, int top, int iconSize) {
  struct Look {
    UINT icon;
    bool triangle;
    COLORREF fill;
    const char* symbol;
    COLORREF ink;
  };
  static const Look looks[] = {
      {MB_ICONHAND, false, RGB(200, 30, 30), "X", RGB(255, 255, 255)},
      {MB_ICONQUESTION, false, RGB(30, 90, 190), "?", RGB(255, 255, 255)},
      {MB_ICONEXCLAMATION, true, RGB(240, 190, 20), "!", RGB(0, 0, 0)},
      {MB_ICONASTERISK, false, RGB(30, 90, 190), "i", RGB(255, 255, 255)},
  };
  for (const auto& look : looks) {
    if (look.icon != icon) continue;
    HBRUSH brush = CreateSolidBrush(look.fill);
    if (look.triangle) FillTriangle(dc, left, top, iconSize, brush);
    else FillDisc(dc, left, top, iconSize, brush);
    DeleteObject(brush);
    DrawSymbol(dc, left, top, iconSize, look.symbol, look.ink);
  }
}

class MessageBoxHost final : public DialogHost {
 public:
  MessageBoxHost(UINT type, std::vector<std::string> lines, int lineHeight)
      : icon_(type & MB_ICONMASK), lines_(std::move(lines)), lineHeight_(lineHeight), buttons_(ButtonsOf(type)) {
    size_t which = (type & MB_DEFMASK) >> 8;
    defaultId_ = buttons_[which < buttons_.size() ? which : 0].id;
  }

  const std::vector<ButtonSpec>& buttons() const { return buttons_; }
  int defaultId() const { return defaultId_; }

  LRESULT Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM, bool* handled) override {
    switch (message) {
      case WM_COMMAND:
        *handled = true;
        if (HIWORD(wParam) == BN_CLICKED && Has(LOWORD(wParam))) End(LOWORD(wParam));
        return 0;
      case WM_PAINT:
        *handled = true;
        Paint(dialog);
        return 0;
      default:
        return 0;
    }
  }

  void SetInitialFocus(HWND dialog) override { SetFocus(GetDlgItem(dialog, defaultId_)); }

  void OnEnter(HWND dialog) override {
    HWND focus = GetFocus();
    int id = focus && GetParent(focus) == dialog ? GetDlgCtrlID(focus) : defaultId_;
    End(Has(id) ? id : defaultId_);
  }

  void OnEscape(HWND) override {
    if (Has(IDCANCEL)) End(IDCANCEL);
    else if (buttons_.size() == 1 && buttons_[0].id == IDOK) End(IDOK);
  }

  bool OnCharacter(HWND, WPARAM character) override {
    for (const auto& button : buttons_) {
      if (button.mnemonic && toupper(static_cast<int>(character)) == button.mnemonic) {
        End(button.id);
        return true;
      }
    }
    return false;
  }

 private:
  bool Has(int id) const {
    return std::any_of(buttons_.begin(), buttons_.end(), [id](const ButtonSpec& button) { return button.id == id; });
  }

  void Paint(HWND dialog) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    if (dc) {
      const Measures m;
      int textLeft = m.margin;
      if (icon_) {
        DrawIcon(dc, icon_, m.margin, m.margin, m.iconSize);
        textLeft += m.iconSize + m.margin;
      }
      SelectObject(dc, DialogFont());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      int textHeight = static_cast<int>(lines_.size()) * lineHeight_;
      int top = m.margin + std::max(0, (icon_ ? m.iconSize - textHeight : 0) / 2);
      for (const auto& line : lines_) {
        TextOutA(dc, textLeft, top, line.c_str(), static_cast<int>(line.size()));
        top += lineHeight_;
      }
    }
    EndPaint(dialog, &paint);
  }

  UINT icon_;
  std::vector<std::string> lines_;
  int lineHeight_;
  std::vector<ButtonSpec> buttons_;
  int defaultId_;
};

int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  HWND dialog = CreateDialogWindow(owner, caption, RECT{0, 0, 1, 1});
  if (!dialog) return 0;
  HDC dc = GetDC(dialog);
  SelectObject(dc, DialogFont());
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  auto lines = LayOutLines(dc, text, std::max(200, GetSystemMetrics(SM_CXSCREEN) * 3 / 5));
  int textWidth = 0;
  for (const auto& line : lines) textWidth = std::max<int>(textWidth, MeasureText(dc, line).cx);
  auto host = std::make_unique<MessageBoxHost>(type, lines, metrics.tmHeight);
  const Measures m;
  int buttonWidth = m.minimumButtonWidth;
  for (const auto& button : host->buttons())
    buttonWidth = std::max<int>(buttonWidth, MeasureText(dc, button.label).cx + 2 * metrics.tmAveCharWidth);
  ReleaseDC(dialog, dc);

  const bool hasIcon = (type & MB_ICONMASK) != 0;
  const int count = static_cast<int>(host->buttons().size());
  const int rowWidth = count * buttonWidth + (count - 1) * m.buttonGap;
  const int contentHeight = std::max(hasIcon ? m.iconSize : 0, static_cast<int>(lines.size()) * metrics.tmHeight);
  const int width =
      std::max(m.margin + (hasIcon ? m.iconSize + m.margin : 0) + textWidth + m.margin, rowWidth + 2 * m.margin);
  const int buttonTop = m.margin + contentHeight + 2 * m.margin;
  const int height = buttonTop + m.buttonHeight + m.margin;
  SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CentreOnWorkArea(dialog);

  int left = (width - rowWidth) / 2;
  for (const auto& button : host->buttons()) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (button.id == host->defaultId() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND child = CreateWindowExA(0, "button", button.label, style, left, buttonTop, buttonWidth, m.buttonHeight, dialog,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(button.id)), nullptr, nullptr);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), 0);
    left += buttonWidth + m.buttonGap;
  }
  AttachDialogHost(dialog, std::move(host));
  return RunModalDialog(dialog, owner, (type & (MB_TASKMODAL | MB_SYSTEMMODAL)) != 0);
}

}  // namespace
}  // namespace tolvane::user

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  using namespace tolvane::user;
  if (!ThreadConnection()) {
    WriteMessageBoxToStandardError(text, caption);
    return DefaultButton(type);
  }
  return ShowMessageBox(owner, text ? text : "", caption ? caption : "Error", type);
}
