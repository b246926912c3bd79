/*
 * Runs the host and the JDK's tools as child processes and turns what the host writes into a
 * HostRun that tests can query. RunHost and StartHost build the same command and environment; the
 * finished process of RunHost or FinishHost then goes through Traced, which collects the trace
 * lines first and uses them to cut out the exception text. One Workspace, shared by the whole test
 * process, holds the scratch folder and compiles or unpacks class folders on first use. An empty
 * path member means "not made yet", and it is set only after its command succeeded, so a failure
 * throws and a later call tries again.
 */
#include "java_run.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace java_run {
namespace {

using testing_support::ProcessOptions;
using testing_support::RunProcess;

void RunOrThrow(const std::vector<std::string>& command, const std::string& workingDirectory = "") {
  ProcessOptions options;
  options.workingDirectory = workingDirectory;
  auto result = RunProcess(command, options);
  if (result.exitCode != 0) throw std::runtime_error(command[0] + " failed:\n" + result.out + result.err);
}

std::vector<fs::path> JavaSources(const fs::path& directory) {
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(directory))
    if (entry.path().extension() == ".java") sources.push_back(entry.path());
  return sources;
}

// Decided on the source text before anything is compiled, so a source is left out only if it has
// these two words with a single space between.
bool IsApplet(const fs::path& source) {
  std::string text = ReadWholeFile(source);
  return text.find("extends Applet") != std::string::npos;
}

// Runner output written without a line end (the VM's "Exception in thread ..." before a stack
// trace) can share a line with the next trace line: a trace line starts at its known prefix.
std::string TracePart(const std::string& line) {
  // npos is the largest size_t, so std::min passes over prefixes that are absent. In `Exception in
  // thread "main" event: X` only "event: " is found, at 27, and "event: X" is returned.
  size_t earliest = std::string::npos;
  for (const char* prefix : {"event: ", "diagnostic: ", "exception: ", "print: ", "set: ", "exit: "})
    earliest = std::min(earliest, line.find(prefix));
  return earliest == std::string::npos ? "" : line.substr(earliest);
}

// The host writes the exception record's text to standard error right after its "exit:" line.
void ReadExceptionText(HostRun& run) {
  const std::string& err = run.process.err;
  size_t length = 0;
  size_t exitLine = std::string::npos;
  for (const auto& line : run.trace) {
    if (line.rfind("exception: ", 0) == 0) {
      run.exceptionRecord = true;
      // "exception: " is 11 characters, so "exception: 120" adds 120. Several records add up, and
      // stoul throws if no number follows.
      length += std::stoul(line.substr(11));
    }
    if (line.rfind("exit: ", 0) == 0) exitLine = err.find(line + "\n");
  }
  if (!run.exceptionRecord || exitLine == std::string::npos) return;
  // The search above included the line end, so this find cannot fail. substr stops at the end of
  // the text if fewer than length bytes arrived.
  size_t start = err.find('\n', exitLine) + 1;
  run.exceptionText = err.substr(start, length);
}

}  // namespace

std::string JdkHome() { return TOLVANE_TEST_JDK_HOME; }
std::string JavaVmLibrary() { return JdkHome() + "/lib/server/libjvm.so"; }
std::string SupportJar() { return testing_support::BinaryDirectory() + "/vorel-support.jar"; }

// A file that cannot be opened gives an empty string, just as an empty file does; a test that must
// tell them apart has to check existence itself.
std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool LogHasLinesInOrder(const std::string& log, const std::vector<std::string>& beginnings) {
  std::vector<std::string> lines;
  // Only text ended by CR LF becomes a line; an unfinished tail is not searched.
  for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(log.substr(at, end - at));
  size_t next = 0;
  for (const auto& beginning : beginnings) {
    while (next < lines.size() && lines[next].rfind(beginning, 0) != 0) ++next;
    if (next == lines.size()) return false;
    // Stepping past the match keeps one line from serving two beginnings: for lines a1, b1, a2 the
    // beginnings {a, a} match a1 and a2, while {b, a1} fail.
    ++next;
  }
  return true;
}

