// Programs as users write them, run from their source files through the IDE host and, for the
// same input, under the JDK's own launcher: the output must be the same, byte for byte. The
// console's code page is 1252 where the launcher writes UTF-8, so for the programs that read or
// write other than ASCII the launcher gets its input in UTF-8 and its output is turned into
// code page 1252 before the comparison.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/text_encoding.h"
#include "java_run.h"

namespace {

namespace fs = std::filesystem;
using java_run::HostRun;
using java_run::Workspace;

// The programs of tests/java/real, copied into the workspace once: the host runs them from the
// workspace, not from their own folders.
const fs::path& RealPrograms() {
  static const fs::path copy = [] {
    fs::path target = Workspace::Get() / "real";
    fs::copy(TOLVANE_REAL_PROGRAMS, target, fs::copy_options::recursive);
    return target;
  }();
  return copy;
}

enum class Launcher {
  SourceFile,  // java FILE.java: the single-file launcher compiles and runs it
  Classes,     // javac -sourcepath ROOT, then java -cp CLASSES CLASS
};

struct RealProgram {
  const char* what;
  std::string file;  // in the workspace
  std::vector<std::string> hostOptions;
  std::vector<std::string> arguments;
  std::string input;
  Launcher launcher;
  std::string launcherClass;  // Classes: the class java runs
  std::string sourceRoot;     // Classes: the folder in the workspace where packages begin
  bool codePage1252;          // the program reads or writes other than ASCII
  int hostStatus;             // 0 finished, 1 uncaught exception
};

std::string Numbers(int count) {
  std::string line;
  for (int i = 0; i < count; ++i) line += std::to_string(50000 + i * 7) + " ";
  return line;
}

// `java ...` in the workspace with standard output and error in one file, as the runner joins
// them; returns that file's bytes.
std::string LauncherOutput(std::vector<std::string> java, const std::string& input) {
  Workspace& workspace = Workspace::Get();
  fs::path in = workspace.WriteFile("launcher.in", input);
  fs::path out = workspace / "launcher.out";
  std::vector<std::string> command = {"/bin/sh", "-c", "in=$1 out=$2; shift 2; exec \"$@\" < \"$in\" > \"$out\" 2>&1",
                                      "sh", in.string(), out.string()};
  command.insert(command.end(), java.begin(), java.end());
  testing_support::ProcessOptions options;
  options.workingDirectory = workspace.Directory().string();
  auto result = testing_support::RunProcess(command, options);
  if (result.timedOut) throw std::runtime_error("the launcher did not end");
  return java_run::ReadWholeFile(out);
}

std::string ExpectedOutput(const RealProgram& p) {
  const std::string java = java_run::JdkHome() + "/bin/java";
  const fs::path& workspace = Workspace::Get().Directory();
  std::string input = p.codePage1252 ? tolvane::Cp1252ToUtf8(p.input) : p.input;
  std::vector<std::string> command = {java, "-Dfile.encoding=UTF-8"};
  if (p.launcher == Launcher::SourceFile) {
    command.push_back((workspace / p.file).string());
  } else {
    fs::path classes = Workspace::Get() / ("launcher-classes-" + std::string(p.launcherClass));
    auto compiled = testing_support::RunProcess({java_run::JdkHome() + "/bin/javac", "-encoding", "UTF-8", "-d",
                                                 classes.string(), "-sourcepath", (workspace / p.sourceRoot).string(),
                                                 (workspace / p.file).string()});
    if (compiled.exitCode != 0) throw std::runtime_error("javac failed: " + compiled.err);
    command.insert(command.end(), {"-cp", classes.string(), p.launcherClass});
  }
  command.insert(command.end(), p.arguments.begin(), p.arguments.end());
  std::string output = LauncherOutput(command, input);
  return p.codePage1252 ? tolvane::Utf8ToCp1252(output) : output;
}

HostRun RunThroughHost(const RealProgram& p, const fs::path& output) {
  Workspace& workspace = Workspace::Get();
  fs::path input = workspace.WriteFile("host.in", p.input);
  std::vector<std::string> arguments = {"run", "--input", input.string(), "--output", output.string()};
  arguments.insert(arguments.end(), p.hostOptions.begin(), p.hostOptions.end());
  arguments.push_back(p.file);
  arguments.insert(arguments.end(), p.arguments.begin(), p.arguments.end());
  return java_run::RunHost(arguments);
}

void ExpectSameBytes(const std::string& actual, const std::string& expected) {
  EXPECT_EQ(actual.size(), expected.size());
  auto difference = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first;
  EXPECT_TRUE(actual == expected) << "first difference at byte " << difference - actual.begin() << "\nthe host's:\n"
                                  << actual << "\nthe launcher's:\n"
                                  << expected;
}

TEST(RealPrograms, RunFromTheirSourcesAsUnderTheJdksLauncher) {
  RealPrograms();
  const RealProgram programs[] = {
      {"a class not named after its file", "real/Misnamed.java", {}, {}, "", Launcher::SourceFile, "", "", false, 0},
      {"main in a nested class, named by the user", "real/Outer.java", {"--class", "Outer.Main"}, {"a", "b"}, "",
       Launcher::Classes, "Outer$Main", "real", false, 0},
      {"a program whose class is in a file beside it", "real/stack/TestStack.java", {}, {}, "", Launcher::Classes,
       "TestStack", "real/stack", false, 0},
      {"a program in a package, with another package", "real/packaged/p1/Demo.java", {}, {}, "", Launcher::Classes,
       "p1.Demo", "real/packaged", false, 0},
      {"an input line of 600 numbers", "real/LongLine.java", {}, {}, "1 2 3\n" + Numbers(600) + "\n\n" + Numbers(1500),
       Launcher::SourceFile, "", "", false, 0},
      {"code page 1252 input read with Scanner", "real/Accents.java", {}, {}, "Jo\xe3o\nfa\xe7" "ade \x80 5\n\xff",
       Launcher::SourceFile, "", "", true, 0},
      {"output written to FileDescriptor.out and .err", "real/DescriptorOutput.java", {}, {}, "", Launcher::SourceFile,
       "", "", false, 0},
      {"child processes that inherit the output", "real/ChildOutput.java", {}, {}, "", Launcher::SourceFile, "", "",
       false, 0},
      {"an uncaught exception with a cause", "real/Thrown.java", {}, {}, "", Launcher::Classes, "Thrown", "real", false, 1},
      {"arguments that look like options", "real/Arguments.java", {}, {"--x", "-y", "--", "two words", "", "@!@!"}, "",
       Launcher::SourceFile, "", "", false, 0},
      {"a program that polls available() before it reads", "real/Polling.java", {}, {}, "1\n2\n3\n",
       Launcher::SourceFile, "", "", false, 0},
  };
  int number = 0;
  for (const auto& p : programs) {
    SCOPED_TRACE(p.what);
    fs::path output = Workspace::Get() / ("real-" + std::to_string(++number) + ".out");
    HostRun run = RunThroughHost(p, output);
    ASSERT_FALSE(run.process.timedOut);
    EXPECT_EQ(run.process.exitCode, p.hostStatus) << run.process.err;
    ExpectSameBytes(java_run::ReadWholeFile(output), ExpectedOutput(p));
  }
}

// Without a display the console is the host's terminal, which speaks UTF-8: what is typed and
// what is shown are converted where they cross, so the run shows what the launcher shows there.
TEST(RealPrograms, OnTheTerminalTheTextIsAsUnderTheLauncher) {
  RealPrograms();
  const std::string typed = "Jo\xc3\xa3o\nfa\xc3\xa7" "ade \xe2\x82\xac 5\n";
  testing_support::ProcessOptions options;
  options.environment = {{"DISPLAY", ""},
                         {"JAVA_HOME", java_run::JdkHome()},
                         {"XDG_CACHE_HOME", (Workspace::Get() / "cache").string()}};
  options.workingDirectory = Workspace::Get().Directory().string();
  options.input = typed;
  auto run = testing_support::RunProcess({testing_support::BinaryDirectory() + "/vorel", "run", "real/Accents.java"},
                                         options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ExpectSameBytes(run.out, LauncherOutput({java_run::JdkHome() + "/bin/java", "-Dfile.encoding=UTF-8",
                                           (RealPrograms() / "Accents.java").string()},
                                          typed));
}

// A sibling source changed after a run is compiled again, not taken from the class cache.
TEST(RealPrograms, AChangedSourceBesideTheProgramIsCompiledAgain) {
  fs::path folder = Workspace::Get() / "changing";
  fs::create_directories(folder);
  fs::copy(RealPrograms() / "stack", folder, fs::copy_options::recursive);
  const RealProgram p = {"", "changing/TestStack.java", {}, {}, "", Launcher::Classes, "", "", false, 0};
  fs::path output = Workspace::Get() / "changing.out";
  for (int round = 1; round <= 2; ++round) {
    HostRun run = RunThroughHost(p, output);
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(java_run::ReadWholeFile(output), "popped: 100 81 64 49 36 25 16 9 4 1\n");
  }
  std::string stack = java_run::ReadWholeFile(folder / "Stack.java");
  stack.replace(stack.find("return items[--size];"), 21, "return -items[--size];");
  Workspace::Get().WriteFile("changing/Stack.java", stack);
  HostRun run = RunThroughHost(p, output);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
  EXPECT_EQ(java_run::ReadWholeFile(output), "popped: -100 -81 -64 -49 -36 -25 -16 -9 -4 -1\n");
}

// What differs from the launcher on purpose: a run that cannot start is the runner's to report,
// with its message on standard error and the VM's description of the failure as the program's
// output, the same every time; an argument the runner's option text cannot carry is refused
// before anything runs.
TEST(RealPrograms, WhatCannotRunIsReportedTheRunnersWay) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;  // after "run --output FILE"
    std::string message;                 // on standard error
    std::string outputStart;             // of the output file; "" for no file at all
  };
  const Case cases[] = {
      {"no main method", {"real/NoMainHere.java"},
       "Internal Tolvane Error\nUnable to find the method \"main\" in the class \"NoMainHere\"",
       "Exception in thread \"main\" java.lang.NoSuchMethodError: static LNoMainHere;.main([Ljava/lang/String;)V\n"},
      {"no such class", {"--classpath", "real", "NoSuchClass"},
       "Internal Tolvane Error\nUnable to find the class \"NoSuchClass\"",
       "Exception in thread \"main\" java.lang.NoClassDefFoundError: NoSuchClass\n"},
      {"the option text's end mark as an argument", {"real/Arguments.java", "fine", "!@!@"},
       "vorel: the argument !@!@ cannot be passed: the runner takes it for the end of the arguments", ""},
      {"a single quotation mark in an argument", {"real/Arguments.java", "don't"},
       "vorel: the argument don't cannot be passed", ""},
  };
  RealPrograms();
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string first;
    for (int round = 1; round <= 3; ++round) {
      fs::path output = Workspace::Get() / ("cannot-run-" + std::to_string(++number) + ".out");
      std::vector<std::string> arguments = {"run", "--output", output.string()};
      arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
      HostRun run = java_run::RunHost(arguments);
      ASSERT_FALSE(run.process.timedOut);
      EXPECT_EQ(run.process.exitCode, 2) << run.process.err;
      EXPECT_NE(run.process.err.find(c.message), std::string::npos) << run.process.err;
      if (c.outputStart.empty()) {
        EXPECT_FALSE(fs::exists(output));
        continue;
      }
      std::string written = java_run::ReadWholeFile(output);
      EXPECT_EQ(written.rfind(c.outputStart, 0), 0u) << written;
      EXPECT_EQ(written.find("Internal Tolvane Error"), std::string::npos) << "the runner's own text is no output";
      if (round == 1) first = written;
      EXPECT_EQ(written, first) << "round " << round;
    }
  }
}

}  // namespace
