// State and routines shared by the files of the runner's main module.
#pragma once

#include <jni.h>

#include <cstdio>

#include "loglines.h"
#include "tolvane.h"

// ---- The command line.
constexpr int kListSlots = 200;  // first size of the argument and parameter lists; they grow

struct TextBuffer {  // growable, NUL-terminated
  char* text;
  int32_t length;
  int32_t capacity;
};

// ---- The redirection files and the texts gathered from the program's output. The I/O bridge
// thread uses them while the program runs; the end of the run closes and sends them, on whichever
// thread it comes.
// A redirection file. The I/O bridge thread borrows it for each read or write, which may block (a
// pipe, a terminal) and so holds up nobody: the end of the run takes the file meanwhile, and
// whichever of the two leaves it last closes it.
struct RedirectionFile {
  FILE* stream;    // null when none was opened, or once it is closed
  int32_t inUse;   // borrowed by the I/O bridge thread
  int32_t taken;   // taken by the end of the run: never borrowed again
};
extern RedirectionFile inputFile;   // -i, -ii
extern RedirectionFile outputFile;  // -o, -oo
// The stream for one read or write, or null when there is none or the run has ended.
FILE* BorrowRedirectionFile(RedirectionFile* file);
// Ends one borrowing; returns 0, or the error code of the close it made for a taken file.
int ReturnRedirectionFile(RedirectionFile* file);
// The end of the run takes both files, closing each at once unless it is borrowed. Returns 0,
// or the error code of closing the output file.
int TakeRedirectionFiles();

extern std::atomic<int32_t> printJob;  // output is gathered in printText until the job is taken
extern TextBuffer printText;
extern std::atomic<int32_t> captureException;  // output is gathered in exceptionText until taken
extern TextBuffer exceptionText;
// Adds program output to the exception text while capture is on.
void CaptureOutput(const char* text, int32_t length);
// Adds program output to the print job; false when no print job is being gathered.
bool AddToPrintJob(const char* text, int32_t length);
// Turns exception capture on for the description of the program's exception that follows, unless
// the run has ended or the VM exits: nothing is captured after either.
void StartExceptionCapture();
void ExceptionDescribed();
// The VM exits at the program's request (System.exit on another thread, Runtime.halt): a
// description it cut short, at its first byte or part way, is dropped, so the run ends without
// an exception text, as when the exit came first; a description already done is kept.
void EndExceptionCaptureForVmExit();
// Sets `finished`; false when another thread ended the run first.
bool MarkRunFinished();
// Turns gathering off and hands over the text gathered, which the caller sends and frees; false
// when nothing was being gathered.
bool TakePrintJob(TextBuffer* text);
bool TakeExceptionText(TextBuffer* text);
void FreeTextBuffer(TextBuffer* buffer);
// Output that could not be written to the output file (the error code of the write or the
// close): the user and the IDE are told, and the run ends.
[[noreturn]] void ReportOutputFailure(int errorCode);

// Set from the properties; cleared when the log cannot be written while a fatal error is reported.
extern std::atomic<int32_t> loggingEnabled;

void ParseCommandLine(char* commandLine);

// ---- The IDE link.
// Opens one of the IDE's events by name, sets it and closes it; false when the IDE has none.
bool SignalIdeEvent(const char* name);
// Takes the record lock and keeps it: a record that another thread is sending goes out whole
// before the process ends, and none starts after. The ending thread may still send its own.
void HoldIdeRecordsUntilExit();

// As ReportFatalError, and the IDE receives the message as a diagnostic record as well.
[[noreturn]] void ReportFatalErrorToIde(int messageId, ...);

// The system's text for an error code (strerror's), into a caller's buffer.
void GetSystemErrorText(DWORD code, char* buffer, int size);
// Reports a library that did not load (IDS_UNABLE_TO_LOAD_JAVA_VM_DLL_LOCATED_AT or
// IDS_UNABLE_TO_LOAD_LIBRARY) with its path, the system's text and the code of the last error.
[[noreturn]] void ReportLibraryLoadFailure(int messageId, const char* path);

// ---- Start-up and shutdown.
void FindRunnerDirectory();
// Tells the IDE the program finished and sends what is pending; ends the process when the
// console was never shown, else returns and the console stays for the user. Returns at once when
// another thread ended the run already.
void EndOfRun();
// The end of a run the VM's exit ends, on the thread the exit runs on: the exit waits for this
// call, so with a console it never returns and the window stays open.
[[noreturn]] void EndRunFromVmExit();

// Sets consoleVisible once the console exists, and shows it a status announced meanwhile.
void MarkConsoleVisible();

// ---- Pause and resume.
DWORD WINAPI SignalThread(LPVOID);
// A status of the line request, announced unless the program is paused: Paused holds until a
// resume.
void SetConsoleStatusUnlessPaused(RunnerStatus status);
// Sets `paused` and announces Paused, or on a resume Waiting for Input or Running, in one step
// with the line request's announcements, so that neither comes between the change and its notice.
void SetPausedAndAnnounce(int32_t nowPaused);
// In JRE 1.3 mode the support class stops and restarts the program's threads, from the end of
// its set-up until the VM is destroyed; a pause asked for before then takes effect when the span
// begins, and one asked for after it only changes the state shown.
void EnableThreadControl();
void DisableThreadControl();
// The VM exits at the program's request: the support class can no longer act on threads.
void StopThreadControlForVmExit();

// ---- The Java VM and the program.
extern JavaVM* javaVm;
extern JNIEnv* mainEnv;
void StartJavaVM();
void StopJavaVM();
void InvokeInitialize();
void InvokeMain();
void InvokeAppletRunner();
void AwaitProgramThreads();
// Writes the description of the exception pending on `env`'s thread and clears it.
void DescribePendingException(JNIEnv* env, char* buffer, int size);

// The IDE's support class, which sets up the streams and runs applets and the thread control.
inline constexpr char kSetUpClass[] = "vorel/VorelSetUp";
// The longest description of an exception, terminator included.
constexpr int kDescriptionSize = 2048;
// A failed Java step: describes the exception it left pending on `env`'s thread (in at most
// descriptionSize bytes) and logs the description with the step's code.
void LogJavaFailure(JNIEnv* env, JavaStep step, int descriptionSize = kDescriptionSize);
// A class, or the step's failure logged and the run ended with IDS_UNABLE_TO_FIND_THE_CLASS.
jclass RequiredClass(JNIEnv* env, const char* name, JavaStep step, int descriptionSize = kDescriptionSize);
// A static method, or the step's failure logged and the run ended with
// IDS_UNABLE_TO_FIND_THE_METHOD_IN_THE_CLASS.
jmethodID RequiredStaticMethod(JNIEnv* env, jclass owner, const char* ownerName, const char* name,
                               const char* signature, JavaStep step, int descriptionSize = kDescriptionSize);

