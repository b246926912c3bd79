// The runner's entry point: the whole life of one Java program on the main thread.
#include <cstdlib>
#include <cstring>

#include "iobridge.h"
#include "runner.h"

namespace {

void StartServiceThread(LPTHREAD_START_ROUTINE routine) {
  HANDLE thread = CreateThread(nullptr, 0, routine, nullptr, 0, nullptr);
  if (!thread) ReportFatalError(1018);
  CloseHandle(thread);
}

void LogCurrentDirectory() {
  char directory[4096];
  if (GetCurrentDirectoryA(4095, directory) != 0)
    LogLine("[101] From Tolvane: Current directory = \"%s\"", directory);
  else
    LogLine("[101] From Tolvane: No current directory. (%d)", static_cast<int>(GetLastError()));
}

void CheckRequiredOptions() {
  if (!javaVmPath) ReportFatalError(1002);
  if (!classPath) ReportFatalError(1003);
  if (!className) ReportFatalError(1004);
}

// Called by the bridge when the program ends the VM with System.exit: the run ends in order, as
// if main had returned.
void ProgramCalledExit() {
  if (programReturned) return;  // the VM is being destroyed after main returned
  EndRunFromVmExit();
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  runnerInstance = instance;
  size_t length = strlen(commandLine);
  savedCommandLine = static_cast<char*>(malloc(length + 1));
  if (!savedCommandLine) ReportFatalError(1012, commandLine);
  memcpy(savedCommandLine, commandLine, length + 1);

  ParseCommandLine(commandLine);
  SendDiagnostic("%s", savedCommandLine);
  LogLine("[100] From Tolvane: Logging started");
  LogCurrentDirectory();
  CheckRequiredOptions();
  if (startInDebugger) DebugBreak();
  FindRunnerDirectory();
  LoadBridgeLibrary();
  bridge.setLogging(loggingEnabled, logFile);
  bridge.setExitHandler(ProgramCalledExit);
  LogLine("[102] From Tolvane: DLL Loaded");
  StartServiceThread(IoBridgeThread);
  LogLine("[103] From Tolvane: Read/Write thread created");
  StartServiceThread(SignalThread);
  LogLine("[104] From Tolvane: Signal thread created");

  StartJavaVM();
  LogLine("[108] From Tolvane: VM Started");
  InvokeInitialize();
  LogLine("[109] From Tolvane: Vorel Setup Invoked");
  if (appletMode) {
    LogLine("[110] From Tolvane: About to invoke applet runner");
    InvokeAppletRunner();
  } else {
    LogLine("[111] From Tolvane: About to invoke main");
    InvokeMain();
  }
  programReturned = 1;
  LogLine("[112] From Tolvane: Finished execution");
  StopJavaVM();
  LogLine("[113] From Tolvane: JavaVM Destroyed (Finished = %d)", static_cast<int>(finished));
  if (!finished) EndOfRun();
  ExitThread(0);
}
