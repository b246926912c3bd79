// Drawing in a DC: fills, frames, lines, edges and text. Coordinates are client coordinates;
// the DC turns them into those of its target and keeps to its clip.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "device_context.h"
#include "text.h"

namespace tolvane::gdi {
namespace {

DeviceContext* ValidDc(HDC dc) {
  DeviceContext* context = FindDc(dc);
  if (!context) SetLastError(ERROR_INVALID_HANDLE);
  return context;
}

// A one-pixel line from one point up to, not including, the other, as LineTo draws it.
void DrawThinLine(DeviceContext& context, POINT from, POINT to, COLORREF colour) {
  std::vector<POINT> points;
  int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
  int stepX = from.x < to.x ? 1 : -1, stepY = from.y < to.y ? 1 : -1;
  int error = dx + dy;
  POINT at = from;
  while (at.x != to.x || at.y != to.y) {
    points.push_back(POINT{context.DeviceX(at.x), context.DeviceY(at.y)});
    int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      at.x += stepX;
    }
    if (doubled <= dx) {
      error += dx;
      at.y += stepY;
    }
  }
  context.canvas->DrawPoints(points, colour);
}

void DrawPenLine(DeviceContext& context, POINT from, POINT to) {
  if (!context.pen || context.pen->style == PS_NULL) return;
  if (context.pen->width <= 1) {
    DrawThinLine(context, from, to, context.pen->colour);
    return;
  }
  context.canvas->DrawWideLine(POINT{context.DeviceX(from.x), context.DeviceY(from.y)},
                               POINT{context.DeviceX(to.x), context.DeviceY(to.y)}, context.pen->width,
                               context.pen->colour);
}

// One ring of an edge, `width` pixels thick: the top and left sides in one colour, then the
// bottom and right sides in the other, which so win at the two corners they share.
void DrawRing(DeviceContext& context, RECT& rect, UINT sides, COLORREF topLeft, COLORREF bottomRight, int width) {
  const int w = width;
  if (sides & BF_LEFT) FillArea(context, RECT{rect.left, rect.top, rect.left + w, rect.bottom - w}, topLeft);
  if (sides & BF_TOP) FillArea(context, RECT{rect.left, rect.top, rect.right - w, rect.top + w}, topLeft);
  if (sides & BF_RIGHT) FillArea(context, RECT{rect.right - w, rect.top, rect.right, rect.bottom}, bottomRight);
  if (sides & BF_BOTTOM) FillArea(context, RECT{rect.left, rect.bottom - w, rect.right, rect.bottom}, bottomRight);
  if (sides & BF_LEFT) rect.left += w;
  if (sides & BF_TOP) rect.top += w;
  if (sides & BF_RIGHT) rect.right -= w;
  if (sides & BF_BOTTOM) rect.bottom -= w;
}

}  // namespace

void FillArea(DeviceContext& context, const RECT& rect, COLORREF colour) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  context.canvas->FillRectangle(context.DeviceRect(rect), colour);
}

}  // namespace tolvane::gdi

using namespace tolvane::gdi;

