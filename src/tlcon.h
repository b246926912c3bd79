// tlcon: the console window. Its GUI thread owns the frame ("VorelConsoleWindow"), the button
// bar and the text window that shows the line database; other threads reach it only through the
// console messages below, addressed to `consoleWindow`.
#pragma once

#include "edtext.h"
#include "tolvane.h"

// ---- Messages to the frame window (WM_USER and on).
constexpr UINT WM_CON_APPEND = 1024;      // sent; wParam a NUL-terminated text, lParam its kind
constexpr UINT WM_CON_ERASE = 1025;       // sent; wParam a text position: delete from there to the end
constexpr UINT WM_CON_STATUS = 1026;      // notified; wParam a RunnerStatus
constexpr UINT WM_CON_SHOW_CARET = 1027;  // notified
constexpr UINT WM_CON_HIDE_CARET = 1028;  // notified
constexpr UINT WM_CON_TAKE_INPUT = 1029;  // sent

// Kinds of text in WM_CON_APPEND's second parameter.
constexpr int kAppendEcho = 1;
constexpr int kAppendMarkedEcho = 2;     // records where the text begins in echoMark
constexpr int kAppendProgramOutput = 3;  // a heap copy the console frees; records outputMark

// Window words of the frame and the text window: a type tag, the creation-done flag and (the
// frame's) pointer to its ConsoleState.
constexpr int kWordTypeTag = 0;
constexpr int kWordCreationDone = 4;
constexpr int kWordState = 8;
constexpr int32_t kFrameTag = 108;
constexpr int32_t kTextWindowTag = 109;

// Command ids of the buttons and the accelerator table.
enum ConsoleCommand : int32_t {
  CommandPauseResume = 101,
  CommandCloseAsking = 102,
  CommandPrint = 103,
  CommandSave = 104,
  CommandCopy = 105,
  CommandPaste = 106,
  CommandSelectAll = 107,
  CommandQuit = 108,
  CommandClose = 109,
};

constexpr int32_t kTypeAheadSize = 1024;
constexpr int32_t kInputLineSize = 1024;

// The white margin left of and above the text, in pixels at 96 dots per inch.
constexpr int32_t kTextMarginAt96Dpi = 2;

// One record per console frame, owned by the frame and kept until the process ends.
struct ConsoleState {
  HWND buttonBar;
  HWND textWindow;
  RECT frameClientRect;
  LineDatabase* lines;
  RECT textRect;  // the text area in text-window client coordinates; -1000 each until laid out
  int32_t topLine;
  int32_t leftColumn;
  int32_t visibleColumns;
  int32_t visibleRows;
  int32_t hasFocus;
  int32_t caretShown;
  int32_t wheelRemainder;
  int32_t dragging;
  int32_t horizontalTicks;
  int32_t verticalTicks;
  int32_t clickCount;
  DWORD lastClickTime;
  int32_t lastClickRow;
  int32_t lastClickColumn;
  int32_t clickOnSameCell;
  char* programName;
  int32_t status;  // a RunnerStatus
  char typeAhead[kTypeAheadSize];
  int32_t typeAheadWrite;
  int32_t typeAheadRead;
  char inputLine[kInputLineSize];
  int32_t inputLength;
  int32_t lineFinished;
  int32_t echoMark;
  int32_t outputMark;
  int32_t waitingForLine;
  int32_t endOfInputTyped;
  int32_t endOfInputSeen;
  int32_t endOfInputEchoed;
  // Paints outside WM_PAINT wait for the next frame when they come faster than the screen's
  // frame rate: the lines still to paint (first -1 for all of them), and when the last paint was.
  int32_t paintPending;
  int32_t pendingFirstLine;
  int32_t pendingLastLine;
  int32_t paintTimerSet;
  DWORD lastPaintTime;
  // The text each character of the input line added when it was last echoed (0 for one the
  // line database shows as nothing), and how many of the line's last characters have their
  // echoes, in order, at the very end of the text: the line editor erases only those.
  int32_t echoWidths[kInputLineSize];
  int32_t echoTail;
};

// ---- Module state shared by the console's files.
extern HWND consoleWindow;
extern HFONT consoleFont;
extern int32_t charHeight;
extern int32_t charWidth;
extern COLORREF selectionColour;
extern HBRUSH frameBrush;
extern int32_t wheelDeltaPerLine;
extern UINT wheelMessage;
extern HANDLE lineFinishedEvent;
extern CRITICAL_SECTION lineRequestLock;
extern CRITICAL_SECTION inputLock;
// The console's settings from the command line (or the defaults of a run without them).
extern ConsoleProperties consoleSettings;

