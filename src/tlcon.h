// The console: its GUI thread, the frame and text windows, and the messages other threads send it.
#pragma once

#include "tolvane.h"

// Messages to the frame window from the other threads (WM_USER and on).
constexpr UINT WM_CON_APPEND = 1024;
constexpr UINT WM_CON_ERASE = 1025;
constexpr UINT WM_CON_STATUS = 1026;
constexpr UINT WM_CON_SHOW_CARET = 1027;
constexpr UINT WM_CON_HIDE_CARET = 1028;
constexpr UINT WM_CON_TAKE_INPUT = 1029;

// Kind of text in WM_CON_APPEND's second parameter: program output.
constexpr int kAppendProgramOutput = 3;

// The frame window of the console, once it exists.
extern HWND consoleWindow;

// Receives the console properties from the command line (on the main thread, before any other
// thread exists) and passes them on to the button bar and the line database.
void InitConsoleModule(ConsoleProperties properties);

// Starts the console's GUI thread and returns when the frame window exists.
void CreateConsole();

// Asks the console for one typed line (blocks until the user ends it); the line ends with "\n",
// or is empty when the user ended the input. `buffer` holds 1024 bytes.
void RequestInputLine(HWND console, char* buffer);
