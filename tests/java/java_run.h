// Support for the end-to-end tests of Java runs: the test programs compiled into a scratch area,
// runs through the IDE host with everything it traces, and the same programs under the JDK's own
// launcher for comparison.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "process.h"

namespace java_run {

namespace fs = std::filesystem;

// The JDK the project was built with; the host is pointed at it too.
std::string JdkHome();
std::string JavaVmLibrary();
std::string SupportJar();

std::string ReadWholeFile(const fs::path& path);

// Whether each of `beginnings` starts a line (ended by CR LF) of the log, each a later line than
// the one before.
bool LogHasLinesInOrder(const std::string& log, const std::vector<std::string>& beginnings);

// One test process's scratch directory; programs and class path variants are made on first use.
class Workspace {
 public:
  static Workspace& Get();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const fs::path& Directory() const { return directory_; }
  fs::path operator/(const std::string& name) const { return directory_ / name; }
  fs::path WriteFile(const std::string& name, const std::string& contents) const;

  // The test programs and the examples (the applet example aside).
  const fs::path& Classes();
  // A kru/Console of the tests' own, whose mainReturned prints "mainReturned was called".
  const fs::path& MarkingConsole();
  // The support classes without kru/Console.
  const fs::path& SupportWithoutConsole();
  // Only DoPrintProp of the support classes: no vorel/VorelSetUp.
  const fs::path& PrintPropertiesOnly();

 private:
  Workspace();
  void ExtractSupportClasses();

  fs::path directory_;
  fs::path classes_, console_, supportWithoutConsole_, printPropertiesOnly_;
};

// What one run through the IDE host showed.
struct HostRun {
  testing_support::ProcessResult process;
  std::vector<std::string> trace;  // "event: ...", "diagnostic: ...", ... in the order they came
  bool exceptionRecord = false;
  std::string exceptionText;

  int TraceIndex(const std::string& line) const;  // -1 when absent
  bool Traced(const std::string& line) const { return TraceIndex(line) >= 0; }
};

// `vorel --trace ARGUMENTS...` without a display, in the workspace directory, with JAVA_HOME
// naming the build's JDK; `environment` adds to or replaces variables.
HostRun RunHost(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment = {},
                std::chrono::milliseconds timeout = std::chrono::seconds(90));
// The same host left running while the test acts on it, in `directory` (empty: the workspace).
std::unique_ptr<testing_support::RunningProcess> StartHost(const std::vector<std::string>& arguments,
                                                           const fs::path& directory = {});
// What a host started with StartHost showed, once it has ended (killed after `timeout`).
HostRun FinishHost(testing_support::RunningProcess& host, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The VM's crash reports (hs_err_pid*.log) in a directory.
int CrashReports(const fs::path& directory);

// What a runner option text is made of.
struct RunnerOptions {
  explicit RunnerOptions(std::string name) : className(std::move(name)) {}
  std::string className;
  std::string classPath;    // empty: the test programs and the support jar
  std::string redirection;  // such as "-o FILE", "-i FILE -o FILE", "-o FILE -p"
  std::string applet;       // "-applet ..." or empty for main
  std::string javaVm = JavaVmLibrary();
  bool logging = false;  // to descriptor 6, which the host's --log opens
  int heapMegabytes = 0;
};
std::string OptionText(const RunnerOptions& options);

// `java -cp CLASSES PROGRAM ARGUMENTS < input` with standard output and error into one file, as
// the runner joins System.out and System.err; returns that file's bytes.
std::string LauncherOutput(const std::string& program, const std::vector<std::string>& arguments,
                           const fs::path& input);

using testing_support::XvfbDisplay;

}  // namespace java_run
