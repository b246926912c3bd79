// tltop: the button bar across the top of the console frame. Six buttons (Pause or Resume,
// Close, Print, Save, Copy, Paste) in a narrow set with short labels and a wide set whose labels
// name the shortcuts; the wide set shows wherever its row fits. The bar passes each button's
// command to the frame. Everything runs on the console's GUI thread.
#pragma once

#include "tolvane.h"

// Makes the bar's brush and registers its class; returns the class atom.
ATOM RegisterButtonBarClass();
// Keeps the bar font's point size and marks the font for re-creation.
void SetButtonBarFontSize(int32_t pointSize);
// Re-creates the bar font when it is marked, then gives it to the bar's buttons.
void ApplyButtonBarFont(HWND bar);
// A new bar, a visible child of the frame; nullptr when it cannot be created.
HWND CreateButtonBar(HWND frame);
// The bar's height from the current font: the button height plus 16 pixels at 96 dots per inch.
int32_t GetButtonBarHeight();
// The client width from which the wide set shows, once the buttons are measured.
int32_t GetButtonBarWideThreshold();
void DisablePauseButtons(HWND bar);
void ShowResumeLabels(HWND bar);
void ShowPauseLabels(HWND bar);
// The bar's 13 windows (12 buttons, then the raised frame); a window that is not a bar ends the
// run with message 2004, a bar without its table with 2005.
HWND* GetButtonBarItems(HWND window);
LRESULT CALLBACK ButtonBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- The bar's geometry, free of any window system. `gap` is the space between buttons and
// around the raised frame: 4 pixels at 96 dots per inch, more on a display of finer resolution.
constexpr int32_t kButtonBarTag = 104;
constexpr int kButtonsPerSet = 6;
constexpr int32_t kButtonGapAt96Dpi = 4;

// The button height for a font's text-metric height and point size.
int32_t ButtonHeightFor(int32_t fontHeight, int32_t pointSize);
// The bar's height around buttons of that height: the buttons are two gaps from its top.
int32_t ButtonBarHeightFor(int32_t buttonHeight, int32_t gap);

struct ButtonRow {
  int32_t x[kButtonsPerSet];  // left edges, bar client pixels
  int32_t width;              // every button of the set
  int32_t rowWidth;           // the raised frame around the set
};
// Lays out a set whose widest label measures `widestLabel` pixels.
ButtonRow LayOutButtonRow(int32_t widestLabel, int32_t charWidth, int32_t gap);
// The client width from which the wide set shows: where its row and the bar's margin fit, and
// never below five narrow buttons and their gaps.
int32_t WideSetThreshold(int32_t narrowButtonWidth, int32_t wideRowWidth, int32_t gap);