Workspace& Workspace::Get() {
  static Workspace workspace;
  return workspace;
}

Workspace::Workspace() : directory_(fs::temp_directory_path() / ("tolvane-java-" + std::to_string(getpid()))) {
  // Process ids are reused, so a folder left by an earlier process may already have this name.
  fs::remove_all(directory_);
  fs::create_directories(directory_);
}

namespace {

// A class archive's maker that a run started may still write into one of the workspace's caches:
// its lock is free once it is done. One that has not begun finds its folder gone and leaves.
void AwaitArchiveMakers(const fs::path& directory) {
  std::error_code error;
  for (auto item = fs::recursive_directory_iterator(directory, error); !error && item != fs::end(item);
       item.increment(error)) {
    std::string name = item->path().filename().string();
    // The suffix is 9 characters long; the size test comes first because the subtraction would
    // wrap around for shorter names.
    if (name.size() < 9 || name.compare(name.size() - 9, 9, ".jsa.lock") != 0) continue;
    int lock = open(item->path().c_str(), O_RDONLY | O_CLOEXEC);
    if (lock < 0) continue;
    // A non-blocking attempt is repeated so that a maker that never finishes holds up the exit for
    // 30 seconds at most. Closing the descriptor gives the lock back.
    testing_support::WaitFor([&] { return flock(lock, LOCK_EX | LOCK_NB) == 0; }, std::chrono::seconds(30));
    close(lock);
  }
}

}  // namespace

Workspace::~Workspace() {
  // Must come before the removal, or a maker could still be writing files into the folders being
  // deleted. The removal takes an error code because a destructor must not throw.
  AwaitArchiveMakers(directory_);
  std::error_code ignored;
  fs::remove_all(directory_, ignored);
}

fs::path Workspace::WriteFile(const std::string& name, const std::string& contents) const {
  fs::path path = directory_ / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
  return path;
}

const fs::path& Workspace::Classes() {
  if (classes_.empty()) {
    std::vector<std::string> command = {JdkHome() + "/bin/javac", "-nowarn", "-encoding", "UTF-8", "-d",
                                        (directory_ / "classes").string()};
    for (const auto& source : JavaSources(TOLVANE_TEST_PROGRAMS)) command.push_back(source.string());
    for (const auto& source : JavaSources(TOLVANE_EXAMPLES))
      if (!IsApplet(source)) command.push_back(source.string());
    RunOrThrow(command);
    classes_ = directory_ / "classes";
  }
  return classes_;
}

const fs::path& Workspace::MarkingConsole() {
  if (console_.empty()) {
    RunOrThrow({JdkHome() + "/bin/javac", "-d", (directory_ / "console").string(),
                std::string(TOLVANE_TEST_CONSOLE) + "/kru/Console.java"});
    console_ = directory_ / "console";
  }
  return console_;
}

// One extraction fills both paths, whichever accessor is called first. The jar tool unpacks into
// its working directory, hence the second argument. DoPrintProp.class is moved, not copied, so the
// remaining support folder has neither it nor kru.
void Workspace::ExtractSupportClasses() {
  fs::path extracted = directory_ / "support";
  fs::create_directories(extracted);
  RunOrThrow({JdkHome() + "/bin/jar", "xf", SupportJar()}, extracted.string());
  printPropertiesOnly_ = directory_ / "print-properties-only";
  fs::create_directories(printPropertiesOnly_);
  fs::rename(extracted / "DoPrintProp.class", printPropertiesOnly_ / "DoPrintProp.class");
  fs::remove_all(extracted / "kru");
  supportWithoutConsole_ = extracted;
}

const fs::path& Workspace::SupportWithoutConsole() {
  if (supportWithoutConsole_.empty()) ExtractSupportClasses();
  return supportWithoutConsole_;
}

const fs::path& Workspace::PrintPropertiesOnly() {
  if (printPropertiesOnly_.empty()) ExtractSupportClasses();
  return printPropertiesOnly_;
}

