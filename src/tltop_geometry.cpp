// The button bar's arithmetic.
#include "tltop.h"

int32_t ButtonHeightFor(int32_t fontHeight, int32_t pointSize) {
  // Tenths keep the factors exact: 1.8, 1.5 and 1.2.
  const int32_t tenths = pointSize < 12 ? 18 : pointSize < 18 ? 15 : 12;
  return fontHeight * tenths / 10;
}

ButtonRow LayOutButtonRow(int32_t widestLabel, int32_t charWidth) {
  ButtonRow row{};
  row.width = widestLabel + 2 * charWidth;
  int32_t x = 4;
  for (int slot = 0; slot < kButtonsPerSet; ++slot) {
    x += 4;
    row.x[slot] = x;
    x += row.width;
  }
  x += 4;
  row.rowWidth = x - 4;
  return row;
}

int32_t WideSetThreshold(int32_t narrowButtonWidth, int32_t wideRowWidth) {
  // The raised frame starts 4 pixels in and keeps 4 pixels to the bar's right edge.
  const int32_t rowFits = wideRowWidth + 8;
  const int32_t fiveNarrow = 5 * narrowButtonWidth + 32;
  return rowFits > fiveNarrow ? rowFits : fiveNarrow;
}
