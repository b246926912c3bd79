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

// What the run's options opened and started; closed, sent and cleared at the end of the run.
extern FILE* inputFile;
extern FILE* outputFile;
extern std::atomic<int32_t> printJob;  // output is gathered in printText until the job is sent
extern TextBuffer printText;

// Set from the properties; cleared when the log cannot be written while a fatal error is reported.
extern std::atomic<int32_t> loggingEnabled;

void ParseCommandLine(char* commandLine);

// ---- The IDE link.
// Opens one of the IDE's events by name, sets it and closes it; false when the IDE has none.
bool SignalIdeEvent(const char* name);
// Takes the record lock and keeps it: a record that another thread is sending goes out whole
// before the process ends, and none starts after. The ending thread may still send its own.
void HoldIdeRecordsUntilExit();

// The system's text for an error code (strerror's), into a caller's buffer.
void GetSystemErrorText(DWORD code, char* buffer, int size);
// Reports a library that did not load (IDS_UNABLE_TO_LOAD_JAVA_VM_DLL_LOCATED_AT or
// IDS_UNABLE_TO_LOAD_LIBRARY) with its path, the system's text and the code of the last error.
[[noreturn]] void ReportLibraryLoadFailure(int messageId, const char* path);

// ---- Start-up and shutdown.
void FindRunnerDirectory();
// Tells the IDE the program finished and sends what is pending; ends the process when the
// console was never shown, else returns and the console stays for the user.
void EndOfRun();
// The end of a run the VM's exit ends, on the thread the exit runs on: the exit waits for this
// call, so with a console it never returns and the window stays open.
[[noreturn]] void EndRunFromVmExit();

// Sets consoleVisible once the console exists, and shows it a status announced meanwhile.
void MarkConsoleVisible();

// ---- Pause and resume.
DWORD WINAPI SignalThread(LPVOID);

// ---- The Java VM and the program.
extern JavaVM* javaVm;
extern JNIEnv* mainEnv;
void StartJavaVM();
void StopJavaVM();
void InvokeInitialize();
void InvokeMain();
void InvokeAppletRunner();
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
// Set once the program's main or the applet runner has returned to the runner.
extern std::atomic<int32_t> programReturned;

// ---- Exception capture.
extern std::atomic<int32_t> captureException;
extern TextBuffer exceptionText;
// Appends text to a growable buffer by the capacity rule of the output paths.
void AppendToTextBuffer(TextBuffer* buffer, const char* text, int32_t length);
void FreeTextBuffer(TextBuffer* buffer);
