// The console's arithmetic: scroll limits and steps, the view that shows a position, the wheel,
// the title and the frame's first place.
#include <cstdio>
#include <cstring>

#include "tlcon.h"

namespace {

constexpr char kTitleTail[] = " - Standard Input/Output - Vorel";
constexpr int32_t kTitleSize = 1024;

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

const char* StatusSuffix(int32_t status) {
  switch (status) {
    case StatusRunning:
      return " - Running";
    case StatusPaused:
      return " - Paused ";
    case StatusWaitingForInput:
      return " - Waiting for Input ";
    case StatusFinished:
      return " - Finished ";
    default:
      return " - Unknown State ";
  }
}

}  // namespace

int32_t GreatestScrollPosition(int32_t extent, int32_t visible) {
  int32_t greatest = extent - (visible - 2);
  return greatest > 0 ? greatest : 0;
}

int32_t PageStep(int32_t visible) { return visible - 2 > 1 ? visible - 2 : 1; }

int32_t ScrolledPosition(int32_t code, int32_t position, int32_t thumbPosition, int32_t page, int32_t greatest) {
  int32_t next;
  switch (code) {
    case SB_LINEUP:
      next = position - 1;
      break;
    case SB_LINEDOWN:
      next = position + 1;
      break;
    case SB_PAGEUP:
      next = position - page;
      break;
    case SB_PAGEDOWN:
      next = position + page;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      next = thumbPosition;
      break;
    case SB_TOP:
      next = 0;
      break;
    case SB_BOTTOM:
      next = greatest;
      break;
    default:
      return -1;
  }
  return Clamp(next, 0, greatest);
}

ViewOrigin ViewOriginFor(int32_t line, int32_t column, int32_t topLine, int32_t leftColumn, int32_t visibleRows,
                         int32_t visibleColumns, int32_t greatestTop, int32_t greatestLeft) {
  ViewOrigin origin{topLine, leftColumn};
  const int32_t lastRow = topLine + visibleRows - 1;
  if (line < topLine || line > lastRow) {
    if (line < topLine && topLine - line <= 3)
      origin.topLine = line;
    else if (line > lastRow && line - lastRow <= 3)
      origin.topLine = line + 1 - visibleRows;
    else
      origin.topLine = line - visibleRows / 3;
  }
  if (column < leftColumn || column > leftColumn + visibleColumns - 1)
    origin.leftColumn = column < visibleColumns ? 0 : column - visibleColumns / 2;
  origin.topLine = Clamp(origin.topLine, 0, greatestTop);
  origin.leftColumn = Clamp(origin.leftColumn, 0, greatestLeft);
  return origin;
}

int32_t WheelLines(int32_t* remainder, int32_t delta, int32_t deltaPerLine) {
  *remainder += delta;
  int32_t lines = 0;
  while (*remainder >= deltaPerLine) {
    ++lines;
    *remainder -= deltaPerLine;
  }
  while (*remainder <= -deltaPerLine) {
    --lines;
    *remainder += deltaPerLine;
  }
  return lines;
}

void BuildConsoleTitle(char* title, const char* programName, int32_t status) {
  const char* suffix = StatusSuffix(status);
  const size_t fixed = strlen(suffix) + strlen(kTitleTail);
  const size_t room = kTitleSize - 1 - fixed;
  const size_t nameLength = strlen(programName);
  const int shownName = static_cast<int>(nameLength < room ? nameLength : room);
  snprintf(title, kTitleSize, "%.*s%s%s", shownName, programName, suffix, kTitleTail);
}

RECT PlaceFrameInWorkArea(const RECT& work, int32_t width, int32_t height) {
  if (work.left + width > work.right) width = work.right - work.left;
  if (work.top + height > work.bottom) height = work.bottom - work.top;
  const int32_t left = work.right - width;
  return RECT{left, 0, left + width, height};
}
