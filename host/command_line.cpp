#include "command_line.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vorel {

const char kUsage[] = R"(usage:
  vorel run [options] Program.java [arguments...]   compile and run a program
  vorel run [options] ClassName [arguments...]      run compiled classes (see --classpath)
  vorel raw [--trace] [--verbose] [--log FILE] [--jre13] 'OPTION TEXT'
                                                   hand an option text to the runner as it is
                                                   (--log passes FILE as descriptor %d; --jre13 says
                                                   the text asks for JRE 1.3 mode)
options (before the program: every word after it is the program's, as is a word after --):
  --class NAME            the class to run (default: the source file's first top-level class)
  --classpath DIR         where compiled classes are (default: the current directory); with a
                          source file, more classes the program uses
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

namespace {

int IntegerValue(const std::string& option, const std::string& value) {
  char* end = nullptr;
  long number = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || number <= 0 || number > 100000)
    throw std::invalid_argument(option + " takes a positive whole number, not \"" + value + "\"");
  return static_cast<int>(number);
}

// Applies one host option; `value` gives its next value.
template <typename NextValue>
void ApplyOption(Command& c, const std::string& a, NextValue value) {
  auto& r = c.request;
  if (a == "--trace") c.ide.trace = true;
  else if (a == "--verbose") c.ide.verbose = true;
  else if (a == "--log") c.ide.logFile = value("a file");
  else if (a == "--class") c.chosenClass = value("a class name");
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

}  // namespace

Command ParseCommandLine(int argc, const char* const* argv) {
  Command c;
  std::string verb;
  bool optionsEnded = false;
  bool programSeen = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (programSeen) {
      if (c.raw) throw std::invalid_argument("raw takes one option text");
      c.request.arguments.push_back(a);
    } else if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && a.rfind("--", 0) == 0) {
      ApplyOption(c, a, [&](const char* what) -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(a + " needs " + what);
        return argv[++i];
      });
    } else if (verb.empty()) {
      verb = a;
      if (verb == "raw") c.raw = true;
      else if (verb != "run") throw std::invalid_argument("unknown command \"" + verb + "\"");
    } else {
      (c.raw ? c.rawText : c.program) = a;
      programSeen = true;
    }
  }
  if (verb.empty()) throw std::invalid_argument("no command");
  if (c.raw && !programSeen) throw std::invalid_argument("raw needs the option text");
  if (!c.raw && !programSeen) throw std::invalid_argument("run needs a program");
  if (c.request.applet && (c.request.applet->width == 0 || c.request.applet->height == 0))
    throw std::invalid_argument("--param needs --applet WIDTH HEIGHT");
  return c;
}

}  // namespace vorel