// ---- Creation and lookups (tlcon.cpp).
// Receives the console properties (on the main thread, before other threads exist).
// The IDE's own defaults, for a run whose command line gives no console properties.
ConsoleProperties DefaultConsoleSettings();
void InitConsoleModule(ConsoleProperties properties);
// Starts the console's GUI thread; returns when the frame exists and `consoleWindow` is set.
void CreateConsole();
// The frame's record, from the frame or the text window; any other window ends the run (2004).
ConsoleState* ConsoleStateFromWindow(HWND window);
// The frame, from any window inside the console.
HWND ConsoleFrameFromWindow(HWND window);
// The frame's WM_CREATE: builds its record, children and fonts and places it; -1 on failure.
LRESULT BuildConsoleFrame(HWND frame, const CREATESTRUCTA* create);
void EnsureConsoleFonts(HWND frame);
int32_t SetupConsoleFont(HWND textWindow);
LRESULT CALLBACK RaisedFrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- The frame (tlcon_frame.cpp).
LRESULT CALLBACK ConsoleFrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int32_t ExecuteConsoleCommand(HWND frame, int32_t command);
int32_t ConfirmClose(HWND frame);
void UpdateConsoleStatus(HWND frame, int32_t status);
SIZE ComputeFrameSize(HWND frame, int32_t rows, int32_t columns);
// Clamps the size to the work area; returns the frame's place and size.
RECT PlaceFrame(int32_t width, int32_t height);
void LayoutConsoleChildren(HWND frame);

// ---- The text window (tlcon_text.cpp).
constexpr int32_t kAllLines = -1;
LRESULT CALLBACK TextWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintText(HWND window, int32_t fromPaintMessage, int32_t firstLine, int32_t lastLine);
// Paints at once what waits for the next frame: the typed keys' echoes, one paint for each run of
// the line editor, do not wait behind the frame rate that output floods are held to.
void PaintPendingTextNow(HWND window);
void UpdateScrollBars(HWND window);
void ScrollVertically(HWND window, int32_t code, int32_t thumbPosition);
void ScrollHorizontally(HWND window, int32_t code, int32_t thumbPosition);
void ScrollIntoView(HWND window, int32_t repaint, int32_t useEnd);
void LayoutTextArea(HWND window);
void ShowInputCaret(HWND window);
void HideInputCaret(HWND window);
void PlaceCaret(HWND window);
HWND GetTextWindow(HWND window);
LineDatabase* GetLines(HWND window);

// ---- Selection with the mouse and select-all (tlcon_select.cpp).
// The text window's mouse messages and its auto-scroll timer.
LRESULT HandleTextWindowMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int32_t IsInTextRect(HWND window, int32_t x, int32_t y);
// Places (or with `extend` extends) the selection at a client point; 0 when the point lies
// outside the text area and `force` is off.
int32_t SelectAtPoint(HWND window, int32_t x, int32_t y, int32_t extend, int32_t force);
void SelectWordAtCaret(HWND window);
void SelectLineAtCaret(HWND window);
void SelectAllText(HWND window);

// ---- Copy, paste, save and print (tlcon_clip.cpp); each takes the frame.
void CopySelection(HWND frame);
void PasteClipboard(HWND frame);
// The X desktop's selection beside the clipboard: a finished selection is offered as PRIMARY
// (silently, nothing when it is empty), and a middle click pastes PRIMARY by Paste's rules.
void OfferSelectionAsPrimary(HWND frame);
void PastePrimarySelection(HWND frame);
void SaveConsoleText(HWND frame);
void PrintConsoleText(HWND frame);
// Writes the whole text with CR LF after every line; 1 when the file was written and closed,
// else 0 with the system's error code kept for GetLastError.
int32_t WriteConsoleText(const char* path, const LineDatabase* lines);

// ---- Output append and erase (tlcon_append.cpp).
void AppendText(HWND window, char* text, int32_t kind);
void EraseTextFrom(HWND window, int32_t position);

// ---- Typed input and line requests (tlcon_input.cpp; the rules in tlcon_editor.cpp).
// The text window's WM_CHAR: queues the character in the type-ahead (a beep when it is
// refused), then lets the line editor take it when a line is wanted.
void QueueTypedChar(HWND window, int32_t character);
// Puts one character into the type-ahead by the typing rules, without a beep and without
// running the line editor: 0 when it is refused (after a Ctrl+Z was queued, once the program
// finished, with 1023 characters waiting, or code 0, which no line can carry). Paste feeds the
// ring through this, one character at a time, then calls TakeTypeAheadIfWanted once.
int32_t PutTypeAheadChar(ConsoleState* state, int32_t character);
// Runs the line editor over the type-ahead when a line is wanted and the program is not paused.
void TakeTypeAheadIfWanted(HWND window);
// Takes characters from the type-ahead into the input line, echoing and editing, under
// `inputLock`; finishes the line on Enter or Ctrl+Z.
void RunLineEditor(HWND window);
// WM_CON_TAKE_INPUT: the line editor works through the type-ahead, and when that finished no
// line, the console wants one from now on, so that every later key reaches the editor.
void TakeInput(HWND frame);
// Asks the console for one typed line; the line ends with "\n", or is empty when the user
// ended the input. `buffer` holds 1024 bytes.
void RequestInputLine(HWND console, char* buffer);
// While a line request waits, program output keeps reaching the console: when `outputReady` is
// signalled, the waiting thread calls `deliver`, which resets it and delivers what is queued.
void DeliverOutputWhileWaiting(HANDLE outputReady, void (*deliver)());

