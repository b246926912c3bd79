// The runner's lines in the diagnostic log, all in one place. The number in brackets says how far
// a run got; the bridge library's own lines ("[2nn] From tldll: ...") are listed with its log.
#pragma once

// ---- Start-up, in the order a run writes them.
inline constexpr char kLogStarted[] = "[100] From Tolvane: Logging started";
inline constexpr char kLogCurrentDirectory[] = "[101] From Tolvane: Current directory = \"%s\"";
inline constexpr char kLogNoCurrentDirectory[] = "[101] From Tolvane: No current directory. (%d)";  // error code
inline constexpr char kLogBridgeLoaded[] = "[102] From Tolvane: DLL Loaded";
inline constexpr char kLogBridgeThreadCreated[] = "[103] From Tolvane: Read/Write thread created";
inline constexpr char kLogSignalThreadCreated[] = "[104] From Tolvane: Signal thread created";
inline constexpr char kLogVmOptions[] = "[105] Options to VM";  // then one kLogVmOption each
inline constexpr char kLogVmOption[] = "[106] %s";
inline constexpr char kLogVmStarted[] = "[108] From Tolvane: VM Started";
inline constexpr char kLogSetUpInvoked[] = "[109] From Tolvane: Vorel Setup Invoked";
inline constexpr char kLogInvokingAppletRunner[] = "[110] From Tolvane: About to invoke applet runner";
inline constexpr char kLogInvokingMain[] = "[111] From Tolvane: About to invoke main";
inline constexpr char kLogProgramReturned[] = "[112] From Tolvane: Finished execution";
inline constexpr char kLogVmDestroyed[] = "[113] From Tolvane: JavaVM Destroyed (Finished = %d)";

// ---- The end of a run.
inline constexpr char kLogIdeNotified[] = "[114] From Tolvane: Main notified";
inline constexpr char kLogExceptionSent[] = "[115] From Tolvane: Exception sent";
inline constexpr char kLogPrintJobSent[] = "[116] From Tolvane: Print job sent";
inline constexpr char kLogConsoleVisibility[] = "[117] From Tolvane: Console visibility = %d";

// ---- Failures.
inline constexpr char kLogFatalError[] = "[120] From Tolvane: Error occurred: \"%s\"";  // the message shown
// A failed Java step, with its JavaStep code and the pending exception's description.
inline constexpr char kLogJavaStepFailed[] = "[EXC %02d]: %s";

// The Java steps whose failure is logged with kLogJavaStepFailed, by code.
enum JavaStep : int {
  // The applet runner.
  StepAppletClass = 1,
  StepAppletConstructor = 2,
  StepAppletSetUpClass = 3,
  StepRunAppletMethod = 4,
  StepAppletStringClass = 5,
  StepAppletParameterArray = 6,
  StepAppletParameterString = 7,
  StepAppletBaseClass = 8,  // java/applet/Applet, to check that the class is an applet
  // The program's main.
  StepMainClass = 10,
  StepMainMethod = 11,
  StepMainStringClass = 12,
  StepArgumentArray = 13,
  StepArgumentString = 14,
  // The pause worker of JRE 1.3 mode.
  StepPauseSetUpClass = 20,
  StepPauseMethod = 21,
  // The support class's set-up (its class logged only with logging on).
  StepInitializeSetUpClass = 30,
  StepInitializeMethod = 31,
  // The properties printed when the support class is missing.
  StepPrintPropClass = 40,
  StepPrintPropMethod = 41,
  // The resume worker of JRE 1.3 mode.
  StepResumeSetUpClass = 50,
  StepResumeMethod = 51,
};
