// vorel: the IDE host. Runs a Java program through the runner, as the IDE does.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "class_archive.h"
#include "command_line.h"
#include "compile.h"
#include "contract/ide_link.h"
#include "file_identity.h"
#include "host_signals.h"
#include "ide.h"
#include "java_tools.h"
#include "option_text.h"
#include "session.h"

namespace fs = std::filesystem;
using namespace vorel;

namespace {

// The JDK classes of a typical run, and the program that archives them, beside the runner.
constexpr char kClassListFile[] = "vorel-classes.txt";
constexpr char kClassArchiveMaker[] = "vorel-class-archive";

fs::path OwnDirectory() { return fs::read_symlink("/proc/self/exe").parent_path(); }

bool OutputReachesConsole(OutputMode mode) {
  return mode == OutputMode::Console || mode == OutputMode::FileAndConsole || mode == OutputMode::PrintAndConsole;
}

void RelayTerminalInput(Command& c) {
  c.request.input = InputMode::File;
  c.request.inputFile = "/dev/fd/" + std::to_string(ide::kInputRelayDescriptor);
  c.ide.relayInput = true;
}

// Without a display the console is this terminal: the runner reads and writes through the host.
void UseTerminalForConsole(Command& c) {
  auto& r = c.request;
  if (r.input == InputMode::Console) RelayTerminalInput(c);
  switch (r.output) {
    case OutputMode::Console:
      r.output = OutputMode::File;
      r.outputFile = "/dev/fd/" + std::to_string(ide::kOutputRelayDescriptor);
      c.ide.relayOutput = true;
      break;
    case OutputMode::FileAndConsole:
      c.ide.teeFile = r.outputFile;
      r.output = OutputMode::File;
      r.outputFile = "/dev/fd/" + std::to_string(ide::kOutputRelayDescriptor);
      c.ide.relayOutput = true;
      break;
    case OutputMode::PrintAndConsole:
      r.output = OutputMode::Print;
      c.ide.showPrintJobs = true;
      break;
    default:
      break;
  }
}

// Echoed input reaches the console only where output does.
bool NeedsConsole(const RunRequest& r) { return r.input == InputMode::Console || OutputReachesConsole(r.output); }

bool IsSourceFile(const std::string& program) {
  return program.size() > 5 && program.compare(program.size() - 5, 5, ".java") == 0;
}

std::string JoinPath(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += ':';
    joined += part;
  }
  return joined;
}

std::string Absolute(const std::string& path) { return path.empty() ? path : fs::absolute(path).string(); }

// The files the run reads and writes, named by the user or by the host, must all differ.
void RefuseFilesNamedTwice(const Command& c) {
  const auto& r = c.request;
  std::vector<NamedFile> files;
  if (r.input != InputMode::Console)
    files.push_back({r.input == InputMode::File ? "--input" : "--echo-input", r.inputFile});
  if (r.output == OutputMode::File || r.output == OutputMode::FileAndConsole)
    files.push_back({r.output == OutputMode::File ? "--output" : "--output-and-console", r.outputFile});
  if (c.ide.logFile) files.push_back({"--log", *c.ide.logFile});
  if ((r.output == OutputMode::Print || r.output == OutputMode::PrintAndConsole) && !c.ide.printWithLp)
    files.push_back({"the print job", c.ide.printDirectory / (c.ide.programName + "-print.txt")});
  RefuseSharedFiles(files);
}

