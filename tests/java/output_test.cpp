// Every example and the tests' own programs, run through the IDE host with an input file and an
// output file, write exactly what the JDK's launcher writes for the same input.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "java_run.h"

namespace {

using namespace std::string_literals;
using java_run::HostRun;
using java_run::Workspace;

struct Program {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  int hostStatus;  // 0 finished, 1 uncaught exception
};

std::string LongLineInput() {
  // Lines of every length reach the program whole; NUL bytes, CR LF, an empty line and a last
  // line without a line end.
  return "first line\nsecond\0with NUL\n\n"s + std::string(1021, 'x') + "\n" + std::string(5000, 'y') +
         "\n\0\0\r\nlast line without end"s;
}

// Far more than the runner hands over at once: many lines of many lengths, one of them longer
// than all the others together, the last without a line end.
std::string ManyBlocksInput() {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += std::to_string(i) + std::string(i * 13 % 200, 'b') + (i % 7 ? "\n" : "\r\n");
  return text + std::string(300000, 'L') + "\nend";
}

TEST(JavaOutput, EveryProgramWritesWhatTheLauncherWrites) {
  const Program programs[] = {
      {"Hello", {}, "", 0},
      {"Greeter", {}, "  Ada Lovelace  \n", 0},
      {"Sum", {}, "3 4\n-10\n  25", 0},
      {"Prompt", {}, "12\n", 0},
      {"ManyLines", {"12000"}, "", 0},
      {"Uncaught", {}, "", 1},
      {"ExitThree", {}, "", 0},
      {"BinaryOutput", {}, "", 0},
      {"BigPrint", {}, "", 0},
      {"ThreadTurns", {}, "", 0},
      {"LineReader", {}, LongLineInput(), 0},
      {"LineReader", {}, ManyBlocksInput(), 0},
      {"ExitAfterOutput", {}, "", 0},
      {"ExitAfterMainReturned", {}, "", 0},
      {"ExitAfterOutput", {"halt"}, "", 0},
      {"ExitAfterMainReturned", {"halt"}, "", 0},
      {"ShutdownHookOutput", {}, "", 0},
      {"ShutdownHookOutput", {"exit"}, "", 0},
  };
  Workspace& workspace = Workspace::Get();
  for (const auto& p : programs) {
    SCOPED_TRACE(p.name);
    auto input = workspace.WriteFile(std::string(p.name) + ".in", p.input);
    auto output = workspace / (std::string(p.name) + ".out");
    std::vector<std::string> arguments = {"run", "--classpath", workspace.Classes().string(), "--input",
                                          input.string(), "--output", output.string(), p.name};
    arguments.insert(arguments.end(), p.arguments.begin(), p.arguments.end());
    HostRun run = java_run::RunHost(arguments);

    ASSERT_FALSE(run.process.timedOut);
    EXPECT_EQ(run.process.exitCode, p.hostStatus) << run.process.err;
    const std::string expected = java_run::LauncherOutput(p.name, p.arguments, input);
    ASSERT_FALSE(expected.empty()) << "the launcher did not run the program";
    EXPECT_EQ(run.exceptionRecord, p.hostStatus == 1) << run.process.err;
    std::string actual = java_run::ReadWholeFile(output);
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected) << "first difference at byte "
                                    << std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end())
                                               .first -
                                           actual.begin();
    // System.exit and Runtime.halt end the run like a main that returned.
    int finished = run.TraceIndex("event: VorelNotifyJavaProgramFinished");
    EXPECT_GE(finished, 0) << run.process.err;
    EXPECT_GT(run.TraceIndex("event: VorelNotifyJavaProgramHalted"), finished);
    EXPECT_TRUE(run.Traced("exit: 0"));
  }
}

// The I/O thread makes the bridge's events before the VM starts, however late the thread runs:
// otherwise the program's streams could not connect and its output would go nowhere.
TEST(JavaOutput, OutputArrivesWhenTheIoThreadStartsLate) {
  Workspace& workspace = Workspace::Get();
  auto output = workspace / "late-thread.out";
  HostRun run = java_run::RunHost(
      {"run", "--classpath", workspace.Classes().string(), "--output", output.string(), "Hello"},
      {{"LD_PRELOAD", TOLVANE_LATE_FIRST_THREAD}, {"LATE_FIRST_THREAD_MS", "1500"}});

  ASSERT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
  EXPECT_EQ(java_run::ReadWholeFile(output), "Hello, world!\n");
}

// Arguments reach the program as the characters they are, also beyond the Basic Multilingual
// Plane.
TEST(JavaOutput, ArgumentsArriveAsTheirCharacters) {
  Workspace& workspace = Workspace::Get();
  auto output = workspace / "code-points.out";
  HostRun run = java_run::RunHost({"run", "--classpath", workspace.Classes().string(), "--output", output.string(),
                                   "CodePoints", "plain", "\u00e9\u20ac", "\U0001F600 smile", "a\U00010348b"});

  ASSERT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
  EXPECT_EQ(java_run::ReadWholeFile(output), "70 6c 61 69 6e\ne9 20ac\n1f600 20 73 6d 69 6c 65\n61 10348 62\n");
}

// An applet's parameters reach it as their characters too, those beyond the Basic Multilingual
// Plane included.
TEST(JavaOutput, AppletParametersArriveAsTheirCharacters) {
  java_run::XvfbDisplay display;
  Workspace& workspace = Workspace::Get();
  auto output = workspace / "parameter-code-points.out";
  HostRun run = java_run::RunHost({"run", "--classpath", workspace.Classes().string(), "--output", output.string(),
                                   "--applet", "120", "80", "--param", "first=\U0001F600 smile", "--param",
                                   "second=a\U00010348b\u00e9", "ParameterCodePoints"},
                                  {{"DISPLAY", display.Name()}});

  ASSERT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
  EXPECT_EQ(java_run::ReadWholeFile(output), "1f600 20 73 6d 69 6c 65\n61 10348 62 e9\n");
}

}  // namespace
