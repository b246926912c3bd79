#include "screen_text.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace screen_text {

Image Grab(Display* display, Window window) {
  Image image;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return image;
  XImage* shot =
      XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!shot) return image;
  image.width = attributes.width;
  image.height = attributes.height;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<size_t>(y) * image.width + x] = XGetPixel(shot, x, y) & 0xffffff;
  XDestroyImage(shot);
  return image;
}

namespace {

// The left edges of the runs of ink along a row of pixels, left of `right`.
std::vector<int> RunStarts(const Image& image, int y, int right) {
  std::vector<int> starts;
  bool inRun = false;
  for (int x = 0; x < right; ++x) {
    const bool ink = image.InkAt(x, y);
    if (ink && !inRun) starts.push_back(x);
    inRun = ink;
  }
  return starts;
}

}  // namespace

Grid MeasureGrid(const Image& image, int scrollBarWidth, int scrollBarHeight) {
  Grid grid;
  const int right = image.width - scrollBarWidth;
  const int bottom = image.height - scrollBarHeight;
  // The top pixel row of the first row's "o"s holds one run of ink for each; the top of the
  // second row's comes after pixel rows without ink.
  int firstTop = grid.top;
  while (firstTop < bottom && RunStarts(image, firstTop, right).empty()) ++firstTop;
  const std::vector<int> tops = RunStarts(image, firstTop, right);
  if (tops.size() < 10) return grid;
  int y = firstTop;
  while (y < bottom && !RunStarts(image, y, right).empty()) ++y;
  while (y < bottom && RunStarts(image, y, right).empty()) ++y;
  grid.cellWidth = (tops[9] - tops[0]) / 9;
  grid.cellHeight = y - firstTop;
  grid.columns = (right - grid.left) / grid.cellWidth;
  grid.rows = (bottom - grid.top) / grid.cellHeight;
  return grid;
}

std::string Reader::CellKey(const Image& image, const Grid& grid, int row, int column) {
  std::string key;
  const int left = grid.left + column * grid.cellWidth;
  const int top = grid.top + row * grid.cellHeight;
  for (int y = top; y < top + grid.cellHeight; ++y)
    for (int x = left + 1; x < left + grid.cellWidth - 1; ++x) key += image.InkAt(x, y) ? '#' : '.';
  return key;
}

void Reader::Learn(const Image& image, const Grid& grid, int row, const std::string& known) {
  for (size_t column = 0; column < known.size(); ++column)
    glyphs_.emplace(CellKey(image, grid, row, static_cast<int>(column)), known[column]);
}

std::vector<std::string> Reader::Read(const Image& image, const Grid& grid, int firstRow) const {
  std::vector<std::string> rows;
  if (grid.cellWidth <= 2 || grid.cellHeight <= 0) return rows;
  for (int row = firstRow; row < grid.rows; ++row) {
    std::string text;
    for (int column = 0; column < grid.columns; ++column) {
      auto glyph = glyphs_.find(CellKey(image, grid, row, column));
      text += glyph == glyphs_.end() ? '?' : glyph->second;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

std::string PrintableCharacters() {
  std::string characters;
  for (char c = ' '; c <= '~'; ++c) characters += c;
  return characters;
}

}  // namespace screen_text
