// The seam between the runner and the IDE that starts it: the named events each side sets, the
// records on the IDE pipe, and the descriptors of the "-pipe" hand-over. The runner, the IDE
// host and the tests take every name and number from here; what is fixed here is fixed for both
// sides (the IDE's own program relies on the same names and layouts).
#pragma once

#include <cstdint>
#include <string_view>

namespace ide {

// ---- Events the IDE creates before it starts the runner. The runner never creates them: it
// opens one by name (full access, not inherited), sets it and closes it at once.

// Set before every diagnostic record; without it the runner fails with message 1043.
inline constexpr char kNotifyFailMessage[] = "VorelNotifyFailMessage";
// Set before every print record; without it the runner fails with message 1036.
inline constexpr char kNotifyPrintOutput[] = "VorelNotifyPrintOutput";
// Set before the exception record; without it the runner fails with message 1038.
inline constexpr char kNotifyExceptionOutput[] = "VorelNotifyExceptionOutput";
// Set once the program returned and the VM is destroyed; optional.
inline constexpr char kNotifyFinished[] = "VorelNotifyJavaProgramFinished";
// Set last, just before the runner's process ends (whatever ended it); optional.
inline constexpr char kNotifyHalted[] = "VorelNotifyJavaProgramHalted";
// Set when the user chose Pause in the console; the IDE answers with kSaysPause. Optional.
inline constexpr char kNotifyPaused[] = "VorelNotifyJavaProgramPaused";
// Set when the user chose Resume in the console; the IDE answers with kSaysResume. Optional.
inline constexpr char kNotifyResumed[] = "VorelNotifyJavaProgramResumed";
// Set when the user chose the console's quit command; the process ends right after. Optional.
inline constexpr char kNotifyTerminate[] = "VorelNotifyTerminate";

// Waited on by the runner's control-signal thread, which resets each before acting on it.
// Without all three the runner runs on without the IDE's control.
inline constexpr char kSaysPause[] = "VorelMainSaysPause";          // pause the program
inline constexpr char kSaysResume[] = "VorelMainSaysResume";        // resume it
inline constexpr char kSaysTerminate[] = "VorelMainSaysTerminate";  // end the run in order

// ---- Records on the IDE pipe, written back to back: 32-bit unsigned little-endian words, then
// the text without a terminating NUL. Each is announced by its event, set before its first byte.
enum class RecordKind {
  Diagnostic,  // length, then kDiagnosticPrefix and the message
  PrintJob,    // origin (0 for the run's own job, else the console window), length, text
  Exception,   // length, then the output captured after the program's uncaught exception
};

// Every diagnostic text begins with this; the first record of a run is it and the command line.
inline constexpr std::string_view kDiagnosticPrefix = "Tolvane: ";

// The event that announces a record of this kind.
constexpr const char* AnnouncingEvent(RecordKind kind) {
  switch (kind) {
    case RecordKind::Diagnostic: return kNotifyFailMessage;
    case RecordKind::PrintJob: return kNotifyPrintOutput;
    case RecordKind::Exception: return kNotifyExceptionOutput;
  }
  return nullptr;
}

// Bytes before a record's text: the words that precede it, the length word last.
constexpr uint32_t HeaderSize(RecordKind kind) { return kind == RecordKind::PrintJob ? 8 : 4; }

// ---- The command line "-pipe COMMAND IDE WAIT WINDOW": the numbers of inherited descriptors
// (the IDE clears close-on-exec on each) and the IDE's window. Only as the first option.
inline constexpr char kPipeOption[] = "-pipe";
// Read end of the command pipe: the rest of the options, ended by a NUL byte.
inline constexpr int kCommandPipeDescriptor = 3;
// Write end of the IDE pipe: the records.
inline constexpr int kIdePipeDescriptor = 4;
// Read end of a pipe whose write end only the IDE holds: readable once the IDE is gone, which
// ends the run like a terminate request.
inline constexpr int kWaitDescriptor = 5;
// The diagnostic log, named by number in the option text's properties when logging is on.
inline constexpr int kLogDescriptor = 6;
// Without a display the console is the IDE's terminal: the runner's input and output files are
// these descriptors, named as /dev/fd/N.
inline constexpr int kInputRelayDescriptor = 7;
inline constexpr int kOutputRelayDescriptor = 8;

// Ends the program's arguments after "-args" in the option text.
inline constexpr char kArgumentsEnd[] = "!@!@";

// Set by the IDE host in the runner's environment: an archive of JDK classes made by the very VM
// the run uses, which the runner's VM maps in place of the JDK's own. Unset: the JDK's archive.
inline constexpr char kClassArchiveVariable[] = "VOREL_CLASS_ARCHIVE";

// ---- The VM's debugging agent (outside JRE 1.3 mode): the IDE pauses the program through it.
inline constexpr std::string_view kDebugAgentAddress = "vorelshmem";
// The VM options, in order, that start the agent listening there without holding the program.
inline constexpr const char* kDebugAgentOptions[] = {
    "-Xdebug", "-Xrunjdwp:transport=dt_shmem,address=vorelshmem,server=y,suspend=n"};
static_assert(std::string_view(kDebugAgentOptions[1]).find(kDebugAgentAddress) != std::string_view::npos);

}  // namespace ide
