// The class "button": a push button drawn by the layer, with its label in the font given by
// WM_SETFONT, a pressed look while the mouse holds it, a disabled look, and BN_CLICKED sent to
// the parent through WM_COMMAND when it is clicked.
#include <string>

#include "windows_internal.h"

namespace tolvane::user {
namespace {

class ButtonData final : public ControlData {
 public:
  HFONT font = nullptr;
  bool pressed = false;
  bool tracking = false;
  bool focused = false;
  bool spaceDown = false;
};

ButtonData* DataOf(HWND window) {
  auto object = FindOwnWindow(window);
  return object ? dynamic_cast<ButtonData*>(object->control.get()) : nullptr;
}

// The label without its mnemonic marks: "&" is dropped and "&&" stands for "&".
std::string VisibleLabel(HWND window) {
  char text[512];
  int length = GetWindowTextA(window, text, sizeof text);
  std::string label;
  for (int i = 0; i < length; ++i) {
    if (text[i] == '&' && i + 1 < length) ++i;
    label += text[i];
  }
  return label;
}

void Paint(HWND window, HDC dc, const ButtonData& data) {
  RECT rect;
  GetClientRect(window, &rect);
  FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
  if ((GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
    FrameRect(dc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&rect, -1, -1);
  }
  DrawEdge(dc, &rect, data.pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);

  std::string label = VisibleLabel(window);
  SelectObject(dc, data.font ? data.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  SetBkMode(dc, TRANSPARENT);
  SIZE extent{};
  GetTextExtentPoint32A(dc, label.c_str(), static_cast<int>(label.size()), &extent);
  int shift = data.pressed ? 1 : 0;
  int x = (rect.left + rect.right - extent.cx) / 2 + shift;
  int y = (rect.top + rect.bottom - extent.cy) / 2 + shift;
  UINT length = static_cast<UINT>(label.size());
  if (IsWindowEnabled(window)) {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &rect, label.c_str(), length, nullptr);
  } else {
    // Disabled: grey text with a light shadow, as if pressed into the face.
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    ExtTextOutA(dc, x + 1, y + 1, ETO_CLIPPED, &rect, label.c_str(), length, nullptr);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &rect, label.c_str(), length, nullptr);
  }
  if (data.focused) {
    InflateRect(&rect, -2, -2);
    DrawFocusMarks(dc, rect);
  }
}

void Click(HWND window) {
  HWND parent = GetParent(window);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED), reinterpret_cast<LPARAM>(window));
}

void Redraw(HWND window) { InvalidateRect(window, nullptr, FALSE); }

}  // namespace

void DrawFocusMarks(HDC dc, const RECT& rect) {
  HBRUSH brush = GetSysColorBrush(COLOR_BTNTEXT);
  for (int x = rect.left; x < rect.right; x += 2) {
    RECT top{x, rect.top, x + 1, rect.top + 1}, bottom{x, rect.bottom - 1, x + 1, rect.bottom};
    FillRect(dc, &top, brush);
    FillRect(dc, &bottom, brush);
  }
  for (int y = rect.top; y < rect.bottom; y += 2) {
    RECT left{rect.left, y, rect.left + 1, y + 1}, right{rect.right - 1, y, rect.right, y + 1};
    FillRect(dc, &left, brush);
    FillRect(dc, &right, brush);
  }
}

LRESULT CALLBACK ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    if (auto object = FindOwnWindow(window)) object->control = std::make_unique<ButtonData>();
    return DefWindowProcA(window, message, wParam, lParam);
  }
  ButtonData* data = DataOf(window);
  if (!data) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_SETFONT:
      data->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Redraw(window);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(data->font);
    case WM_SETTEXT:
      DefWindowProcA(window, message, wParam, lParam);
      Redraw(window);
      return TRUE;
    case WM_ENABLE:
      Redraw(window);
      return 0;
    case WM_SETFOCUS:
      data->focused = true;
      Redraw(window);
      return 0;
    case WM_KILLFOCUS:
      data->focused = false;
      if (data->spaceDown) data->pressed = data->spaceDown = false;
      Redraw(window);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(window);
      SetCapture(window);
      data->tracking = data->pressed = true;
      Redraw(window);
      return 0;
    case WM_MOUSEMOVE:
      if (data->tracking) {
        RECT client;
        GetClientRect(window, &client);
        bool inside = PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (inside != data->pressed) {
          data->pressed = inside;
          Redraw(window);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (data->tracking) {
        bool clicked = data->pressed;
        data->tracking = data->pressed = false;
        ReleaseCapture();
        Redraw(window);
        if (clicked) Click(window);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (data->tracking && reinterpret_cast<HWND>(lParam) != window) {
        data->tracking = data->pressed = false;
        Redraw(window);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && !data->spaceDown) {
        data->spaceDown = data->pressed = true;
        Redraw(window);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && data->spaceDown) {
        data->spaceDown = data->pressed = false;
        Redraw(window);
        Click(window);
      }
      return 0;
    case BM_CLICK:
      Click(window);
      return 0;
    case BM_SETSTATE:
      data->pressed = wParam != 0;
      Redraw(window);
      return 0;
    case BM_GETSTATE:
      return (data->pressed ? BST_PUSHED : 0) | (data->focused ? BST_FOCUS : 0);
    case BM_SETSTYLE:
      SetWindowLongA(window, GWL_STYLE,
                     static_cast<LONG>((GetWindowLongA(window, GWL_STYLE) & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
      if (lParam) Redraw(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (dc) Paint(window, dc, *data);
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace tolvane::user
