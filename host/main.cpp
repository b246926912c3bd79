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

#include "contract/ide_link.h"
#include "ide.h"
#include "java_tools.h"
#include "option_text.h"
#include "runner_process.h"
#include "session.h"

namespace fs = std::filesystem;
using namespace vorel;

namespace {

// A printf format: its one conversion is the log's descriptor.
constexpr const char kUsage[] = R"(usage:
  vorel run [options] Program.java [arguments...]   compile and run a program
  vorel run [options] ClassName [arguments...]      run compiled classes (see --classpath)
  vorel raw [--trace] [--verbose] [--log FILE] [--jre13] 'OPTION TEXT'
                                                   hand an option text to the runner as it is
                                                   (--log passes FILE as descriptor %d; --jre13 says
                                                   the text asks for JRE 1.3 mode)
options (anywhere before the program's arguments, or before --):
  --classpath DIR         where the compiled classes are (default: the current directory)
  --input FILE            the program reads FILE                       (runner option -i)
  --echo-input FILE       ... and FILE's lines are shown as output     (-ii)
  --output FILE           the program's output goes to FILE            (-o)
  --output-and-console FILE  ... and to the console as well            (-oo)
  --print                 the output becomes a print job               (-p)
  --print-and-console     ... and goes to the console as well          (-pp)
  --print-dir DIR         where print jobs are saved (default: the current directory)
  --lp                    send print jobs to the printer with lp instead
  --applet WIDTH HEIGHT   run the class as an applet in a window of that size
  --param NAME=VALUE      an applet parameter (repeatable)
  --log FILE              write the runner's diagnostic log to FILE
  --jre13                 JRE 1.3 mode: no debugging agent; threads paused by the support classes
  --heap MB               the VM's maximum heap
  --rows N, --cols N      the console's first size in text rows and columns (25, 80)
  --font NAME, --font-size POINTS, --caret-width PIXELS, --dialog-font-size POINTS,
  --tab-width SPACES, --verify-db      the console's look and checks
  --terminal              use this terminal instead of the console window
  --trace                 print every event and record of the runner on standard error
  --verbose               print the runner's diagnostic texts on standard error
While a program runs: with its input on this terminal, Ctrl+C ends it and Ctrl+\ pauses and
resumes it; otherwise the keys p (pause), r (resume) and q (quit) work too. The signals SIGUSR1
and SIGUSR2 pause and resume, SIGINT and SIGTERM end the run.
Exit status: 0 the program finished, 1 it ended with an uncaught exception, 2 the run failed,
3 the run was terminated.
)";

struct Command {
  bool raw = false;
  std::string rawText;
  std::string program;
  std::string classPath = ".";
  RunRequest request;
  IdeSettings ide;
  bool terminal = false;
};

int IntegerValue(const std::string& option, const std::string& value) {
  char* end = nullptr;
  long number = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || number <= 0 || number > 100000)
    throw std::invalid_argument(option + " takes a positive whole number, not \"" + value + "\"");
  return static_cast<int>(number);
}

// How many values a host option takes.
int ValueCount(const std::string& option) {
  static const char* const one[] = {"--log", "--classpath", "--input", "--echo-input", "--output",
                                    "--output-and-console", "--print-dir", "--param", "--heap", "--rows",
                                    "--cols", "--font", "--font-size", "--caret-width", "--dialog-font-size",
                                    "--tab-width"};
  if (option == "--applet") return 2;
  for (const char* name : one)
    if (option == name) return 1;
  return 0;
}

