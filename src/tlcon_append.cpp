// Program output and echoes appended at the end of the console text, and erasure from a
// position to the end; the selection stays where the user put it.
#include <cstdlib>
#include <cstring>

#include "tlcon.h"

namespace {

// Scroll bars, repaint and the view after an edit at the end of the text.
void ShowEdit(ConsoleState* state, EditResult result, bool viewFollowsEnd) {
  HWND window = state->textWindow;
  if (result & (LineCountChanged | WidthChanged)) UpdateScrollBars(window);
  if (result & RedrawAll) {
    ShowInputCaret(window);
    PaintText(window, 0, kAllLines, kAllLines);
  } else if (result & RedrawLine) {
    ShowInputCaret(window);
    int32_t line, column;
    GetEndLineColumn(state->lines, &line, &column);
    PaintText(window, 0, line, line);
  }
  if (viewFollowsEnd) ScrollIntoView(window, 0, 1);
}

}  // namespace

void AppendText(HWND window, char* text, int32_t kind) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  LineDatabase* lines = state->lines;
  const bool follows = state->topLine <= lines->lineCount && lines->lineCount <= state->topLine + state->visibleRows;
  const int32_t savedAnchor = lines->anchor;
  const int32_t savedCaret = lines->caret;
  lines->anchor = lines->caret = GetTextEnd(lines);
  lines->positionsValid = 0;
  if (kind == kAppendMarkedEcho) state->echoMark = lines->anchor;
  EditResult result = InsertText(lines, text, static_cast<int32_t>(strlen(text)));
  if (kind == kAppendProgramOutput) {
    state->outputMark = lines->caret;
    free(text);
  }
  lines->anchor = savedAnchor;
  lines->caret = savedCaret;
  lines->positionsValid = 0;
  if (result == OutOfMemory) return;
  ShowEdit(state, result, follows);
}

void EraseTextFrom(HWND window, int32_t position) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  LineDatabase* lines = state->lines;
  const bool follows = state->topLine <= lines->lineCount && lines->lineCount < state->topLine + state->visibleRows;
  const int32_t savedAnchor = lines->anchor;
  const int32_t savedCaret = lines->caret;
  lines->anchor = position;
  lines->caret = GetTextEnd(lines);
  lines->positionsValid = 0;
  EditResult result = DeleteSelection(lines);
  lines->anchor = savedAnchor < lines->textLength ? savedAnchor : lines->textLength;
  lines->caret = savedCaret < lines->textLength ? savedCaret : lines->textLength;
  lines->positionsValid = 0;
  ShowEdit(state, result, follows);
}
