// The runner's main module: start-up and shutdown, the command line, error reports and the
// diagnostic log, the Java VM, the program calls, the IDE link, the I/O bridge and the signals.
// Other modules use the shared routines declared here.
#pragma once

#include <cstdint>

#include "win32.h"

// ---- Console properties, handed to the console module when the command line names them.
struct ConsoleProperties {
  int32_t dialogFontSize;
  int32_t spacesPerTab;
  int32_t verifyDB;
  int32_t textRows;
  int32_t textCols;
  int32_t fontSize;
  char fontName[1024];
  int32_t caretWidth;
};

// ---- The state of the run shown in the console's title.
enum RunnerStatus : int32_t {
  StatusUnknown = 0,
  StatusRunning = 1,
  StatusPaused = 2,
  StatusWaitingForInput = 3,
  StatusFinished = 4,
};

// ---- Errors and the diagnostic log.
// Shows the string-table message `messageId` formatted with the inserts that follow (texts as
// const char*, numbers as int32_t), logs it and ends the process. Usable from every thread.
[[noreturn]] void ReportFatalError(int messageId, ...);
// Writes one line to the diagnostic log when logging is on (wsprintf rules, CR LF, flushed).
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Loads a string-table text; a missing string ends the process.
void LoadStringTableText(int id, char* buffer, int size);
// Shows a formatted string-table message in a box and returns the formatted text's length.
int ShowStringTableMessage(int titleId, int textId, UINT style, ...);

// Ends the process in order: closes the redirection files, sends what is pending to the IDE,
// sets "VorelNotifyJavaProgramHalted" and exits with code 0.
[[noreturn]] void TerminateRunner();

// ---- The IDE link.
void SendDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SendPrintJob(uint32_t origin, const char* text, uint32_t length);
void SendExceptionText();
void NotifyProgramPaused();
void NotifyProgramResumed();
void NotifyTerminate();
void SetConsoleStatus(RunnerStatus status);

// ---- Module-level state shared with the other modules.
extern HINSTANCE runnerInstance;
extern char environmentName[];
extern volatile int32_t finished;
extern volatile int32_t consoleVisible;