int RunProgram(Command& c, HostSignals& signals) {
  fs::path here = OwnDirectory();
  auto& r = c.request;
  CheckArguments(r.arguments);
  std::string documentBase;
  CompiledProgram compiled;  // its classes stay until the run has ended
  if (IsSourceFile(c.program)) {
    Compilation compilation = CompileProgram({c.program, c.chosenClass, Absolute(c.classPath.value_or(""))}, signals);
    if (compilation.status == CompileStatus::Stopped) {
      fprintf(stderr, "vorel: stopped while compiling %s\n", c.program.c_str());
      return OutcomeTerminated;
    }
    if (compilation.status == CompileStatus::Failed) {
      fprintf(stderr, "vorel: %s did not compile; the program was not run\n", c.program.c_str());
      return OutcomeFailed;
    }
    compiled = std::move(compilation.program);
    r.className = compiled.className;
    r.classPath = JoinPath({compiled.classDirectory.string(), compiled.sourceRoot.string(),
                            Absolute(c.classPath.value_or(""))});
    documentBase = compiled.sourceRoot.string();
  } else {
    std::string directory = Absolute(c.classPath.value_or("."));
    r.className = ClassToRun(directory, "", "", c.chosenClass.empty() ? c.program : c.chosenClass);
    r.classPath = directory;
    documentBase = directory;
  }
  r.classPath = JoinPath({r.classPath, (here / "vorel-support").string()});
  c.ide.programName = fs::path(r.className).filename().string();
  if (r.applet) {
    r.applet->text1 = documentBase;
    r.applet->text2 = c.ide.programName;
  }
  RefuseFilesNamedTwice(c);
  c.ide.suspendThroughDebugger = !r.console.jre13;
  if (c.ide.logFile) {
    r.console.logging = true;
    r.console.logDescriptor = ide::kLogDescriptor;
  }
  const char* display = std::getenv("DISPLAY");
  if ((c.terminal || !display || !*display) && NeedsConsole(r)) UseTerminalForConsole(c);
  // Keys for the user unless the terminal carries the program's input.
  c.ide.control = c.ide.relayInput ? Control::Signals : Control::Keys;
  r.javaVm = FindJavaVmLibrary().string();
  auto archive = ClassArchive::For(r.javaVm, here / kClassListFile, r.console.heapMegabytes);
  bool archived = archive && archive->Existing();
  if (archived) setenv(ide::kClassArchiveVariable, archive->Path().c_str(), 1);
  int outcome = RunWithIde(here / "tolvane", [&r] { return BuildOptionText(r); }, c.ide, signals);
  // Made once for each JDK apart from the run, which waits for nothing.
  if (archive && !archived) {
    auto making = archive->StartMaking(here / kClassArchiveMaker);
    if (c.ide.trace && making == ClassArchive::Making::Started)
      fprintf(stderr, "class archive: to be made at %s\n", archive->Path().c_str());
    if (c.ide.trace && making == ClassArchive::Making::CannotStart)
      fprintf(stderr, "class archive: cannot start %s: %s\n", kClassArchiveMaker, strerror(errno));
  }
  return outcome;
}

int Main(int argc, char** argv, HostSignals& signals) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    printf(kUsage, ide::kLogDescriptor);
    return 0;
  }
  Command command;
  try {
    command = ParseCommandLine(argc, argv);
  } catch (const std::invalid_argument& e) {
    fprintf(stderr, "vorel: %s\n\n", e.what());
    fprintf(stderr, kUsage, ide::kLogDescriptor);
    return OutcomeFailed;
  }
  Session session;
  if (command.raw) {
    // The host does not read the option text: --jre13 tells it that the text asks for that mode.
    command.ide.suspendThroughDebugger = !command.request.console.jre13;
    command.ide.control = Control::Keys;
    return RunWithIde(OwnDirectory() / "tolvane", [&] { return command.rawText; }, command.ide, signals);
  }
  return RunProgram(command, signals);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // First of all: from here on no signal ends the host before it has cleaned up.
    HostSignals signals;
    signal(SIGPIPE, SIG_IGN);
    unsetenv(ide::kClassArchiveVariable);  // one of an enclosing run may suit another VM
    return Main(argc, argv, signals);
  } catch (const std::exception& e) {
    fprintf(stderr, "vorel: %s\n", e.what());
    return OutcomeFailed;
  }
}