// ---- The typed-input rules, free of any window system (tlcon_editor.cpp).
constexpr int32_t kLongestTypedLine = 1021;  // characters before the line feed
// Where the line editor's echoes, erasures, beeps and finished lines go: on the console,
// messages to the frame; in the tests, the line database alone.
struct LineEditorOutput {
  void (*echo)(ConsoleState* state, const char* text, int32_t kind);
  void (*erase)(ConsoleState* state, int32_t position);
  void (*beep)();
  void (*lineFinished)();  // wakes the line request
};
// The line editor's rules, for one run over the type-ahead (the caller holds `inputLock`).
void EditTypedLine(ConsoleState* state, const LineEditorOutput& output);
// 1 when a finished line waits to be taken; what the editor wrote before finishing it is then
// visible to the caller.
int32_t LineIsFinished(ConsoleState* state);
// Copies the finished line into `buffer` (1024 bytes) as a NUL-terminated text and frees the
// input line for the next one, the length before the flag, so that the editor never sees a
// free line with the old length.
void TakeFinishedLine(ConsoleState* state, char* buffer);
// What an append or an erasure does to the line database and the marks, without painting:
// the selection stays where it was; program output sets `outputMark`, a marked echo `echoMark`.
EditResult AppendToLines(ConsoleState* state, const char* text, int32_t kind);
// Deletes from `position` (kept inside the text) to the end; marks beyond the new end move to it.
EditResult EraseLinesFrom(ConsoleState* state, int32_t position);

// ---- The console's arithmetic, free of any window system (tlcon_logic.cpp).
// The greatest first line or column: the last line (or the longest line's last character)
// stands two rows (columns) before the end of the view.
int32_t GreatestScrollPosition(int32_t extent, int32_t visible);
// Rows (columns) of a page step; at least 1 however small the view.
int32_t PageStep(int32_t visible);
// The position a scroll-bar code asks for, clamped to 0..greatest; -1 for codes that do nothing.
int32_t ScrolledPosition(int32_t code, int32_t position, int32_t thumbPosition, int32_t page, int32_t greatest);
// The first line and column that bring (line, column) into the view, as ScrollIntoView places it.
struct ViewOrigin {
  int32_t topLine;
  int32_t leftColumn;
};
ViewOrigin ViewOriginFor(int32_t line, int32_t column, int32_t topLine, int32_t leftColumn, int32_t visibleRows,
                         int32_t visibleColumns, int32_t greatestTop, int32_t greatestLeft);
// Adds a wheel delta to the remainder; returns the lines to scroll, up positive, and keeps the
// rest in the remainder.
int32_t WheelLines(int32_t* remainder, int32_t delta, int32_t deltaPerLine);
// The title for a program name and status, built in `title` (1024 bytes). A name too long for
// the buffer is cut so that the status and the rest of the title always show.
void BuildConsoleTitle(char* title, const char* programName, int32_t status);
// Places a frame of the given outer size: clamped to the work area, against its right edge, at
// the top of the screen.
RECT PlaceFrameInWorkArea(const RECT& work, int32_t width, int32_t height);
// 1 when the point lies in the rectangle, its right and bottom edges included.
int32_t IsPointInRect(const RECT& area, int32_t x, int32_t y);
// The visible row and column of a client point in the text area `area` (margins snap to it);
// 0 when the point lies outside it and `force` is off, else the point is clamped to it.
int32_t MapPointToCell(const RECT& area, int32_t x, int32_t y, int32_t cellWidth, int32_t cellHeight,
                       int32_t visibleRows, int32_t visibleColumns, int32_t force, int32_t* row, int32_t* column);
// Ticks per line of vertical auto-scroll with the mouse `distance` pixels beyond the text area:
// 6 just beyond it, one fewer for each further row, at least 1.
int32_t VerticalAutoScrollStep(int32_t distance, int32_t cellHeight);
constexpr int32_t kHorizontalAutoScrollStep = 4;
// The scroll steps that the ticks counted so far pay for; the ticks left over stay.
int32_t TakeAutoScrollSteps(int32_t* ticks, int32_t step);
// Copies text[from, to) to `out` with a carriage return before every line feed; returns the
// bytes written (at most twice the count).
int32_t CopyWithCarriageReturns(const char* text, int32_t from, int32_t to, char* out);
// The suggested save name: the program's name without its package, then " Output", cut so that
// it stays a file name the system can create (255 bytes) and fits `size`.
constexpr char kSaveNameSuffix[] = " Output";
constexpr int32_t kLongestFileName = 255;
void BuildSaveName(char* path, int32_t size, const char* programName);
// Feeds pasted text, up to its NUL, to `put` one character at a time as typing would, each line
// break (CR LF, a lone LF, a lone CR) as one Enter (CR); 0 when `put` refused a character: the
// rest of the text is dropped.
using TypeAheadSink = int32_t (*)(ConsoleState* state, int32_t character);
int32_t FeedPastedText(const char* text, ConsoleState* state, TypeAheadSink put);
