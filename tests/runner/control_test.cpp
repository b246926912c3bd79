// The IDE's pause, resume and terminate requests, and the IDE going away, with a real program.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "process.h"

namespace {

using namespace std::chrono_literals;
using testing_support::BinaryDirectory;
using testing_support::ProcessOptions;
using testing_support::RunnerOf;
using testing_support::RunningProcess;
using testing_support::WaitFor;
namespace fs = std::filesystem;

class ProgramControl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    classes_ = fs::temp_directory_path() / ("tolvane-control-" + std::to_string(getpid()));
    fs::create_directories(classes_);
    auto compiled = testing_support::RunProcess(
        {"javac", "-d", classes_.string(), std::string(TOLVANE_TEST_PROGRAMS) + "/Ticker.java"});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
  }
  static void TearDownTestSuite() { fs::remove_all(classes_); }

  void SetUp() override {
    scratch_ = classes_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(scratch_);
  }

  std::unique_ptr<RunningProcess> StartTicker(std::vector<std::string> hostOptions) {
    std::vector<std::string> command = {BinaryDirectory() + "/vorel", "--trace", "run"};
    command.insert(command.end(), hostOptions.begin(), hostOptions.end());
    command.insert(command.end(), {"--classpath", classes_.string(), "Ticker"});
    ProcessOptions options;
    options.environment = {{"DISPLAY", ""}};
    return std::make_unique<RunningProcess>(command, options);
  }

  static size_t SizeOf(const fs::path& file) {
    std::error_code error;
    auto size = fs::file_size(file, error);
    return error ? 0 : size;
  }

  // Pauses through the host and shows that the program's output stops, then resumes it and
  // shows that the output goes on.
  void ExpectPauseStopsOutput(RunningProcess& host, const fs::path& out) {
    ASSERT_TRUE(WaitFor([&] { return SizeOf(out) > 200; }, 30s)) << host.ErrorSoFar();
    host.Signal(SIGUSR1);
    ASSERT_TRUE(WaitFor([&] { return host.ErrorSoFar().find("set: VorelMainSaysPause") != std::string::npos; }, 10s));
    usleep(300000);  // what was already on its way arrives
    size_t paused = SizeOf(out);
    usleep(700000);
    EXPECT_EQ(SizeOf(out), paused) << "output went on while paused";
    host.Signal(SIGUSR2);
    ASSERT_TRUE(WaitFor([&] { return host.ErrorSoFar().find("set: VorelMainSaysResume") != std::string::npos; }, 10s));
    EXPECT_TRUE(WaitFor([&] { return SizeOf(out) > paused + 100; }, 10s)) << "output did not resume";
  }

  static fs::path classes_;
  fs::path scratch_;
};

fs::path ProgramControl::classes_;

TEST_F(ProgramControl, PauseAndResumeThroughTheDebuggerThenTerminate) {
  fs::path out = scratch_ / "out.txt";
  auto host = StartTicker({"--output", out.string()});
  ExpectPauseStopsOutput(*host, out);
  host->Signal(SIGINT);
  auto result = host->Finish(30s);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_NE(result.err.find("debugger: suspended"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("debugger: resumed"), std::string::npos);
  EXPECT_NE(result.err.find("set: VorelMainSaysTerminate"), std::string::npos);
  EXPECT_NE(result.err.find("event: VorelNotifyJavaProgramHalted"), std::string::npos);
  EXPECT_EQ(result.err.find("event: VorelNotifyJavaProgramFinished"), std::string::npos);
}

TEST_F(ProgramControl, PauseAndResumeInJre13ModeThroughTheSupportClasses) {
  fs::path out = scratch_ / "out.txt";
  auto host = StartTicker({"--jre13", "--output", out.string()});
  ExpectPauseStopsOutput(*host, out);
  host->Signal(SIGTERM);
  auto result = host->Finish(30s);
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_EQ(result.err.find("debugger:"), std::string::npos) << "the runner pauses in this mode";
}

TEST_F(ProgramControl, TerminateStillSendsThePendingPrintJob) {
  auto host = StartTicker({"--print", "--print-dir", scratch_.string()});
  usleep(1500000);
  host->Signal(SIGTERM);
  auto result = host->Finish(30s);
  EXPECT_EQ(result.exitCode, 3) << result.err;
  size_t print = result.err.find("print: origin=0 length=");
  size_t halted = result.err.find("event: VorelNotifyJavaProgramHalted");
  ASSERT_NE(print, std::string::npos) << result.err;
  EXPECT_LT(print, halted);
  std::ifstream job(scratch_ / "Ticker-print.txt");
  std::string first;
  std::getline(job, first);
  EXPECT_EQ(first, "tick 1");
}

bool Ended(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  return line.substr(line.rfind(')') + 2, 1) == "Z";
}

TEST_F(ProgramControl, TheRunnerEndsWhenTheIdeIsGone) {
  fs::path out = scratch_ / "out.txt";
  auto host = StartTicker({"--output", out.string()});
  ASSERT_TRUE(WaitFor([&] { return SizeOf(out) > 0; }, 30s));
  int runner = RunnerOf(host->Pid());
  ASSERT_GT(runner, 0);
  host->Signal(SIGKILL);
  host->Finish(10s);
  EXPECT_TRUE(WaitFor([&] { return Ended(runner); }, 10s)) << "the runner outlived its IDE";
}

}  // namespace
