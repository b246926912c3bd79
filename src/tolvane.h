// The runner's main module: start-up and shutdown, the command line, error reports and the
// diagnostic log, the Java VM, the program calls, the IDE link, the I/O bridge and the signals.
// Other modules use the shared routines declared here.
#pragma once

#include <atomic>
#include <cstdint>

#include "string_ids.h"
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

struct TextList {  // ends with a null entry after the last text
  char** texts;
  int32_t count;
  int32_t capacity;
};

// ---- The run's settings: what the command line and start-up settle. Written only by the main
// thread before it starts any other thread, read-only from then on.
struct RunnerSettings {
  char* savedCommandLine;       // the command line exactly as received
  char runnerDirectory[1024];   // the runner's executable's directory, with its final separator
  char* javaVmPath;             // -java
  char* classPath;              // -cp
  char* className;              // -class
  int32_t startInDebugger;      // -startindebugger
  int32_t appletMode;           // -applet, with its five values
  char* appletText1;
  char* appletText2;
  int32_t appletNumber1;
  int32_t appletNumber2;
  TextList appletParams;
  TextList programArgs;         // -args
  int32_t inputRedirected;      // -i, -ii
  int32_t echoInput;            // -ii
  int32_t inputFromDisk;        // -i, -ii: the input is a file on disk, so no line is waited for
  int32_t outputRedirected;     // -o, -oo, -p, -pp
  int32_t outputToConsole;      // -oo, -pp
  HANDLE logFile;               // -props: the log's handle, written only when logging is on
  int32_t maxHeapMB;            // -props
  int32_t jre13Mode;            // -props
  HANDLE commandPipe;           // -pipe: the rest of the options
  HANDLE idePipe;               // -pipe: the records to the IDE
  HANDLE ideWaitHandle;         // -pipe: signalled when the IDE is gone
  HWND ideWindow;               // -pipe: brought to the front with each print job
};
extern RunnerSettings settings;

// ---- The state of the run shown in the console's title.
enum RunnerStatus : int32_t {
  StatusUnknown = 0,
  StatusRunning = 1,
  StatusPaused = 2,
  StatusWaitingForInput = 3,
  StatusFinished = 4,
};

// ---- Errors and the diagnostic log.
// Shows the string-table message `messageId` (a StringId) formatted with the inserts that follow
// (texts as const char*, numbers as int32_t), logs it and ends the process. Usable from every
// thread.
[[noreturn]] void ReportFatalError(int messageId, ...);
// Writes one line to the diagnostic log when logging is on (wsprintf rules, CR LF, flushed).
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Loads a string-table text; a missing string ends the process.
void LoadStringTableText(int id, char* buffer, int size);
// Shows a formatted string-table message in a box and returns the formatted text's length.
int ShowStringTableMessage(int titleId, int textId, UINT style, ...);

// Ends the process in order: closes the redirection files, sends what is pending to the IDE,
// tells the IDE the run halted and exits with code 0.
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

// Flags shared between threads: 0 or 1, each written by one thread (or cleared once, at the end
// of the run) and read by others. Their accesses are sequentially consistent, so what a thread
// wrote before setting a flag is seen by a thread that sees the flag set: consoleVisible makes
// consoleWindow safe to use, finished the end of the program final.
extern std::atomic<int32_t> finished;        // the program returned and the VM is destroyed
extern std::atomic<int32_t> consoleVisible;  // the console window exists; never cleared
extern std::atomic<int32_t> paused;          // the IDE paused the program; written by the signal thread
