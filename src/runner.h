// State and routines shared by the files of the runner's main module.
#pragma once

#include <jni.h>

#include <cstdio>

#include "loglines.h"
#include "tolvane.h"

// ---- Settings from the command line.
constexpr int kListSlots = 200;  // first size of the argument and parameter lists; they grow

struct TextList {  // ends with a null entry after the last text
  char** texts;
  int32_t count;
  int32_t capacity;
};

struct TextBuffer {  // growable, NUL-terminated
  char* text;
  int32_t length;
  int32_t capacity;
};

extern char* savedCommandLine;
extern char* javaVmPath;
extern char* classPath;
extern char* className;
extern int32_t startInDebugger;
extern int32_t appletMode;
extern char* appletText1;
extern char* appletText2;
extern int32_t appletNumber1;
extern int32_t appletNumber2;
extern TextList appletParams;
extern TextList programArgs;
extern int32_t inputRedirected;
extern int32_t echoInput;
extern FILE* inputFile;
extern int32_t outputRedirected;
extern int32_t outputToConsole;
extern int32_t printJob;
extern TextBuffer printText;
extern FILE* outputFile;
extern int32_t loggingEnabled;
extern HANDLE logFile;
extern int32_t maxHeapMB;
extern int32_t jre13Mode;
extern HANDLE commandPipe;
extern HANDLE idePipe;
extern HANDLE ideWaitHandle;
extern HWND ideWindow;

void ParseCommandLine(char* commandLine);

// ---- The IDE link.
// Opens one of the IDE's events by name, sets it and closes it; false when the IDE has none.
bool SignalIdeEvent(const char* name);

// The system's text for an error code (strerror's), into a caller's buffer.
void GetSystemErrorText(DWORD code, char* buffer, int size);
// Reports a library that did not load (IDS_UNABLE_TO_LOAD_JAVA_VM_DLL_LOCATED_AT or
// IDS_UNABLE_TO_LOAD_LIBRARY) with its path, the system's text and the code of the last error.
[[noreturn]] void ReportLibraryLoadFailure(int messageId, const char* path);

// ---- Start-up and shutdown.
extern char runnerDirectory[1024];
void FindRunnerDirectory();
// Tells the IDE the program finished and sends what is pending; ends the process when the
// console was never shown, else returns and the console stays for the user.
void EndOfRun();
// The end of a run the VM's exit ends, on the thread the exit runs on: the exit waits for this
// call, so with a console it never returns and the window stays open.
[[noreturn]] void EndRunFromVmExit();

// ---- Pause and resume.
extern volatile int32_t paused;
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
extern volatile int32_t programReturned;

// ---- Exception capture.
extern volatile int32_t captureException;
extern TextBuffer exceptionText;
// Appends text to a growable buffer by the capacity rule of the output paths.
void AppendToTextBuffer(TextBuffer* buffer, const char* text, int32_t length);
void FreeTextBuffer(TextBuffer* buffer);
