// The scroll bars of WS_VSCROLL and WS_HSCROLL windows: drawn by the layer in a strip along
// the right and bottom edges (outside the client area), and driven by the mouse. A press on an
// arrow or on the track sends the SB_ code at once and again while the button is held; the
// thumb sends SB_THUMBTRACK while dragged and SB_THUMBPOSITION when let go; every release ends
// with SB_ENDSCROLL.
#include <algorithm>

#include "paint_internal.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

constexpr int kMinimumThumb = 8;
constexpr int kFirstRepeatDelay = 350;
constexpr int kRepeatInterval = 50;

enum class Part { Nowhere, LineBack, LineForward, PageBack, PageForward, Thumb };

struct Tracking {
  HWND window = nullptr;
  int bar = SB_VERT;
  Part part = Part::Nowhere;
  int grabOffset = 0;  // from the thumb's start to the pointer, along the bar
  int pointerAlong = 0;
  bool pointerOnPart = true;
};
thread_local Tracking tracking;

struct Geometry {
  int size = 0;  // the bar's width, and the length of its arrow buttons
  RECT rect{};   // window coordinates
  bool vertical = true;
  int length = 0;
  int thumbStart = 0;
  int thumbLength = 0;
  bool hasThumb = false;
};

ScrollBar& BarOf(WindowObject& window, int bar) { return bar == SB_VERT ? window.vertical : window.horizontal; }

int MaxPosition(const ScrollBar& bar) {
  return std::max(bar.minimum, bar.maximum - std::max<int>(static_cast<int>(bar.page), 1) + 1);
}

bool Needed(const ScrollBar& bar) { return MaxPosition(bar) > bar.minimum; }

Geometry GeometryOf(WindowObject& window, int which) {
  const int size = ScrollBarWidth(window);
  RECT outer;
  {
    std::lock_guard guard(WindowsMutex());
    outer = window.rect;
  }
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  Geometry geometry;
  geometry.size = size;
  geometry.vertical = which == SB_VERT;
  if (geometry.vertical)
    geometry.rect = RECT{width - size, 0, width, height - (window.horizontal.shown ? size : 0)};
  else
    geometry.rect = RECT{0, height - size, width - (window.vertical.shown ? size : 0), height};
  geometry.length = geometry.vertical ? geometry.rect.bottom - geometry.rect.top : geometry.rect.right - geometry.rect.left;

  const ScrollBar& bar = BarOf(window, which);
  const int track = geometry.length - 2 * size;
  const int range = bar.maximum - bar.minimum + 1;
  if (!bar.enabled || !Needed(bar) || track <= 0 || range <= 0) return geometry;
  int thumb = bar.page ? static_cast<int>(static_cast<int64_t>(track) * bar.page / range) : size;
  thumb = std::max(thumb, kMinimumThumb * size / kScrollBarWidth);
  if (thumb >= track) return geometry;
  bool dragging = tracking.window == window.handle && tracking.bar == which && tracking.part == Part::Thumb;
  int position = dragging ? bar.trackPosition : bar.position;
  int span = MaxPosition(bar) - bar.minimum;
  geometry.hasThumb = true;
  geometry.thumbLength = thumb;
  geometry.thumbStart = size + static_cast<int>(static_cast<int64_t>(track - thumb) * (position - bar.minimum) / span);
  return geometry;
}

Part PartAt(const Geometry& geometry, int along) {
  const int size = geometry.size;
  if (along < size) return Part::LineBack;
  if (along >= geometry.length - size) return Part::LineForward;
  if (!geometry.hasThumb) return Part::Nowhere;
  if (along < geometry.thumbStart) return Part::PageBack;
  if (along >= geometry.thumbStart + geometry.thumbLength) return Part::PageForward;
  return Part::Thumb;
}

RECT Span(const Geometry& geometry, int start, int length) {
  if (geometry.vertical) return RECT{geometry.rect.left, geometry.rect.top + start, geometry.rect.right, geometry.rect.top + start + length};
  return RECT{geometry.rect.left + start, geometry.rect.top, geometry.rect.left + start + length, geometry.rect.bottom};
}