// Compares whole lines and returns the first match. Index 0 is a valid answer, so callers test for
// >= 0.
int HostRun::TraceIndex(const std::string& line) const {
  for (size_t i = 0; i < trace.size(); ++i)
    if (trace[i] == line) return static_cast<int>(i);
  return -1;
}

namespace {

std::vector<std::string> HostCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {testing_support::BinaryDirectory() + "/vorel", "--trace"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

ProcessOptions HostOptions(const std::map<std::string, std::string>& environment, const fs::path& directory) {
  ProcessOptions options;
  options.environment = {{"DISPLAY", ""}, {"JAVA_HOME", JdkHome()},
                         {"XDG_CACHE_HOME", (Workspace::Get() / "cache").string()}};
  // Applied after the defaults so that a caller's value wins: a test with a display passes its own
  // DISPLAY over the empty one.
  for (const auto& [name, value] : environment) options.environment[name] = value;
  options.workingDirectory = directory.empty() ? Workspace::Get().Directory().string() : directory.string();
  return options;
}

HostRun Traced(testing_support::ProcessResult process) {
  HostRun run;
  run.process = std::move(process);
  // Reads from run.process, since the parameter has been moved from by now.
  std::istringstream lines(run.process.err);
  for (std::string line; std::getline(lines, line);)
    if (std::string part = TracePart(line); !part.empty()) run.trace.push_back(part);
  ReadExceptionText(run);
  return run;
}

}  // namespace

HostRun RunHost(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                std::chrono::milliseconds timeout) {
  ProcessOptions options = HostOptions(environment, {});
  options.timeout = timeout;
  return Traced(RunProcess(HostCommand(arguments), options));
}

std::unique_ptr<testing_support::RunningProcess> StartHost(const std::vector<std::string>& arguments,
                                                           const fs::path& directory) {
  return std::make_unique<testing_support::RunningProcess>(HostCommand(arguments), HostOptions({}, directory));
}

HostRun FinishHost(testing_support::RunningProcess& host, std::chrono::milliseconds timeout) {
  return Traced(host.Finish(timeout));
}

int CrashReports(const fs::path& directory) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(directory))
    if (entry.path().filename().string().rfind("hs_err_pid", 0) == 0) ++count;
  return count;
}

std::string OptionText(const RunnerOptions& o) {
  Workspace& workspace = Workspace::Get();
  // Without a class path of its own, the first call compiles the test programs.
  std::string classPath = o.classPath.empty() ? workspace.Classes().string() + ":" + SupportJar() : o.classPath;
  std::string text = "-java " + o.javaVm + " -cp " + classPath + " -class " + o.className;
  if (!o.redirection.empty()) text += " " + o.redirection;
  if (!o.applet.empty()) text += " " + o.applet;
  // For a plain RunnerOptions("Hello") the text ends in "2 F 6 F 8 8 0 F F -args !@!@"; an applet
  // gets no -args part.
  text += std::string(" -props F 25 80 10 Monospace 2 ") + (o.logging ? "T" : "F") + " 6 F 8 8 " +
          std::to_string(o.heapMegabytes) + " F F";
  if (o.applet.empty()) text += " -args !@!@";
  return text;
}

std::string LauncherOutput(const std::string& program, const std::vector<std::string>& arguments,
                           const fs::path& input) {
  Workspace& workspace = Workspace::Get();
  fs::path output = workspace / (program + ".launcher-output");
  // The "sh" after the script becomes $0, the two files $1 and $2, and after shift 2 "$@" is
  // exactly the java command, so spaces in arguments survive. exec puts java in the shell's place.
  std::vector<std::string> command = {"/bin/sh", "-c", "in=$1 out=$2; shift 2; exec \"$@\" < \"$in\" > \"$out\" 2>&1",
                                      "sh", input.string(), output.string(), JdkHome() + "/bin/java", "-cp",
                                      workspace.Classes().string(), program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  auto result = RunProcess(command);
  // The exit code is not checked, because programs that end with an uncaught exception are
  // compared too. The output file is named after the program alone, so each run overwrites the one
  // before.
  if (result.timedOut) throw std::runtime_error("java " + program + " did not end");
  return ReadWholeFile(output);
}

}  // namespace java_run
