// Rectangle arithmetic of user32. Empty rectangles (no width or no height) contain no point.
#include <algorithm>

#include "../win32.h"

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL EqualRect(const RECT* rect1, const RECT* rect2) {
  return rect1 && rect2 && rect1->left == rect2->left && rect1->top == rect2->top && rect1->right == rect2->right &&
         rect1->bottom == rect2->bottom;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL IntersectRect(LPRECT destination, const RECT* source1, const RECT* source2) {
  if (!destination || !source1 || !source2) return FALSE;
  RECT result{std::max(source1->left, source2->left), std::max(source1->top, source2->top),
              std::min(source1->right, source2->right), std::min(source1->bottom, source2->bottom)};
  if (IsRectEmpty(&result)) {
    SetRectEmpty(destination);
    return FALSE;
  }
  *destination = result;
  return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT point) {
  return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}
