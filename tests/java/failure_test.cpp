// Runs that cannot reach the program: each failed step leaves its log lines, its records to the
// IDE and its message, and the run ends with the halt notice without hanging.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "java_run.h"

namespace {

using java_run::HostRun;
using java_run::RunnerOptions;
using java_run::Workspace;

// One row of the table below: how to start the run and what it must leave in the log, the trace
// and standard error. Rows fill the fields by position, so a field put in the middle shifts the
// values of every row.
struct Failure {
  const char* what;
  std::string className;
  // Adds an -applet part to the option text, which makes OptionText leave out -args.
  bool applet;
  std::string classPath;  // empty: the test programs and the support jar
  std::string javaVm;     // empty: the JDK's
  bool logging;
  // The closing [120] line is not listed in the rows; the loop adds it from the message.
  std::vector<std::string> logLines;     // in this order, each the beginning of a line
  // Written without the "Tolvane: " prefix, which ExpectDiagnosticsInOrder puts in front. Each
  // must be a whole trace line, not just its beginning.
  std::vector<std::string> diagnostics;  // records after the VM options, in this order
  std::string message;
  std::string runnerOutput;         // must appear in the runner's own output ("" for none)
  std::vector<std::string> absent;  // must appear neither in the log nor on standard error
  // Laid over the default environment of RunHost, for this row's run alone.
  std::map<std::string, std::string> environment;
};

// Finds where a loaded library lies by reading this process's memory map. The columns before the
// path hold no slash, so the path runs from the first slash to the end of the line. The result is
// empty if no mapped file matches.
std::string SharedObjectOfThisProcess(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    size_t path = line.find('/');
    if (path != std::string::npos && line.find(name, path) != std::string::npos) return line.substr(path);
  }
  return "";
}

void ExpectDiagnosticsInOrder(const HostRun& run, const std::vector<std::string>& texts) {
  // TraceIndex gives -1 for a missing record, so starting at -1 makes even the first text fail
  // when it is absent. It finds the first equal line, so a text listed twice would fail the second
  // time.
  int previous = -1;
  for (const auto& text : texts) {
    int index = run.TraceIndex("diagnostic: Tolvane: " + text);
    EXPECT_GT(index, previous) << "record " << text << "\n" << run.process.err;
    previous = index;
  }
}

