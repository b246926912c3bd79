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
      {"ExitAfterOutput", {}, "", 0},
      {"ExitAfterMainReturned", {}, "", 0},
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
    // System.exit ends the run like a main that returned.
    int finished = run.TraceIndex("event: VorelNotifyJavaProgramFinished");
    EXPECT_GE(finished, 0) << run.process.err;
    EXPECT_GT(run.TraceIndex("event: VorelNotifyJavaProgramHalted"), finished);
    EXPECT_TRUE(run.Traced("exit: 0"));
  }
}

}  // namespace
