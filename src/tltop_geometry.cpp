// The button bar's arithmetic.
#include "tltop.h"

int32_t ButtonHeightFor(int32_t fontHeight, int32_t pointSize) {
  // Tenths keep the factors exact: 1.8, 1.5 and 1.2.
  const int32_t tenths = pointSize < 12 ? 18 : pointSize < 18 ? 15 : 12;
  return fontHeight * tenths / 10;
}

int32_t ButtonBarHeightFor(int32_t buttonHeight, int32_t gap) {
  // The bar keeps a gap around the raised frame, the frame a gap around the buttons.
  return buttonHeight + 4 * gap;
}

ButtonRow LayOutButtonRow(int32_t widestLabel, int32_t charWidth, int32_t gap) {
  ButtonRow row{};
  row.width = widestLabel + 2 * charWidth;
  int32_t x = gap;
  for (int slot = 0; slot < kButtonsPerSet; ++slot) {
    x += gap;
    row.x[slot] = x;
    x += row.width;
  }
  x += gap;
  row.rowWidth = x - gap;
  return row;
}

int32_t WideSetThreshold(int32_t narrowButtonWidth, int32_t wideRowWidth, int32_t gap) {
  // The raised frame starts a gap in and keeps a gap to the bar's right edge.
  const int32_t rowFits = wideRowWidth + 2 * gap;
  const int32_t fiveNarrow = 5 * narrowButtonWidth + 8 * gap;
  return rowFits > fiveNarrow ? rowFits : fiveNarrow;
}
