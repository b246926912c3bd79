// The end of a run that comes from elsewhere while the program still reads or writes: the IDE's
// terminate request and System.exit on another thread. Each race is run a few times; the VM's
// crash reports land in the run's working directory.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "java_run.h"

namespace {

using namespace std::chrono_literals;
using java_run::HostRun;
using java_run::Workspace;
using testing_support::WaitFor;
namespace fs = std::filesystem;

constexpr int kRounds = 3;

// A directory of its own for each round, as the run's working directory.
fs::path RoundDirectory(const std::string& name, int round) {
  fs::path directory = Workspace::Get() / (name + "-" + std::to_string(round));
  fs::remove_all(directory);
  fs::create_directories(directory);
  return directory;
}

const fs::path& LargeInput() {
  static fs::path input = [] {
    std::string text;
    for (int i = 0; i < 3000000; ++i) text += "a line of input\n";
    return Workspace::Get().WriteFile("large.in", text);
  }();
  return input;
}

// The end of the run closes the input file and sends the print job while the I/O thread still
// reads the one and adds to the other: the IDE gets the job whole, every line it gathered.
TEST(RunEnd, TerminateWhileTheProgramReadsAndPrints) {
  Workspace& workspace = Workspace::Get();
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE(round);
    fs::path directory = RoundDirectory("terminate", round);
    fs::path log = directory / "run.log";
    auto host = java_run::StartHost({"--log", log.string(), "run", "--classpath", workspace.Classes().string(),
                                     "--input", LargeInput().string(), "--print", "--print-dir", directory.string(),
                                     "ReadAndPrint"},
                                    directory);
    ASSERT_TRUE(WaitFor([&] { return java_run::ReadWholeFile(log).find("[111]") != std::string::npos; }, 60s))
        << host->ErrorSoFar();
    usleep(500000);
    host->Signal(SIGTERM);
    HostRun run = java_run::FinishHost(*host);
    EXPECT_FALSE(run.process.timedOut);
    EXPECT_EQ(run.process.exitCode, 3) << run.process.err;
    EXPECT_TRUE(run.Traced("exit: 0")) << run.process.err;
    EXPECT_EQ(java_run::CrashReports(directory), 0) << "the VM crashed\n" << run.process.err;
    EXPECT_EQ(run.process.err.find("Unable to send print job"), std::string::npos) << run.process.err;

    std::string job = java_run::ReadWholeFile(directory / "ReadAndPrint-print.txt");
    int record = run.TraceIndex("print: origin=0 length=" + std::to_string(job.size()));
    EXPECT_GE(record, 0) << run.process.err;
    EXPECT_GT(run.TraceIndex("event: VorelNotifyJavaProgramHalted"), record);
    std::istringstream lines(job);
    long expected = 1;
    for (std::string line; std::getline(lines, line) && !lines.eof(); ++expected)
      ASSERT_EQ(line, "Line " + std::to_string(expected));
  }
}

TEST(RunEnd, SystemExitWhileAnotherThreadReadsTheInputFile) {
  Workspace& workspace = Workspace::Get();
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE(round);
    fs::path directory = RoundDirectory("exit-reading", round);
    fs::path output = directory / "out.txt";
    auto host = java_run::StartHost({"run", "--classpath", workspace.Classes().string(), "--input",
                                     LargeInput().string(), "--output", output.string(), "ExitWhileReading"},
                                    directory);
    HostRun run = java_run::FinishHost(*host, 60s);
    EXPECT_FALSE(run.process.timedOut);
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(java_run::CrashReports(directory), 0) << "the VM crashed\n" << run.process.err;
    EXPECT_LT(run.TraceIndex("event: VorelNotifyJavaProgramFinished"),
              run.TraceIndex("event: VorelNotifyJavaProgramHalted"));
    EXPECT_EQ(java_run::ReadWholeFile(output), "exiting while the reader reads\n");
  }
}

int Count(const std::vector<std::string>& trace, const std::string& line) {
  return static_cast<int>(std::count(trace.begin(), trace.end(), line));
}

