// The IDE's pause, resume and terminate requests, and the IDE going away, with a real program.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/posix.h"
#include "process.h"

namespace {

using namespace std::chrono_literals;
using testing_support::BinaryDirectory;
using testing_support::ProcessOptions;
using testing_support::RunnerOf;
using testing_support::RunningProcess;
using testing_support::WaitFor;
namespace fs = std::filesystem;

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ProgramControl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    classes_ = fs::temp_directory_path() / ("tolvane-control-" + std::to_string(getpid()));
    fs::create_directories(classes_);
    auto compiled = testing_support::RunProcess({"javac", "-d", classes_.string(),
                                                 std::string(TOLVANE_TEST_PROGRAMS) + "/Ticker.java",
                                                 std::string(TOLVANE_TEST_PROGRAMS) + "/Brief.java",
                                                 std::string(TOLVANE_TEST_PROGRAMS) + "/ExitWhileBlocked.java"});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
  }
  static void TearDownTestSuite() { fs::remove_all(classes_); }

  void SetUp() override {
    scratch_ = classes_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(scratch_);
  }

  // `printedMarker`, when given, is the file the program makes once its first line is out.
  std::unique_ptr<RunningProcess> StartTicker(std::vector<std::string> hostOptions, const fs::path& printedMarker = {}) {
    return StartProgram("Ticker", std::move(hostOptions), printedMarker);
  }

  // Without a display name the console is the host's terminal.
  std::unique_ptr<RunningProcess> StartProgram(const std::string& program, std::vector<std::string> hostOptions,
                                               const fs::path& printedMarker = {}, const std::string& display = "") {
    std::vector<std::string> command = {BinaryDirectory() + "/vorel", "--trace", "run"};
    command.insert(command.end(), hostOptions.begin(), hostOptions.end());
    command.insert(command.end(), {"--classpath", classes_.string(), program});
    if (!printedMarker.empty()) command.push_back(printedMarker.string());
    ProcessOptions options;
    options.environment = {{"DISPLAY", display}};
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
  fs::path printed = scratch_ / "printed";
  auto host = StartTicker({"--print", "--print-dir", scratch_.string()}, printed);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(printed); }, 60s)) << host->ErrorSoFar();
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

// The pause comes before the VM exists: the program starts paused and runs once resumed. The
// runner waits for its input's writer before it starts the VM, so the pause surely comes first.
TEST_F(ProgramControl, APauseInJre13ModeBeforeTheVmExistsHoldsTheProgramFromItsStart) {
  fs::path out = scratch_ / "out.txt";
  fs::path log = scratch_ / "run.log";
  fs::path input = scratch_ / "input";
  ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
  auto host = StartTicker({"--jre13", "--log", log.string(), "--input", input.string(), "--output", out.string()});
  ASSERT_TRUE(WaitFor([&] { return RunnerOf(host->Pid()) > 0; }, 10s));
  host->Signal(SIGUSR1);
  ASSERT_TRUE(WaitFor([&] { return host->ErrorSoFar().find("set: VorelMainSaysPause") != std::string::npos; }, 10s))
      << host->ErrorSoFar();
  int writer = -1;  // held open to the end: the program never meets the end of its input
  ASSERT_TRUE(WaitFor([&] { return (writer = open(input.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, 10s))
      << "the runner never opened its input";
  ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(log).find("[111]") != std::string::npos; }, 30s))
      << host->ErrorSoFar();
  usleep(700000);
  EXPECT_EQ(SizeOf(out), 0u) << "the program ran while paused";
  host->Signal(SIGUSR2);
  EXPECT_TRUE(WaitFor([&] { return SizeOf(out) > 100; }, 10s)) << "the program did not resume";
  host->Signal(SIGTERM);
  auto result = host->Finish(30s);
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_NE(result.err.find("exit: 0"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("event: VorelNotifyJavaProgramHalted"), std::string::npos);
  close(writer);
}

// Pause and resume requests from the runner's first moment to its last: before the VM exists,
// while the support classes set up, while the program runs, as it ends and after the VM is
// destroyed.
// The run ends in order with every line, whenever the requests fall.
TEST_F(ProgramControl, PausesAndResumesAtEveryMomentOfAJre13RunEndInOrder) {
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE(round);
    fs::path out = scratch_ / ("out-" + std::to_string(round) + ".txt");
    auto host = StartProgram("Brief", {"--jre13", "--output", out.string()});
    ASSERT_TRUE(WaitFor([&] { return RunnerOf(host->Pid()) > 0 || Ended(host->Pid()); }, 10s));
    // Each pause is followed by a resume, so the program always runs on; the last request of a
    // round that ends on a pause is the resume after it.
    for (int request = 0; !Ended(host->Pid()); ++request) {
      host->Signal(request % 2 == 0 ? SIGUSR1 : SIGUSR2);
      usleep(1000 + 700 * (request % 7));
    }
    auto result = host->Finish(30s);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("event: VorelNotifyJavaProgramFinished"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("event: VorelNotifyJavaProgramHalted"), std::string::npos) << result.err;
    std::string expected;
    for (int i = 1; i <= 200; ++i) expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(ReadWholeFile(out), expected);
  }
}

