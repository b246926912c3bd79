// The IDE's side of a run: the events and pipes the runner expects, its records, its notices,
// and the user's pause, resume and terminate requests.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vorel {

// How the user controls the run from the host's terminal.
enum class Control {
  Keys,     // p pauses, r resumes, q or Ctrl+C terminates (the terminal is free)
  Signals,  // Ctrl+C terminates, Ctrl+\ pauses or resumes (the terminal carries the input)
};

struct IdeSettings {
  bool trace = false;    // every event and record on standard error, and the runner's exit code
  bool verbose = false;  // diagnostic texts on standard error
  std::string programName = "program";
  std::filesystem::path printDirectory = ".";
  bool printWithLp = false;
  bool showPrintJobs = false;  // also write print jobs to standard output
  Control control = Control::Signals;
  std::optional<std::filesystem::path> logFile;
  bool relayInput = false;   // the runner's input comes from the host's standard input
  bool relayOutput = false;  // the runner's output goes to the host's standard output
  std::optional<std::filesystem::path> teeFile;  // relayed output is also written here
  // Outside JRE 1.3 mode the runner leaves the program's threads to the debugging agent: the
  // host suspends and resumes the VM through it.
  bool suspendThroughDebugger = true;
};

// How the run ended, as the host's exit status.
enum RunOutcome {
  OutcomeFinished = 0,   // the program ran to its end
  OutcomeException = 1,  // the program ended with an uncaught exception
  OutcomeFailed = 2,     // the runner stopped before the program finished, or could not start
  OutcomeTerminated = 3, // the user terminated the run
};

class HostSignals;

// Starts the runner, hands it the option text and serves it until it ends; the user's signals
// pause, resume or end the run. The text is made while the runner process starts up; a failure
// to make it ends the runner unseen.
int RunWithIde(const std::filesystem::path& runner, const std::function<std::string()>& makeOptionText,
               const IdeSettings& settings, HostSignals& signals);

}  // namespace vorel
