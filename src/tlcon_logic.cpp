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

int32_t IsPointInRect(const RECT& area, int32_t x, int32_t y) {
  return area.left <= x && x <= area.right && area.top <= y && y <= area.bottom;
}

int32_t MapPointToCell(const RECT& area, int32_t x, int32_t y, int32_t cellWidth, int32_t cellHeight,
                       int32_t visibleRows, int32_t visibleColumns, int32_t force, int32_t* row, int32_t* column) {
  // The margins belong to the first row and column; a captured mouse left of or above the
  // window keeps its negative coordinates.
  if (x >= 0 && x < area.left) x = area.left;
  if (y >= 0 && y < area.top) y = area.top;
  if (!force && !IsPointInRect(area, x, y)) return 0;
  x = Clamp(x, area.left, area.right);
  y = Clamp(y, area.top, area.bottom);
  // A point in the right half of a cell stands for the boundary after its character.
  const int32_t r = (y - area.top) / cellHeight;
  const int32_t c = (x - area.left + cellWidth / 2) / cellWidth;
  *row = Clamp(r, 0, visibleRows - 1 > 0 ? visibleRows - 1 : 0);
  *column = Clamp(c, 0, visibleColumns - 1 > 0 ? visibleColumns - 1 : 0);
  return 1;
}

int32_t VerticalAutoScrollStep(int32_t distance, int32_t cellHeight) {
  const int32_t step = 6 - distance / cellHeight;
  return step > 1 ? step : 1;
}

int32_t TakeAutoScrollSteps(int32_t* ticks, int32_t step) {
  int32_t steps = 0;
  while (*ticks > step) {
    ++steps;
    *ticks -= step;
  }
  return steps;
}

int32_t CopyWithCarriageReturns(const char* text, int32_t from, int32_t to, char* out) {
  int32_t written = 0;
  for (int32_t i = from; i < to; ++i) {
    if (text[i] == '\n') out[written++] = '\r';
    out[written++] = text[i];
  }
  return written;
}

void BuildSaveName(char* path, int32_t size, const char* programName) {
  // A class in a package ("pkg/Main", "pkg.Main") is saved under its own name: the package
  // would name a folder that need not exist.
  const char* name = programName;
  for (const char* p = programName; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == '.') name = p + 1;
  const int32_t suffixLength = static_cast<int32_t>(strlen(kSaveNameSuffix));
  int32_t room = kLongestFileName - suffixLength;
  if (room > size - 1 - suffixLength) room = size - 1 - suffixLength;
  const int32_t nameLength = static_cast<int32_t>(strlen(name));
  snprintf(path, static_cast<size_t>(size), "%.*s%s", nameLength < room ? nameLength : room, name, kSaveNameSuffix);
}

int32_t FeedPastedText(const char* text, ConsoleState* state, TypeAheadSink put) {
  for (const char* p = text; *p; ++p) {
    // Every line break is one Enter: CR LF, a lone LF and a lone CR alike.
    const char character = *p == '\n' ? '\r' : *p;
    if (!put(state, static_cast<unsigned char>(character))) return 0;
    if (p[0] == '\r' && p[1] == '\n') ++p;
  }
  return 1;
}