// A small filled triangle pointing back (up or left) or forward (down or right), a quarter of
// the button high.
void DrawArrow(HDC dc, const RECT& button, bool vertical, bool forward, bool enabled, int shift) {
  HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  const int centreX = (button.left + button.right) / 2 + shift, centreY = (button.top + button.bottom) / 2 + shift;
  const int rows = std::max<int>(4, (vertical ? button.right - button.left : button.bottom - button.top) / 4);
  for (int row = 0; row < rows; ++row) {
    int distance = forward ? rows - 1 - row : row;  // 0 at the tip
    int along = row - rows / 2;
    RECT line = vertical ? RECT{centreX - distance, centreY + along, centreX + distance + 1, centreY + along + 1}
                         : RECT{centreX + along, centreY - distance, centreX + along + 1, centreY + distance + 1};
    FillRect(dc, &line, brush);
  }
}

void DrawButton(HDC dc, RECT rect, bool pressed) {
  FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &rect, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

void DrawBar(HDC dc, WindowObject& window, int which) {
  const Geometry geometry = GeometryOf(window, which);
  const ScrollBar& bar = BarOf(window, which);
  const int size = geometry.size;
  FillRect(dc, &geometry.rect, GetSysColorBrush(COLOR_SCROLLBAR));
  const bool enabled = bar.enabled && Needed(bar);
  const bool tracked = tracking.window == window.handle && tracking.bar == which;
  const bool backPressed = tracked && tracking.part == Part::LineBack && tracking.pointerOnPart;
  const bool forwardPressed = tracked && tracking.part == Part::LineForward && tracking.pointerOnPart;
  RECT back = Span(geometry, 0, size), forward = Span(geometry, geometry.length - size, size);
  DrawButton(dc, back, backPressed);
  DrawArrow(dc, back, geometry.vertical, false, enabled, backPressed ? 1 : 0);
  DrawButton(dc, forward, forwardPressed);
  DrawArrow(dc, forward, geometry.vertical, true, enabled, forwardPressed ? 1 : 0);
  if (geometry.hasThumb) DrawButton(dc, Span(geometry, geometry.thumbStart, geometry.thumbLength), false);
}

void Send(HWND window, int bar, WORD code, int position) {
  SendMessageA(window, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)), 0);
}

WORD CodeOf(Part part) {
  switch (part) {
    case Part::LineBack:
      return SB_LINEUP;
    case Part::LineForward:
      return SB_LINEDOWN;
    case Part::PageBack:
      return SB_PAGEUP;
    default:
      return SB_PAGEDOWN;
  }
}

// Whether the held part still applies where the pointer is: an arrow while the pointer is on
// it, a page while the thumb has not reached the pointer.
bool PartStillApplies(WindowObject& window) {
  Geometry geometry = GeometryOf(window, tracking.bar);
  switch (tracking.part) {
    case Part::LineBack:
    case Part::LineForward:
      return tracking.pointerOnPart;
    case Part::PageBack:
      return tracking.pointerOnPart && geometry.hasThumb && tracking.pointerAlong < geometry.thumbStart;
    case Part::PageForward:
      return tracking.pointerOnPart && geometry.hasThumb &&
             tracking.pointerAlong >= geometry.thumbStart + geometry.thumbLength;
    default:
      return false;
  }
}

void Repeat() {
  auto window = FindOwnWindow(tracking.window);
  if (!window || tracking.part == Part::Thumb || tracking.part == Part::Nowhere) return;
  if (PartStillApplies(*window)) Send(window->handle, tracking.bar, CodeOf(tracking.part), 0);
  AddLayerTimer(&tracking, kRepeatInterval, Repeat);
}

int AlongOf(const Geometry& geometry, POINT point) {
  return geometry.vertical ? point.y - geometry.rect.top : point.x - geometry.rect.left;
}