// The verb is the first word that is not a host option; host options may stand before it too.
Command ParseArguments(int argc, char** argv) {
  Command c;
  int verbAt = 1;
  while (verbAt < argc && std::strncmp(argv[verbAt], "--", 2) == 0) verbAt += 1 + ValueCount(argv[verbAt]);
  if (verbAt >= argc) throw std::invalid_argument("no command");
  std::string verb = argv[verbAt];
  if (verb == "raw") c.raw = true;
  else if (verb != "run") throw std::invalid_argument("unknown command \"" + verb + "\"");

  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    if (i == verbAt) continue;
    std::string a = argv[i];
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs " + what);
      return argv[++i];
    };
    bool hostOption = !optionsEnded && a.rfind("--", 0) == 0;
    if (!hostOption) {
      if (c.raw) {
        if (!c.rawText.empty()) throw std::invalid_argument("raw takes one option text");
        c.rawText = a;
      } else if (c.program.empty()) {
        c.program = a;
      } else {
        c.request.arguments.push_back(a);
      }
      continue;
    }
    auto& r = c.request;
    if (a == "--") optionsEnded = true;
    else if (a == "--trace") c.ide.trace = true;
    else if (a == "--verbose") c.ide.verbose = true;
    else if (a == "--log") c.ide.logFile = value("a file");
    else if (a == "--classpath") c.classPath = value("a directory");
    else if (a == "--input") r.input = InputMode::File, r.inputFile = value("a file");
    else if (a == "--echo-input") r.input = InputMode::EchoedFile, r.inputFile = value("a file");
    else if (a == "--output") r.output = OutputMode::File, r.outputFile = value("a file");
    else if (a == "--output-and-console") r.output = OutputMode::FileAndConsole, r.outputFile = value("a file");
    else if (a == "--print") r.output = OutputMode::Print;
    else if (a == "--print-and-console") r.output = OutputMode::PrintAndConsole;
    else if (a == "--print-dir") c.ide.printDirectory = value("a directory");
    else if (a == "--lp") c.ide.printWithLp = true;
    else if (a == "--applet") {
      if (!r.applet) r.applet = Applet{};
      r.applet->width = IntegerValue(a, value("a width"));
      r.applet->height = IntegerValue(a, value("a height"));
    } else if (a == "--param") {
      if (!r.applet) r.applet = Applet{};
      r.applet->parameters.push_back(value("NAME=VALUE"));
    } else if (a == "--jre13") r.console.jre13 = true;
    else if (a == "--heap") r.console.heapMegabytes = IntegerValue(a, value("a size in megabytes"));
    else if (a == "--rows") r.console.rows = IntegerValue(a, value("a number"));
    else if (a == "--cols") r.console.columns = IntegerValue(a, value("a number"));
    else if (a == "--font") r.console.fontName = value("a font name");
    else if (a == "--font-size") r.console.fontSize = IntegerValue(a, value("a size"));
    else if (a == "--caret-width") r.console.caretWidth = IntegerValue(a, value("a width"));
    else if (a == "--dialog-font-size") r.console.dialogFontSize = IntegerValue(a, value("a size"));
    else if (a == "--tab-width") r.console.tabWidth = IntegerValue(a, value("a width"));
    else if (a == "--verify-db") r.console.verifyDatabase = true;
    else if (a == "--terminal") c.terminal = true;
    else throw std::invalid_argument("unknown option " + a);
  }
  if (c.raw && c.rawText.empty()) throw std::invalid_argument("raw needs the option text");
  if (!c.raw && c.program.empty()) throw std::invalid_argument("run needs a program");
  if (c.request.applet && (c.request.applet->width == 0 || c.request.applet->height == 0))
    throw std::invalid_argument("--param needs --applet WIDTH HEIGHT");
  return c;
}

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

std::string ClassNameOf(const std::string& name) {
  std::string className = name;
  for (char& ch : className)
    if (ch == '.') ch = '/';
  return className;
}

int RunProgram(Command& c, const fs::path& temporary) {
  fs::path here = OwnDirectory();
  auto& r = c.request;
  std::string classDirectory = c.classPath;
  if (c.program.size() > 5 && c.program.compare(c.program.size() - 5, 5, ".java") == 0) {
    auto compiled = CompileSource(c.program, temporary);
    if (!compiled) {
      fprintf(stderr, "vorel: %s did not compile; the program was not run\n", c.program.c_str());
      return OutcomeFailed;
    }
    classDirectory = compiled->classDirectory.string();
    r.className = compiled->className;
  } else {
    r.className = ClassNameOf(c.program);
  }
  r.javaVm = FindJavaVmLibrary().string();
  r.classPath = fs::absolute(classDirectory).string() + ":" + (here / "vorel-support.jar").string();
  c.ide.programName = fs::path(r.className).filename().string();
  if (r.applet) {
    r.applet->text1 = fs::absolute(classDirectory).string();
    r.applet->text2 = c.ide.programName;
  }
  c.ide.suspendThroughDebugger = !r.console.jre13;
  if (c.ide.logFile) {
    r.console.logging = true;
    r.console.logDescriptor = ide::kLogDescriptor;
  }
  const char* display = std::getenv("DISPLAY");
  if ((c.terminal || !display || !*display) && NeedsConsole(r)) UseTerminalForConsole(c);
  // The console window shows the output; until it takes typed input, the input comes from here.
  else if (r.input == InputMode::Console) RelayTerminalInput(c);
  // Keys for the user unless the terminal carries the program's input.
  c.ide.control = c.ide.relayInput ? Control::Signals : Control::Keys;
  return RunWithIde(here / "tolvane", BuildOptionText(r), c.ide);
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    printf(kUsage, ide::kLogDescriptor);
    return 0;
  }
  Command command;
  try {
    command = ParseArguments(argc, argv);
  } catch (const std::invalid_argument& e) {
    fprintf(stderr, "vorel: %s\n\n", e.what());
    fprintf(stderr, kUsage, ide::kLogDescriptor);
    return OutcomeFailed;
  }
  try {
    Session session;
    if (command.raw) {
      // The host does not read the option text: --jre13 tells it that the text asks for that mode.
      command.ide.suspendThroughDebugger = !command.request.console.jre13;
      command.ide.control = Control::Keys;
      return RunWithIde(OwnDirectory() / "tolvane", command.rawText, command.ide);
    }
    fs::path temporary = fs::temp_directory_path() / ("vorel-classes-" + session.Name());
    fs::create_directories(temporary);
    int outcome = RunProgram(command, temporary);
    std::error_code ignored;
    fs::remove_all(temporary, ignored);
    return outcome;
  } catch (const std::exception& e) {
    fprintf(stderr, "vorel: %s\n", e.what());
    return OutcomeFailed;
  }
}