TEST(JavaFailure, EachFailedStepGivesItsLogLineRecordsAndMessage) {
  Workspace& workspace = Workspace::Get();
  const std::string programs = workspace.Classes().string();
  // Offers DoPrintProp but no vorel/VorelSetUp: the set-up step fails while the properties can
  // still be printed.
  const std::string printPropertiesOnly = programs + ":" + workspace.PrintPropertiesOnly().string();
  // A process sees its current directory with links resolved, so the expected record needs the
  // resolved path too, in case the temporary folder is reached through a link.
  const std::string directory = std::filesystem::canonical(workspace.Directory()).string();
  // A real library that can be loaded but has no JNI_CreateJavaVM. Its path is looked up because
  // its folder differs between systems.
  const std::string libm = SharedObjectOfThisProcess("libm.so");
  ASSERT_FALSE(libm.empty());

  // The log numbers show how far each run got. Without the support class [108] is written but
  // [109] is not; a library without JNI_CreateJavaVM stops after [104], so [105] must be absent.
  const Failure failures[] = {
      {"missing class", "NoSuchProgram", false, "", "", true,
       {"[111] From Tolvane: About to invoke main", "[EXC 10]: java.lang.NoClassDefFoundError: NoSuchProgram"},
       {"Unable to open \"NoSuchProgram\": java.lang.NoClassDefFoundError: NoSuchProgram",
        "Current directory: \"" + directory + "\""},
       "Unable to find the class \"NoSuchProgram\"", "", {}, {}},
      {"missing main", "NoMain", false, "", "", true,
       {"[111] From Tolvane: About to invoke main", "[EXC 11]: java.lang.NoSuchMethodError: "}, {},
       "Unable to find the method \"main\" in the class \"NoMain\"", "", {"Unable to open"}, {}},
      {"no support class, logging on", "Hello", false, printPropertiesOnly, "", true,
       {"[108] From Tolvane: VM Started", "[EXC 30]: java.lang.NoClassDefFoundError: vorel/VorelSetUp"}, {},
       "Unable to find the class \"vorel/VorelSetUp\"",
       "Java VM properties:\n  java.class.path = " + printPropertiesOnly, {"[109]"}, {}},
      {"no support class and no DoPrintProp", "Hello", false, programs, "", true,
       {"[EXC 30]: java.lang.NoClassDefFoundError: vorel/VorelSetUp",
        "[EXC 40]: java.lang.NoClassDefFoundError: DoPrintProp"},
       {}, "Unable to find the class \"DoPrintProp\"", "", {}, {}},
      {"no support class, logging off", "Hello", false, printPropertiesOnly, "", false, {}, {},
       "Unable to find the class \"vorel/VorelSetUp\"", "", {"[EXC 30]", "Java VM properties:"}, {}},
      {"missing applet class", "NoSuchApplet", true, "", "", true,
       {"[110] From Tolvane: About to invoke applet runner", "[EXC 01]: java.lang.NoClassDefFoundError: NoSuchApplet"},
       {}, "Unable to find the class \"NoSuchApplet\"", "", {}, {}},
      {"applet without a constructor that takes nothing", "NoDefaultApplet", true, "", "", true,
       {"[110] From Tolvane: About to invoke applet runner", "[EXC 02]: java.lang.NoSuchMethodError: "}, {},
       "Unable to find the method \"<init>\" in the class \"NoDefaultApplet\"", "", {}, {}},
      {"a class that is not an applet", "Hello", true, "", "", true,
       {"[110] From Tolvane: About to invoke applet runner"}, {},
       "The class \"Hello\" is not an applet.\nAn applet's class extends java.applet.Applet.", "", {"[EXC"}, {}},
      {"a library without JNI_CreateJavaVM", "Hello", false, "", libm, true, {"[104] From Tolvane: Signal thread created"},
       {}, "Unable to locate procedure \"JNI_CreateJavaVM\" in DLL located at \"" + libm + "\"", "", {"[105]"}, {}},
      {"a VM that refuses its options", "Hello", false, "", "", true, {"[104] From Tolvane: Signal thread created"}, {},
       "Unable to create Java VM", "Invalid maximum heap size: -Xmxjunk", {"[105]"},
       {{"JAVA_TOOL_OPTIONS", "-Xmxjunk"}}},
  };
  int number = 0;
  // A copy, because the [120] line is added to its log lines further down.
  for (Failure f : failures) {
    SCOPED_TRACE(f.what);
    // Gives each row its own files, failure-1.log, failure-2.log and so on, so no row can pass on
    // the log of another.
    std::string tag = "failure-" + std::to_string(++number);
    RunnerOptions options(f.className);
    if (f.applet) options.applet = "-applet text1 text2 120 80 \"\"";
    options.classPath = f.classPath;
    // OptionText replaces an empty class path by itself but writes javaVm as it is, so an empty
    // one must not overwrite the default.
    if (!f.javaVm.empty()) options.javaVm = f.javaVm;
    options.logging = f.logging;
    options.redirection = "-o " + (workspace / (tag + ".out")).string();
    auto log = workspace / (tag + ".log");
    HostRun run = java_run::RunHost({"--verbose", "--log", log.string(), "raw", java_run::OptionText(options)},
                                    f.environment);

    // Ends the whole test, not just this row: the output of a run that was cut off would make the
    // checks below meaningless.
    ASSERT_FALSE(run.process.timedOut);
    const std::string& err = run.process.err;
    EXPECT_EQ(run.process.exitCode, 2) << "the host reports a failed run\n" << err;
    EXPECT_NE(err.find("Internal Tolvane Error\n" + f.message), std::string::npos) << err;
    EXPECT_TRUE(run.Traced("event: VorelNotifyJavaProgramHalted")) << err;
    EXPECT_FALSE(run.Traced("event: VorelNotifyJavaProgramFinished"));
    // The traced exit value is 0 although the host returns 2: the failure shows in the host's own
    // code and in the halt event, not here.
    EXPECT_TRUE(run.Traced("exit: 0")) << err;
    // The IDE always learns which options the VM was given.
    int classPathRecord = run.TraceIndex("diagnostic: Tolvane: JVM Option: \"-Djava.class.path=" +
                                         (f.classPath.empty() ? programs + ":" + java_run::SupportJar() : f.classPath) +
                                         "\"");
    EXPECT_GE(classPathRecord, 0) << err;
    ExpectDiagnosticsInOrder(run, f.diagnostics);
    // Checking the first record is enough, since the others were just shown to come after it.
    if (!f.diagnostics.empty()) {
      EXPECT_GT(run.TraceIndex("diagnostic: Tolvane: " + f.diagnostics[0]), classPathRecord);
    }

    std::string logText = java_run::ReadWholeFile(log);
    if (f.logging) {
      // Added last, so the error line must follow all the other lines of the row.
      f.logLines.push_back("[120] From Tolvane: Error occurred: \"" + f.message + "\"");
      EXPECT_TRUE(java_run::LogHasLinesInOrder(logText, f.logLines)) << logText;
    } else {
      // The log file is named on the command line even with logging off. ReadWholeFile gives an
      // empty text for a missing file as well, so it may be empty or not exist.
      EXPECT_EQ(logText, "");
    }
    if (!f.runnerOutput.empty()) {
      EXPECT_NE(err.find(f.runnerOutput), std::string::npos) << err;
    }
    for (const auto& text : f.absent) {
      EXPECT_EQ(logText.find(text), std::string::npos) << text;
      EXPECT_EQ(err.find(text), std::string::npos) << text;
    }
  }
}