POINT WindowPointOf(HWND window, int rootX, int rootY) {
  POINT origin = ClientOriginOnScreen(window);
  return POINT{rootX - origin.x, rootY - origin.y};
}

void ShowBar(WindowObject& window, int which, bool show) {
  ScrollBar& bar = BarOf(window, which);
  if (bar.shown == show) return;
  bar.shown = show;
  {
    std::lock_guard guard(WindowsMutex());
    DWORD style = which == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    window.style = show ? (window.style | style) : (window.style & ~style);
  }
  InvalidateClient(window, nullptr, true);
  NotifyClientResized(window);
}

int SetInfoOwn(WindowObject& window, int which, const SCROLLINFO& info, bool redraw) {
  ScrollBar& bar = BarOf(window, which);
  if (info.fMask & SIF_RANGE) {
    bar.minimum = info.nMin;
    bar.maximum = info.nMax;
  }
  if (info.fMask & SIF_PAGE) {
    int64_t count = static_cast<int64_t>(bar.maximum) - bar.minimum + 1;
    bar.page = static_cast<UINT>(std::clamp<int64_t>(info.nPage, 0, std::max<int64_t>(count, 0)));
  }
  if (info.fMask & SIF_POS) bar.position = info.nPos;
  bar.position = std::clamp(bar.position, bar.minimum, MaxPosition(bar));
  if (info.fMask & (SIF_RANGE | SIF_PAGE)) {
    if (info.fMask & SIF_DISABLENOSCROLL) {
      ShowBar(window, which, true);
      bar.enabled = Needed(bar);
    } else {
      ShowBar(window, which, Needed(bar));
      bar.enabled = true;
    }
  }
  if (redraw) PaintScrollBars(window);
  return bar.position;
}

bool ValidBar(int bar) {
  if (bar == SB_VERT || bar == SB_HORZ) return true;
  SetLastError(ERROR_INVALID_PARAMETER);  // there is no scroll-bar control class
  return false;
}

}  // namespace

