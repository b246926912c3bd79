// The console's text read back from the screen: each cell of the character grid is matched
// against the cells of a line whose characters are known, drawn by the same window.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef struct _XDisplay Display;
typedef unsigned long Window;

namespace screen_text {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB
  bool InkAt(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] != 0xffffff; }
};

// The window's pixels as the server holds them now.
Image Grab(Display* display, Window window);

// The character grid of a text window: where its first cell starts and the size of a cell.
struct Grid {
  int left = 2;
  int top = 2;
  int cellWidth = 0;
  int cellHeight = 0;
  int columns = 0;  // whole cells left of the vertical scroll bar
  int rows = 0;     // whole cells above the horizontal one
};

// Measures the grid from its first two rows, which hold ten or more "o" each and nothing else; the
// scroll bars take the given width and height at the right and the bottom.
Grid MeasureGrid(const Image& image, int scrollBarWidth, int scrollBarHeight);

class Reader {
 public:
  // Learns the glyphs of `known`, drawn from column 0 of `row`.
  void Learn(const Image& image, const Grid& grid, int row, const std::string& known);
  // The grid's rows from `firstRow` on, each cut after its last non-blank cell; '?' stands for
  // a cell that matches no learnt glyph.
  std::vector<std::string> Read(const Image& image, const Grid& grid, int firstRow = 0) const;

 private:
  // A cell's ink, without its outermost pixel columns, where the input caret may stand.
  static std::string CellKey(const Image& image, const Grid& grid, int row, int column);
  std::map<std::string, char> glyphs_;
};

// Every printable ASCII character, space first: the line a reader learns from.
std::string PrintableCharacters();

}  // namespace screen_text
