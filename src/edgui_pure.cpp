// The window utilities' arithmetic and text handling, kept free of the window system.
#include <cstring>

#include "edgui.h"

namespace {
constexpr char kPlaceholder[] = "[ENVIRONMENT]";
constexpr int32_t kPlaceholderLength = sizeof kPlaceholder - 1;
}  // namespace

int32_t WheelDeltaForLines(UINT linesPerNotch) {
  // A negative reply, the page setting and more lines than a notch's delta switch the wheel off.
  if (linesPerNotch == 0 || linesPerNotch > static_cast<UINT>(WHEEL_DELTA)) return 0;
  return WHEEL_DELTA / static_cast<int32_t>(linesPerNotch);
}

POINT CentredPosition(const RECT& work, const RECT& reference, const RECT& window) {
  const LONG width = window.right - window.left;
  const LONG height = window.bottom - window.top;
  LONG x = reference.left + ((reference.right - reference.left) - width) / 2;
  if (x > work.right - width) x = work.right - width;
  if (x < work.left) x = work.left;
  LONG y = reference.top + ((reference.bottom - reference.top) - height) / 3;
  if (y > work.bottom - height) y = work.bottom - height;
  if (y < work.top) y = work.top;
  return POINT{x, y};
}

void ReplaceEnvironmentPlaceholder(char* text, int32_t size, const char* name) {
  const int32_t nameLength = static_cast<int32_t>(strlen(name));
  int32_t length = static_cast<int32_t>(strlen(text));
  char* found = strstr(text, kPlaceholder);
  while (found) {
    const int32_t at = static_cast<int32_t>(found - text);
    const int32_t tailStart = at + kPlaceholderLength;
    int32_t tailLength = length - tailStart;
    int32_t newLength = at + nameLength + tailLength;
    if (newLength > size - 1) {
      // The text is cut at the buffer's end: first the tail, then the name itself.
      tailLength = size - 1 - at - nameLength;
      if (tailLength < 0) tailLength = 0;
      newLength = at + nameLength + tailLength;
      if (newLength > size - 1) newLength = size - 1;
    }
    memmove(text + at + nameLength, text + tailStart, static_cast<size_t>(tailLength > 0 ? tailLength : 0));
    const int32_t copied = newLength - at < nameLength ? newLength - at : nameLength;
    memcpy(text + at, name, static_cast<size_t>(copied));
    text[newLength] = '\0';
    length = newLength;
    // The search goes on after the name, so a name holding the placeholder is not replaced again.
    found = at + copied < length ? strstr(text + at + copied, kPlaceholder) : nullptr;
  }
}