void PaintScrollBars(WindowObject& window) {
  if (!window.vertical.shown && !window.horizontal.shown) return;
  if (!IsVisibleOnScreen(window.handle)) return;
  {
    std::lock_guard guard(WindowsMutex());
    if (window.obscured) return;  // painted whole when it shows again
  }
  HDC dc = GetWindowDC(window.handle);
  if (!dc) return;
  if (window.vertical.shown) DrawBar(dc, window, SB_VERT);
  if (window.horizontal.shown) DrawBar(dc, window, SB_HORZ);
  if (window.vertical.shown && window.horizontal.shown) {
    Geometry vertical = GeometryOf(window, SB_VERT);
    RECT corner{vertical.rect.left, vertical.rect.bottom, vertical.rect.right, vertical.rect.bottom + vertical.size};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
  ReleaseDC(window.handle, dc);
}

bool PressScrollBar(WindowObject& window, int x, int y) {
  POINT point{x, y};
  int which = -1;
  for (int candidate : {SB_VERT, SB_HORZ}) {
    if (!BarOf(window, candidate).shown) continue;
    RECT rect = GeometryOf(window, candidate).rect;
    if (PtInRect(&rect, point)) which = candidate;
  }
  if (which < 0) return true;  // the corner between the bars
  const ScrollBar& bar = BarOf(window, which);
  if (!bar.enabled || !Needed(bar)) return true;
  Geometry geometry = GeometryOf(window, which);
  int along = AlongOf(geometry, point);
  Part part = PartAt(geometry, along);
  if (part == Part::Nowhere) return true;
  tracking = Tracking{window.handle, which, part, along - geometry.thumbStart, along, true};
  if (part == Part::Thumb) {
    BarOf(window, which).trackPosition = bar.position;
  } else {
    Send(window.handle, which, CodeOf(part), 0);
    AddLayerTimer(&tracking, kFirstRepeatDelay, Repeat);
  }
  if (auto object = FindOwnWindow(window.handle)) PaintScrollBars(*object);
  return true;
}

bool ScrollBarTracking() { return tracking.window != nullptr; }

void TrackScrollBar(int rootX, int rootY) {
  auto window = FindOwnWindow(tracking.window);
  if (!window) {
    tracking = Tracking{};
    return;
  }
  Geometry geometry = GeometryOf(*window, tracking.bar);
  POINT point = WindowPointOf(window->handle, rootX, rootY);
  tracking.pointerAlong = AlongOf(geometry, point);
  if (tracking.part != Part::Thumb) {
    bool onPart = PtInRect(&geometry.rect, point);
    if (tracking.part == Part::LineBack || tracking.part == Part::LineForward)
      onPart = onPart && PartAt(geometry, tracking.pointerAlong) == tracking.part;
    if (onPart != tracking.pointerOnPart) {
      tracking.pointerOnPart = onPart;
      PaintScrollBars(*window);
    }
    return;
  }
  ScrollBar& bar = BarOf(*window, tracking.bar);
  const int size = geometry.size;
  int room = geometry.length - 2 * size - geometry.thumbLength;
  if (room <= 0) return;
  int start = std::clamp(tracking.pointerAlong - tracking.grabOffset, size, size + room);
  int span = MaxPosition(bar) - bar.minimum;
  int position = bar.minimum + static_cast<int>((static_cast<int64_t>(start - size) * span + room / 2) / room);
  if (position == bar.trackPosition) return;
  bar.trackPosition = position;
  Send(window->handle, tracking.bar, SB_THUMBTRACK, position);
  if (auto still = FindOwnWindow(tracking.window)) PaintScrollBars(*still);
}

void ReleaseScrollBar(int, int) {
  Tracking ended = tracking;
  tracking = Tracking{};
  RemoveLayerTimers(&tracking);
  auto window = FindOwnWindow(ended.window);
  if (!window) return;
  if (ended.part == Part::Thumb) Send(window->handle, ended.bar, SB_THUMBPOSITION, BarOf(*window, ended.bar).trackPosition);
  Send(window->handle, ended.bar, SB_ENDSCROLL, 0);
  if (auto still = FindOwnWindow(ended.window)) PaintScrollBars(*still);
}

}  // namespace tolvane::user

using namespace tolvane::user;

namespace {

template <typename Action>
LRESULT OnBar(HWND window, int bar, Action action) {
  if (!ValidBar(bar) || !IsWindow(window)) return 0;
  return RunOnOwnerThread(window, [&]() -> LRESULT {
    auto object = FindOwnWindow(window);
    return object ? action(*object, BarOf(*object, bar)) : 0;
  });
}

}  // namespace

int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!info) return 0;
  SCROLLINFO copy = *info;
  return static_cast<int>(OnBar(window, bar, [&](WindowObject& object, ScrollBar&) -> LRESULT {
    return SetInfoOwn(object, bar, copy, redraw != FALSE);
  }));
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  if (!info) return FALSE;
  return static_cast<BOOL>(OnBar(window, bar, [&](WindowObject&, ScrollBar& state) -> LRESULT {
    if (info->fMask & SIF_RANGE) {
      info->nMin = state.minimum;
      info->nMax = state.maximum;
    }
    if (info->fMask & SIF_PAGE) info->nPage = state.page;
    if (info->fMask & SIF_POS) info->nPos = state.position;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = state.trackPosition;
    return TRUE;
  }));
}

int GetScrollPos(HWND window, int bar) {
  return static_cast<int>(OnBar(window, bar, [](WindowObject&, ScrollBar& state) -> LRESULT { return state.position; }));
}

int SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
  return static_cast<int>(OnBar(window, bar, [&](WindowObject& object, ScrollBar& state) -> LRESULT {
    int previous = state.position;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
    SetInfoOwn(object, bar, info, redraw != FALSE);
    return previous;
  }));
}