int FillRect(HDC dc, const RECT* rect, HBRUSH brushHandle) {
  DeviceContext* context = ValidDc(dc);
  auto brush = BrushOf(brushHandle);
  if (!context || !rect || !brush) return 0;
  if (!brush->IsHollow()) FillArea(*context, *rect, brush->Colour());
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brushHandle) {
  DeviceContext* context = ValidDc(dc);
  auto brush = BrushOf(brushHandle);
  if (!context || !rect || !brush) return 0;
  if (rect->right <= rect->left || rect->bottom <= rect->top || brush->IsHollow()) return 1;
  COLORREF colour = brush->Colour();
  FillArea(*context, RECT{rect->left, rect->top, rect->right, rect->top + 1}, colour);
  FillArea(*context, RECT{rect->left, rect->bottom - 1, rect->right, rect->bottom}, colour);
  FillArea(*context, RECT{rect->left, rect->top, rect->left + 1, rect->bottom}, colour);
  FillArea(*context, RECT{rect->right - 1, rect->top, rect->right, rect->bottom}, colour);
  return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* context = ValidDc(dc);
  if (!context) return FALSE;
  if (context->brush && !context->brush->IsHollow())
    FillArea(*context, RECT{left + 1, top + 1, right - 1, bottom - 1}, context->brush->Colour());
  if (context->pen && context->pen->style != PS_NULL) {
    COLORREF colour = context->pen->colour;
    FillArea(*context, RECT{left, top, right, top + 1}, colour);
    FillArea(*context, RECT{left, bottom - 1, right, bottom}, colour);
    FillArea(*context, RECT{left, top, left + 1, bottom}, colour);
    FillArea(*context, RECT{right - 1, top, right, bottom}, colour);
  }
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  DeviceContext* context = ValidDc(dc);
  if (!context) return FALSE;
  if (previous) *previous = context->position;
  context->position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  DeviceContext* context = ValidDc(dc);
  if (!context) return FALSE;
  DrawPenLine(*context, context->position, POINT{x, y});
  context->position = POINT{x, y};
  return TRUE;
}

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
  DeviceContext* context = ValidDc(dc);
  if (!context || !rect) return FALSE;
  RECT inner = *rect;
  UINT sides = flags & BF_RECT;
  // Edges grow with the display's resolution, in whole pixels.
  const int width = context->connection ? context->connection->LineWidth() : 1;
  if (edge & BDR_RAISEDOUTER)
    DrawRing(*context, inner, sides, SystemColour(COLOR_3DLIGHT), SystemColour(COLOR_3DDKSHADOW), width);
  else if (edge & BDR_SUNKENOUTER)
    DrawRing(*context, inner, sides, SystemColour(COLOR_3DSHADOW), SystemColour(COLOR_3DHIGHLIGHT), width);
  if (edge & BDR_RAISEDINNER)
    DrawRing(*context, inner, sides, SystemColour(COLOR_3DHIGHLIGHT), SystemColour(COLOR_3DSHADOW), width);
  else if (edge & BDR_SUNKENINNER)
    DrawRing(*context, inner, sides, SystemColour(COLOR_3DDKSHADOW), SystemColour(COLOR_3DLIGHT), width);
  if (flags & BF_MIDDLE) FillArea(*context, inner, SystemColour(COLOR_BTNFACE));
  if (flags & BF_ADJUST) *rect = inner;
  return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx) {
  DeviceContext* context = ValidDc(dc);
  if (!context || (length > 0 && !text)) return FALSE;
  tolvane::x11::ScreenFont* font = SelectedFont(*context);
  if (!font) return FALSE;
  if ((options & ETO_OPAQUE) && rect) FillArea(*context, *rect, context->backgroundColour);
  if (length == 0) return TRUE;

  std::u32string codePoints = CodePointsOf(text, length);
  int width = 0;
  if (dx) {
    for (UINT i = 0; i < length; ++i) width += dx[i];
  } else {
    width = font->TextWidth(codePoints);
  }
  const int height = font->Ascent() + font->Descent();
  const int top = y;  // text is aligned at its top left corner

  const bool clipped = (options & ETO_CLIPPED) && rect;
  if (clipped) context->ApplyClip(tolvane::x11::Region(*rect));
  if (context->backgroundMode == OPAQUE) FillArea(*context, RECT{x, top, x + width, top + height}, context->backgroundColour);
  const int baseline = context->DeviceY(top + font->Ascent());
  if (dx) {
    std::vector<int> positions;
    int at = x;
    for (UINT i = 0; i < length; ++i) {
      positions.push_back(context->DeviceX(at));
      at += dx[i];
    }
    context->canvas->DrawCharacters(*font, context->textColour, positions, baseline, codePoints);
  } else {
    context->canvas->DrawText(*font, context->textColour, context->DeviceX(x), baseline, codePoints);
  }
  const LOGFONTA& description = context->font->description;
  if (description.lfUnderline)
    FillArea(*context, RECT{x, top + font->Ascent() + 1, x + width, top + font->Ascent() + 2}, context->textColour);
  if (description.lfStrikeOut)
    FillArea(*context, RECT{x, top + font->Ascent() / 2 + 1, x + width, top + font->Ascent() / 2 + 2},
             context->textColour);
  if (clipped) context->ApplyClip();
  return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  if (length < 0) return FALSE;
  return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  DeviceContext* context = ValidDc(dc);
  if (!context) return CLR_INVALID;
  COLORREF previous = context->textColour;
  context->textColour = colour & 0xffffff;
  return previous;
}

COLORREF GetTextColor(HDC dc) {
  DeviceContext* context = ValidDc(dc);
  return context ? context->textColour : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  DeviceContext* context = ValidDc(dc);
  if (!context) return CLR_INVALID;
  COLORREF previous = context->backgroundColour;
  context->backgroundColour = colour & 0xffffff;
  return previous;
}

int SetBkMode(HDC dc, int mode) {
  DeviceContext* context = ValidDc(dc);
  if (!context || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int previous = context->backgroundMode;
  context->backgroundMode = mode;
  return previous;
}

COLORREF GetNearestColor(HDC dc, COLORREF colour) {
  DeviceContext* context = ValidDc(dc);
  return context ? context->connection->NearestColour(colour) : CLR_INVALID;
}

int SetMapMode(HDC dc, int mode) {
  DeviceContext* context = ValidDc(dc);
  if (!context || mode < 1 || mode > 8) return 0;
  int previous = context->mapMode;
  context->mapMode = mode;
  return previous;
}

int GetDeviceCaps(HDC dc, int index) {
  DeviceContext* context = ValidDc(dc);
  if (!context) return 0;
  const tolvane::x11::Connection& connection = *context->connection;
  const int depth = connection.Depth();
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return connection.LogicalDpi();
    case HORZRES:
      return connection.ScreenWidth();
    case VERTRES:
      return connection.ScreenHeight();
    case BITSPIXEL:
      return depth == 24 ? 32 : depth;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return depth > 8 ? -1 : 1 << depth;
    default:
      return 0;
  }
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t product = static_cast<int64_t>(number) * numerator;
  // Rounds half away from zero.
  int64_t half = std::llabs(static_cast<int64_t>(denominator)) / 2;
  bool negative = (product < 0) != (denominator < 0);
  int64_t result = (std::llabs(product) + half) / std::llabs(static_cast<int64_t>(denominator));
  if (negative) result = -result;
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int>(result);
}