// A heap the VM cannot reserve, too large or too small: the VM gives up inside its creation and
// would end the process there. The run ends in order instead, with message 1048 carrying the
// VM's own reason, for the user, the IDE and the log.
TEST(JavaFailure, AHeapTheVmCannotReserveIsReportedWithTheVmsReason) {
  Workspace& workspace = Workspace::Get();
  struct Case {
    int megabytes;
    std::string reason;
  };
  // The largest value an int can hold, and one below the smallest heap the VM accepts.
  for (const Case& c : {Case{2147483647, "Could not reserve enough space for"}, Case{1, "Too small maximum heap"}}) {
    SCOPED_TRACE(c.megabytes);
    RunnerOptions options("Hello");
    options.heapMegabytes = c.megabytes;
    options.logging = true;
    options.redirection = "-o " + (workspace / "heap.out").string();
    auto log = workspace / "heap.log";
    HostRun run = java_run::RunHost({"--log", log.string(), "raw", java_run::OptionText(options)});

    ASSERT_FALSE(run.process.timedOut);
    const std::string& err = run.process.err;
    // The reason is just the beginning of the VM's sentence. It stands at the end of the searched
    // text, so whatever the VM writes after it does not matter.
    const std::string message = "Unable to create Java VM\n\nError occurred during initialization of VM\n" + c.reason;
    EXPECT_EQ(run.process.exitCode, 2) << err;
    EXPECT_NE(err.find("Internal Tolvane Error\n" + message), std::string::npos) << err;
    // The trace is split at line feeds and TraceIndex compares whole lines, so just the first line
    // of the message can be matched here.
    EXPECT_TRUE(run.Traced("diagnostic: Tolvane: Unable to create Java VM")) << err;
    EXPECT_TRUE(run.Traced("event: VorelNotifyJavaProgramHalted")) << err;
    EXPECT_FALSE(run.Traced("event: VorelNotifyJavaProgramFinished"));
    EXPECT_TRUE(run.Traced("exit: 0")) << err;
    // Unlike in the table test, no closing quote is expected, because the VM's text goes on after
    // the reason.
    EXPECT_TRUE(java_run::LogHasLinesInOrder(java_run::ReadWholeFile(log),
                                             {"[120] From Tolvane: Error occurred: \"" + message}));
  }
}

}  // namespace