// Main throws; another thread's System.exit ends the run either before the runner takes the
// exception (then nothing of it is captured any more) or after (then its whole text is sent).
// Either way the run ends once.
TEST(RunEnd, SystemExitOnAnotherThreadAndAnExceptionFromMainEndTheRunOnce) {
  Workspace& workspace = Workspace::Get();
  struct Case {
    const char* delay;
    bool exceptionSent;
  };
  for (Case c : {Case{"50", false}, Case{"600", true}}) {
    SCOPED_TRACE(c.delay);
    fs::path output = workspace / (std::string("throw-and-exit-") + c.delay + ".out");
    HostRun run = java_run::RunHost({"run", "--classpath", workspace.Classes().string(), "--output", output.string(),
                                     "ThrowWhileAnotherExits", c.delay});
    ASSERT_FALSE(run.process.timedOut);
    EXPECT_EQ(Count(run.trace, "event: VorelNotifyJavaProgramFinished"), 1) << run.process.err;
    EXPECT_EQ(Count(run.trace, "event: VorelNotifyJavaProgramHalted"), 1) << run.process.err;
    EXPECT_EQ(run.exceptionRecord, c.exceptionSent) << run.process.err;
    EXPECT_EQ(run.process.exitCode, c.exceptionSent ? 1 : 0) << run.process.err;
    if (c.exceptionSent) {
      EXPECT_EQ(run.exceptionText.rfind("Exception in thread \"main\" java.lang.IllegalStateException: thrown by main\n"
                                        "\tat ThrowWhileAnotherExits.main(",
                                        0),
                0u)
          << run.exceptionText;
    }
  }
}

// The same race while the output file is a FIFO read slowly: the runner is still delivering
// output, away from the VM, when the exit comes; the exit then must not leave a capture begun
// too late, which would send an empty exception text.
TEST(RunEnd, SystemExitDuringASlowOutputSendsTheExceptionWholeOrNotAtAll) {
  for (const char* delay : {"120", "150", "120", "150"}) {
    SCOPED_TRACE(delay);
    fs::path directory = RoundDirectory(std::string("slow-exit-") + delay, 0);
    fs::path fifo = directory / "output";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread reader([&] {
      std::ifstream in(fifo, std::ios::binary);
      char block[65536];
      while (in.read(block, sizeof block) || in.gcount() > 0) usleep(50000);
    });
    HostRun run = java_run::RunHost({"run", "--classpath", Workspace::Get().Classes().string(), "--output",
                                     fifo.string(), "ThrowWhileAnotherExits", delay, "20000"});
    reader.join();
    ASSERT_FALSE(run.process.timedOut);
    EXPECT_EQ(Count(run.trace, "event: VorelNotifyJavaProgramFinished"), 1) << run.process.err;
    if (run.exceptionRecord) {
      EXPECT_EQ(run.exceptionText.rfind("Exception in thread \"main\" java.lang.IllegalStateException", 0), 0u)
          << "exception text: \"" << run.exceptionText << "\"";
      EXPECT_EQ(run.process.exitCode, 1);
    } else {
      EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    }
  }
}

// The exception text begins as a diagnostic does ("Tolvane: tick" from another thread): the IDE
// still takes it for the exception text, with or without the run's print job after it.
TEST(RunEnd, AnExceptionTextThatBeginsLikeADiagnosticIsTheExceptionText) {
  Workspace& workspace = Workspace::Get();
  for (const char* redirection : {"--output", "--print"}) {
    SCOPED_TRACE(redirection);
    fs::path directory = RoundDirectory(std::string("ticks") + redirection, 0);
    std::vector<std::string> arguments = {"run", "--classpath", workspace.Classes().string(), "--print-dir",
                                          directory.string(), redirection};
    if (std::string(redirection) == "--output") arguments.push_back((directory / "ticks.out").string());
    arguments.push_back("TicksIntoTheException");
    HostRun run = java_run::RunHost(arguments);
    ASSERT_FALSE(run.process.timedOut);
    EXPECT_EQ(run.process.exitCode, 1) << run.process.err;
    ASSERT_TRUE(run.exceptionRecord) << run.process.err;
    EXPECT_EQ(run.exceptionText.rfind("Tolvane: tick\n", 0), 0u) << run.exceptionText;
    EXPECT_FALSE(run.Traced("diagnostic: Tolvane: tick")) << run.process.err;
    EXPECT_EQ(run.Traced("print: origin=0 length=84"), std::string(redirection) == "--print") << run.process.err;
  }
}

}  // namespace