// A pause in JRE 1.3 mode that comes while the VM exits at the program's request (it waits for
// the thread blocked in its read first) finds no VM to attach to: the control thread must still
// take the IDE's terminate request. The console stays open after the end, so only that request
// ends the run.
TEST_F(ProgramControl, APauseWhileTheVmExitsLeavesTheTerminateRequestWorking) {
  testing_support::XvfbDisplay display;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    fs::path exiting = scratch_ / ("exiting-" + std::to_string(round));
    auto host = StartProgram("ExitWhileBlocked", {"--jre13"}, exiting, display.Name());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(exiting); }, 30s)) << host->ErrorSoFar();
    usleep(100000);
    host->Signal(SIGUSR1);
    ASSERT_TRUE(WaitFor([&] { return host->ErrorSoFar().find("event: VorelNotifyJavaProgramFinished") !=
                                     std::string::npos; }, 10s))
        << host->ErrorSoFar();
    usleep(500000);  // a pause taken late would show by now
    auto windows = testing_support::RunProcess({"xwininfo", "-root", "-tree", "-display", display.Name()});
    EXPECT_NE(windows.out.find("\"ExitWhileBlocked - Finished "), std::string::npos) << windows.out;
    host->Signal(SIGTERM);
    auto result = host->Finish(10s);
    ASSERT_FALSE(result.timedOut) << "one terminate request did not end the run\n" << result.err;
    EXPECT_NE(result.err.find("event: VorelNotifyJavaProgramHalted"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("exit: 0"), std::string::npos) << result.err;
  }
}

// Once the program has finished, with the console still open, a pause has nothing to stop: the
// host neither asks the runner nor the VM, which is gone, and says nothing.
TEST_F(ProgramControl, APauseAfterTheProgramFinishedIsLeftAlone) {
  testing_support::XvfbDisplay display;
  fs::path exiting = scratch_ / "exiting";
  auto host = StartProgram("ExitWhileBlocked", {}, exiting, display.Name());
  ASSERT_TRUE(WaitFor([&] { return host->ErrorSoFar().find("event: VorelNotifyJavaProgramFinished") !=
                                   std::string::npos; }, 30s))
      << host->ErrorSoFar();
  host->Signal(SIGUSR1);
  usleep(500000);
  host->Signal(SIGTERM);
  auto result = host->Finish(10s);
  ASSERT_FALSE(result.timedOut) << result.err;
  EXPECT_EQ(result.err.find("set: VorelMainSaysPause"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("cannot pause"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("event: VorelNotifyJavaProgramHalted"), std::string::npos) << result.err;
}

// The sockets in a session's directory: the debugging transport's.
std::vector<fs::path> SocketsOfSession(const std::string& prefix) {
  std::vector<fs::path> sockets;
  std::error_code error;
  for (const auto& session : fs::directory_iterator(tolvane::kernel::UserRuntimeDirectory(), error)) {
    if (session.path().filename().string().rfind(prefix, 0) != 0) continue;
    for (const auto& entry : fs::directory_iterator(session.path(), error))
      if (entry.is_socket()) sockets.push_back(entry.path());
  }
  return sockets;
}

// The runner ends on its own, removing what it made in the session's directory: the transport's
// socket too. The host was killed, so the directory itself stays.
TEST_F(ProgramControl, TheRunnerEndsWhenTheIdeIsGone) {
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    fs::path out = scratch_ / ("out-" + std::to_string(round) + ".txt");
    auto host = StartTicker({"--output", out.string()});
    ASSERT_TRUE(WaitFor([&] { return SizeOf(out) > 0; }, 30s));
    int runner = RunnerOf(host->Pid());
    ASSERT_GT(runner, 0);
    std::string session = "host-" + std::to_string(host->Pid()) + "-";
    ASSERT_FALSE(SocketsOfSession(session).empty()) << "the transport does not listen";
    host->Signal(SIGKILL);
    host->Finish(10s);
    EXPECT_TRUE(WaitFor([&] { return Ended(runner); }, 10s)) << "the runner outlived its IDE";
    EXPECT_TRUE(SocketsOfSession(session).empty()) << "the transport's socket stayed";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(tolvane::kernel::UserRuntimeDirectory(), error))
      if (entry.path().filename().string().rfind(session, 0) == 0) fs::remove_all(entry.path(), error);
  }
}

// A FIFO named as the input or output file holds the runner in its open until the other end
// comes: the IDE's terminate request and the IDE's end still end the run.
TEST_F(ProgramControl, ARunnerWaitingForAFifoStillEndsWhenAskedOrWhenTheIdeIsGone) {
  for (const char* option : {"--input", "--output"}) {
    SCOPED_TRACE(option);
    fs::path fifo = scratch_ / (std::string(option + 2) + ".fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto host = StartTicker({option, fifo.string()});
    ASSERT_TRUE(WaitFor([&] { return RunnerOf(host->Pid()) > 0; }, 10s)) << host->ErrorSoFar();
    usleep(300000);  // the runner waits in its open now
    host->Signal(SIGTERM);
    auto result = host->Finish(10s);
    EXPECT_FALSE(result.timedOut) << "the terminate request was not heard";
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_NE(result.err.find("event: VorelNotifyJavaProgramHalted"), std::string::npos) << result.err;

    auto gone = StartTicker({option, fifo.string()});
    int runner = -1;
    ASSERT_TRUE(WaitFor([&] { return (runner = RunnerOf(gone->Pid())) > 0; }, 10s));
    usleep(300000);
    gone->Signal(SIGKILL);
    gone->Finish(10s);
    EXPECT_TRUE(WaitFor([&] { return Ended(runner); }, 10s)) << "the runner outlived its IDE";
    if (!Ended(runner)) kill(runner, SIGKILL);
  }
}

}  // namespace
