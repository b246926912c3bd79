// The runner's entry point: the whole life of one Java program on the main thread.
#include <cstdlib>
#include <cstring>

#include "iobridge.h"
#include "runner.h"

namespace {

void StartServiceThread(LPTHREAD_START_ROUTINE routine) {
  HANDLE thread = CreateThread(nullptr, 0, routine, nullptr, 0, nullptr);
  if (!thread) ReportFatalError(IDS_UNABLE_TO_CREATE_THREAD);
  CloseHandle(thread);
}

void LogCurrentDirectory() {
  char directory[4096];
  if (GetCurrentDirectoryA(4095, directory) != 0)
    LogLine(kLogCurrentDirectory, directory);
  else
    LogLine(kLogNoCurrentDirectory, static_cast<int>(GetLastError()));
}

void CheckRequiredOptions() {
  if (!settings.javaVmPath) ReportFatalError(IDS_THE_JAVA_PATH_TO_JAVA_VM_DLL_OPTION_WAS_NOT_SUPPLIED);
  if (!settings.classPath) ReportFatalError(IDS_THE_CP_CLASSPATH_OPTION_WAS_NOT_SUPPLIED);
  if (!settings.className) ReportFatalError(IDS_THE_CLASS_NAME_OF_CLASS_FILE_OPTION_WAS_NOT_SUPPLIED);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  runnerInstance = instance;
  size_t length = strlen(commandLine);
  settings.savedCommandLine = static_cast<char*>(malloc(length + 1));
  if (!settings.savedCommandLine) ReportFatalError(IDS_OUT_OF_MEMORY_ALLOCATING_SPACE_FOR_STRING, commandLine);
  memcpy(settings.savedCommandLine, commandLine, length + 1);

  ParseCommandLine(commandLine);
  SendDiagnostic("%s", settings.savedCommandLine);
  LogLine(kLogStarted);
  LogCurrentDirectory();
  CheckRequiredOptions();
  if (settings.startInDebugger) DebugBreak();
  FindRunnerDirectory();
  LoadBridgeLibrary();
  bridge.setLogging(loggingEnabled, settings.logFile);
  bridge.setInputWithoutWaiting(settings.inputFromDisk);
  LogLine(kLogBridgeLoaded);
  StartServiceThread(IoBridgeThread);
  WaitUntilBridgeEventsExist();
  LogLine(kLogBridgeThreadCreated);
  StartServiceThread(SignalThread);
  LogLine(kLogSignalThreadCreated);

  StartJavaVM();
  LogLine(kLogVmStarted);
  InvokeInitialize();
  EnableThreadControl();
  LogLine(kLogSetUpInvoked);
  CaptureStandardOutput();
  if (settings.appletMode) {
    LogLine(kLogInvokingAppletRunner);
    InvokeAppletRunner();
  } else {
    LogLine(kLogInvokingMain);
    InvokeMain();
  }
  LogLine(kLogProgramReturned);
  // Once thread control is off no thread attaches to the VM any more.
  if (settings.jre13Mode) AwaitProgramThreads();
  DisableThreadControl();
  StopJavaVM();
  LogLine(kLogVmDestroyed, static_cast<int>(finished));
  EndOfRun();
  ExitThread(0);
}
