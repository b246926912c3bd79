// How a program's run ends: without the support classes' Console, with an exception from main,
// and with an applet whose constructor throws.
#include <string>

#include <gtest/gtest.h>

#include "java_run.h"

namespace {

using namespace std::chrono_literals;
using java_run::HostRun;
using java_run::RunnerOptions;
using java_run::Workspace;

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void ExpectExceptionRecordAfterFinished(const HostRun& run) {
  int finished = run.TraceIndex("event: VorelNotifyJavaProgramFinished");
  int announced = run.TraceIndex("event: VorelNotifyExceptionOutput");
  int record = run.TraceIndex("exception: " + std::to_string(run.exceptionText.size()) + " bytes");
  EXPECT_GE(finished, 0) << run.process.err;
  EXPECT_GT(announced, finished) << run.process.err;
  EXPECT_GT(record, announced) << run.process.err;
  EXPECT_GT(run.TraceIndex("event: VorelNotifyJavaProgramHalted"), record) << run.process.err;
}

TEST(JavaProgramEnd, AClassPathWithoutTheConsoleClassRunsNormally) {
  Workspace& workspace = Workspace::Get();
  auto output = workspace / "without-console.out";
  RunnerOptions options("Hello");
  options.classPath = workspace.Classes().string() + ":" + workspace.SupportWithoutConsole().string();
  options.redirection = "-o " + output.string();
  HostRun run = java_run::RunHost({"raw", java_run::OptionText(options)});

  ASSERT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
  EXPECT_EQ(java_run::ReadWholeFile(output), "Hello, world!\n");
  EXPECT_EQ(run.process.err.find("Internal Tolvane Error"), std::string::npos) << run.process.err;
  EXPECT_GT(run.TraceIndex("event: VorelNotifyJavaProgramHalted"), run.TraceIndex("event: VorelNotifyJavaProgramFinished"));
}

// The program prints a good deal, some of it still on its way when main throws: none of it may
// count as the exception's text. The Console found first on the class path marks mainReturned.
TEST(JavaProgramEnd, AnExceptionFromMainIsSentAsItsStackTraceAndMainReturnedStillRuns) {
  Workspace& workspace = Workspace::Get();
  auto output = workspace / "thrower.out";
  RunnerOptions options("Thrower");
  options.classPath =
      workspace.MarkingConsole().string() + ":" + workspace.Classes().string() + ":" + java_run::SupportJar();
  options.redirection = "-o " + output.string();
  HostRun run = java_run::RunHost({"raw", java_run::OptionText(options)});

  ASSERT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 1) << run.process.err;
  ASSERT_TRUE(run.exceptionRecord) << run.process.err;
  const std::string& text = run.exceptionText;
  // The VM's own "Exception in thread" before the trace is program output too, as under java.
  EXPECT_TRUE(StartsWith(text,
                         "Exception in thread \"main\" java.lang.IllegalStateException: thrown by main\n"
                         "\tat Thrower.main("))
      << text;
  EXPECT_TRUE(EndsWith(text, ")\nmainReturned was called\n")) << text;
  EXPECT_EQ(text.find("before the exception"), std::string::npos) << text;
  EXPECT_EQ(text.find("a last fragment"), std::string::npos) << text;
  ExpectExceptionRecordAfterFinished(run);

  // The output file holds everything, in order: the program's output, then the exception's.
  std::string written = java_run::ReadWholeFile(output);
  EXPECT_TRUE(StartsWith(written, "output line 1 before the exception\n"));
  EXPECT_TRUE(EndsWith(written, "output line 3000 before the exception\na last fragment without a line end" + text))
      << written.substr(written.size() > 400 ? written.size() - 400 : 0);
}

// With a display the applet's constructor runs to its own throw; were the applet runner called
// anyway, its window would hold the run open until the time limit.
TEST(JavaProgramEnd, AnAppletWhoseConstructorThrowsNeverReachesTheAppletRunner) {
  java_run::XvfbDisplay display;
  Workspace& workspace = Workspace::Get();
  auto output = workspace / "applet.out";
  auto log = workspace / "applet.log";
  RunnerOptions options("ThrowingApplet");
  options.redirection = "-o " + output.string();
  options.applet = "-applet text1 text2 120 80 \"\"";
  options.logging = true;
  HostRun run = java_run::RunHost({"--log", log.string(), "raw", java_run::OptionText(options)},
                                  {{"DISPLAY", display.Name()}}, 40s);

  ASSERT_FALSE(run.process.timedOut) << "the applet runner was called";
  EXPECT_EQ(run.process.exitCode, 1) << run.process.err;
  ASSERT_TRUE(run.exceptionRecord) << run.process.err;
  EXPECT_TRUE(StartsWith(run.exceptionText,
                         "Exception in thread \"main\" java.lang.IllegalStateException: the applet refuses to start\n"
                         "\tat ThrowingApplet.<init>("))
      << run.exceptionText;
  ExpectExceptionRecordAfterFinished(run);
  EXPECT_EQ(java_run::ReadWholeFile(output), "constructing the applet\n" + run.exceptionText);
  std::string logText = java_run::ReadWholeFile(log);
  EXPECT_TRUE(java_run::LogHasLinesInOrder(logText, {"[110] From Tolvane: About to invoke applet runner",
                                                     "[112] From Tolvane: Finished execution",
                                                     "[115] From Tolvane: Exception sent"}))
      << logText;
}

}  // namespace
