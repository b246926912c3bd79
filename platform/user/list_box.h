// The layer's list control (class kListClass): rows of code page 1252 text, each marked as a
// folder or a file, one of them selected, scrolled with the layer's vertical scroll bar, the
// keys (arrows, Page Up/Down, Home/End, a first letter) and the mouse (click, double click,
// wheel). It tells its parent through WM_COMMAND with its identifier and the codes below.
#pragma once

#include <string>
#include <vector>

#include "../win32.h"

namespace tolvane::user {

inline constexpr WORD kListSelectionChanged = 1;  // by the user, with the keys or the mouse
inline constexpr WORD kListDoubleClicked = 2;     // on a row, which is then the selected one

// What the list tells when asked, numbered as the list box messages: the selected row (or -1),
// a row's text (wParam the row, lParam a buffer of at least its length + 1 bytes) and length,
// the number of rows, the first row shown, whether a row is a folder (1) or a file (0), and the
// height of a row in pixels.
inline constexpr UINT kListGetSelection = 0x0188;
inline constexpr UINT kListGetText = 0x0189;
inline constexpr UINT kListGetTextLength = 0x018A;
inline constexpr UINT kListGetCount = 0x018B;
inline constexpr UINT kListGetTopRow = 0x018E;
inline constexpr UINT kListGetFolderMark = 0x0199;
inline constexpr UINT kListGetRowHeight = 0x01A1;

struct ListRow {
  std::string text;
  bool folder = false;
};

// Replaces the rows; `selected` (or -1 for none) is scrolled into view.
void SetListRows(HWND list, std::vector<ListRow> rows, int selected);
// A note shown where the rows would be (why there are none); empty for none.
void SetListNote(HWND list, const std::string& note);
// The selected row, or -1.
int ListSelection(HWND list);

}  // namespace tolvane::user
