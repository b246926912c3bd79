// edgui: the window utilities that the console frame, its text window and the button bar share:
// the wheel settings, fonts from point sizes, centring over the owner inside the work area,
// string loading that cannot fail silently, centred task-modal message boxes and the save dialog.
// Everything but the pure helpers at the end runs on the console's GUI thread.
#pragma once

#include "tolvane.h"

// One-time set-up; later calls return at once. Returns 1.
int32_t InitWindowUtilities();
// The registered wheel message of the old-wheel systems, or 0.
UINT GetWheelMessage();
// The wheel delta that scrolls one line, asked afresh; 0 when wheel scrolling is off.
int32_t GetWheelDeltaPerLine();

// Moves the window centred over its parent (or the work area), one third down, inside the work
// area; its size stays.
void CentreWindow(HWND window);

// A new font of `pointSize` points (a size of 0 or less is a height in pixels) on the window's
// device context, or on `dc` when given; nullptr when it cannot be made. The caller deletes it.
HFONT MakePointFont(HWND window, HDC dc, const char* faceName, int32_t pointSize, int32_t bold, int32_t italic);
HFONT MakeRotatedPointFont(HWND window, HDC dc, const char* faceName, int32_t pointSize, int32_t bold, int32_t italic,
                           int32_t angle);
// A length of `pixels` at 96 dots per inch in pixels of the window's display (its LOGPIXELSY),
// so that margins keep their size beside fonts that follow the display's resolution.
int32_t ScalePixels(HWND window, int32_t pixels);

// The save dialog, starting with the file name in `path` (1024 bytes); 1 when the user chose a
// file (then `path` holds it), 0 when the user cancelled or the dialog failed (shown in a box).
int32_t AskSaveFileName(HWND owner, char* path);

// The first window from `window` upwards that is neither a child nor a tooltip.
HWND FindOwnerWindow(HWND window);
// The desktop's work area: the screen without panels.
RECT QueryWorkArea();

// Loads a string-table text and returns its length; a missing or empty string ends the run
// with message 2101.
int32_t LoadResourceString(int id, char* buffer, int32_t size);

// Shows the string-table texts `titleId` and `textId` (the text formatted with the inserts that
// follow: texts as const char*, numbers as int32_t) in a task-modal box centred over the owner's
// frame. Style 0 is the information box with OK. Returns the button that closed the box.
int ShowCentredMessage(HWND owner, UINT style, int titleId, int textId, ...);

// ---- Pure helpers, free of any window system.
// The wheel delta per line for a number of lines per notch: 120 / lines, 0 for none, for the
// page setting or for more than 120 lines.
int32_t WheelDeltaForLines(UINT linesPerNotch);
// The top-left corner that centres `window` over `reference` horizontally and one third down,
// pulled inside `work` (whose left and top edges win when the window is larger).
POINT CentredPosition(const RECT& work, const RECT& reference, const RECT& window);
// Replaces every "[ENVIRONMENT]" of the NUL-terminated text in its buffer of `size` bytes by
// `name`; what no longer fits the buffer is cut.
void ReplaceEnvironmentPlaceholder(char* text, int32_t size, const char* name);
