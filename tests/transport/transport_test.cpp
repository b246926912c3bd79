// A real VM, hosted the way the runner hosts it, with the transport loaded from the runner's
// directory, and the IDE host's debugger client attaching through it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "client/jdwp_client.h"
#include "process.h"

namespace {

using namespace std::chrono_literals;
using tolvane::jdwp::DebugConnection;
using tolvane::jdwp::DebugError;
using testing_support::ChildProcess;
using testing_support::ProcessOptions;
namespace fs = std::filesystem;

constexpr auto kVmStart = 60s;
constexpr auto kReplyLimit = 10s;
// Long enough for a counter that ticks every 10 ms to show it is stopped.
constexpr auto kQuietSpan = 700ms;

long LastTick(const std::string& output) {
  static const std::regex tick("tick ([0-9]+)\n");
  long last = -1;
  for (std::sregex_iterator it(output.begin(), output.end(), tick), end; it != end; ++it)
    last = std::stol((*it)[1].str());
  return last;
}

std::string ListeningLine(const std::string& address) {
  return "Listening for transport dt_shmem at address: " + address + "\n";
}

// Reads big-endian JDWP reply data.
class ReplyReader {
 public:
  explicit ReplyReader(const std::vector<std::uint8_t>& data) : data_(data) {}
  std::uint64_t Number(std::size_t bytes) {
    if (position_ + bytes > data_.size()) throw std::out_of_range("reply too short");
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value = (value << 8) | data_[position_++];
    return value;
  }
  std::string Text() {
    std::size_t length = Number(4);
    if (position_ + length > data_.size()) throw std::out_of_range("reply too short");
    std::string text(data_.begin() + position_, data_.begin() + position_ + length);
    position_ += length;
    return text;
  }
  bool AtEnd() const { return position_ == data_.size(); }

 private:
  const std::vector<std::uint8_t>& data_;
  std::size_t position_ = 0;
};

class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tltransport-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The client finds sessions in the same runtime directory as the VMs started here.
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    session_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  void TearDown() override {
    runs_.clear();
    fs::remove_all(root_);
  }

  ChildProcess& StartVm(const std::string& mainClass, const std::vector<std::string>& hostFlags = {},
                        const std::vector<std::string>& programArguments = {}) {
    std::vector<std::string> argv = {TRANSPORT_VM_HOST};
    argv.insert(argv.end(), hostFlags.begin(), hostFlags.end());
    argv.insert(argv.end(), {TRANSPORT_LIBJVM, TRANSPORT_RUNNER_DIRECTORY, TRANSPORT_CLASSES, mainClass});
    argv.insert(argv.end(), programArguments.begin(), programArguments.end());
    std::string errorFile = root_ + "/stderr-" + std::to_string(runs_.size());
    errorFiles_.push_back(errorFile);
    ProcessOptions options;
    options.environment = {{"XDG_RUNTIME_DIR", root_}, {"VOREL_SESSION", session_}};
    options.workingDirectory = root_;
    runs_.push_back(std::make_unique<ChildProcess>(argv, options, errorFile));
    return *runs_.back();
  }

  std::string ErrorText(std::size_t run) const {
    std::ifstream file(errorFiles_.at(run));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fs::path SessionDirectory() const { return fs::path(root_) / "vorel" / session_; }

  static void AwaitTicks(ChildProcess& run, long count) {
    ASSERT_TRUE(run.ReadUntil([&](const std::string& out) { return LastTick(out) >= count; }, kVmStart))
        << "the counter did not reach " << count << "; output so far:\n"
        << run.Output();
  }

  // Suspends through the client and shows that the counter stands still.
  static void ExpectSuspendStopsCounter(DebugConnection& debugger, ChildProcess& run) {
    debugger.SuspendVm();
    run.ReadFor(200ms);  // a line already on its way when the threads stopped
    EXPECT_EQ(run.ReadFor(kQuietSpan), "") << "the counter went on while suspended";
  }

  static void ExpectCounterAdvances(ChildProcess& run) {
    long before = LastTick(run.Output());
    EXPECT_TRUE(run.ReadUntil([&](const std::string& out) { return LastTick(out) > before + 5; }, kReplyLimit))
        << "the counter did not go on after " << before;
  }

  // Ends a counter through its input and checks that the VM went down in order.
  void ExpectCounterEnds(ChildProcess& run, std::size_t index) {
    run.WriteInput("stop\n");
    run.CloseInput();
    auto status = run.Wait(kVmStart);
    ASSERT_TRUE(status.has_value()) << "the VM did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ErrorText(index);
    EXPECT_NE(run.Output().find("done\n"), std::string::npos);
    EXPECT_NE(ErrorText(index).find("DestroyJavaVM returned"), std::string::npos) << ErrorText(index);
  }

  std::string root_;
  std::string session_;
  std::vector<std::unique_ptr<ChildProcess>> runs_;
  std::vector<std::string> errorFiles_;
};

// Without a debugger the agent only listens: the program runs, and the VM ends the way the
// program ends it, through DestroyJavaVM after main or through System.exit.
TEST_F(TransportTest, ProgramWithoutDebuggerRunsAndVmEnds) {
  struct Case {
    std::string mainClass;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string output;
    bool destroyed;
  };
  const std::vector<Case> cases = {
      {"Hello", {}, 0, "Hello\n", true},
      {"Exit", {"3"}, 3, "exiting\n", false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.mainClass);
    ChildProcess& run = StartVm(c.mainClass, {}, c.arguments);
    auto status = run.Wait(kVmStart);
    ASSERT_TRUE(status.has_value()) << "the VM did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.exitStatus) << ErrorText(i);
    EXPECT_EQ(run.Output(), ListeningLine("vorelshmem") + c.output);
    EXPECT_EQ(ErrorText(i).find("DestroyJavaVM returned") != std::string::npos, c.destroyed) << ErrorText(i);
    EXPECT_FALSE(fs::exists(fs::symlink_status(SessionDirectory() / "vorelshmem"))) << "the socket outlived the run";
  }
}

// Why the runner loads the transport itself: the agent looks only in the JDK and along the
// system's library path, and without the transport it ends the VM.
TEST_F(TransportTest, AgentEndsVmWhenTransportIsNotLoadedBeforehand) {
  ChildProcess& run = StartVm("Hello", {"--no-preload"});
  auto status = run.Wait(kVmStart);
  ASSERT_TRUE(status.has_value()) << "the VM did not end";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT);
  EXPECT_NE(ErrorText(0).find("transport library not found: dt_shmem"), std::string::npos) << ErrorText(0);
  EXPECT_EQ(run.Output().find("Hello"), std::string::npos);
}

TEST_F(TransportTest, SuspendStopsProgramAndResumeRestartsIt) {
  ChildProcess& run = StartVm("Counter");
  AwaitTicks(run, 3);
  struct stat socketStatus {};
  ASSERT_EQ(lstat((SessionDirectory() / "vorelshmem").c_str(), &socketStatus), 0);
  EXPECT_TRUE(S_ISSOCK(socketStatus.st_mode));
  EXPECT_EQ(socketStatus.st_mode & 07777, 0600u);

  DebugConnection debugger = DebugConnection::OpenRunner(session_, run.Pid(), kReplyLimit);
  EXPECT_EQ(debugger.PeerPid(), run.Pid());
  ExpectSuspendStopsCounter(debugger, run);
  long stoppedAt = LastTick(run.Output());
  debugger.ResumeVm();
  ExpectCounterAdvances(run);
  EXPECT_NE(run.Output().find("\ntick " + std::to_string(stoppedAt + 1) + "\n"), std::string::npos)
      << "the count did not go on where it stopped";

  debugger.Disconnect();
  EXPECT_FALSE(debugger.IsOpen());
  ExpectCounterAdvances(run);
  ExpectCounterEnds(run, 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(SessionDirectory() / "vorelshmem")));
}

// A pause lasts only as long as the connection that made it: a host that goes away without
// resuming must not leave the program frozen, and the agent takes the next debugger.
TEST_F(TransportTest, DebuggerLeavingWhileSuspendedLetsProgramRunAndAnotherCanAttach) {
  ChildProcess& run = StartVm("Counter");
  AwaitTicks(run, 3);
  {
    DebugConnection debugger = DebugConnection::OpenRunner(session_, run.Pid(), kReplyLimit);
    ExpectSuspendStopsCounter(debugger, run);
  }
  ExpectCounterAdvances(run);

  // The agent listens again once it has dropped the first debugger.
  std::unique_ptr<DebugConnection> second;
  for (auto end = std::chrono::steady_clock::now() + kReplyLimit; !second;) {
    try {
      second = std::make_unique<DebugConnection>(DebugConnection::OpenRunner(session_, run.Pid(), kReplyLimit));
    } catch (const DebugError& error) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << error.what();
      run.ReadFor(50ms);
    }
  }
  ExpectSuspendStopsCounter(*second, run);
  second->ResumeVm();
  ExpectCounterAdvances(run);
  second->Disconnect();
  ExpectCounterEnds(run, 0);
}

// The runner lives on after its VM, while its console shows the end. A debugger still attached
// when the program ends, and one that comes later, learn at once that the VM is gone.
TEST_F(TransportTest, VmThatHasEndedRefusesDebuggersAtOnce) {
  ChildProcess& run = StartVm("Counter", {"--linger"});
  AwaitTicks(run, 3);
  DebugConnection attached = DebugConnection::OpenRunner(session_, run.Pid(), kReplyLimit);
  run.WriteInput("stop\n");
  ASSERT_TRUE(
      run.ReadUntil([](const std::string& out) { return out.find("VM destroyed\n") != std::string::npos; }, kVmStart))
      << "DestroyJavaVM did not return with a debugger attached:\n"
      << run.Output();

  EXPECT_THROW(attached.SuspendVm(), DebugError);
  EXPECT_FALSE(attached.IsOpen());
  EXPECT_FALSE(fs::exists(fs::symlink_status(SessionDirectory() / "vorelshmem")));
  EXPECT_THROW(DebugConnection::OpenRunner(session_, run.Pid(), kReplyLimit), DebugError);

  run.CloseInput();
  auto status = run.Wait(kVmStart);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ErrorText(0);
}

TEST_F(TransportTest, RepliesOfAnySizeArriveWhole) {
  ChildProcess& run = StartVm("Counter");
  AwaitTicks(run, 1);
  DebugConnection debugger = DebugConnection::OpenRunner(session_, run.Pid(), kReplyLimit);

  auto versionData = debugger.Command(1, 1);  // VirtualMachine.Version
  ReplyReader version(versionData);
  version.Text();
  EXPECT_GE(version.Number(4), 1u);  // JDWP major version
  version.Number(4);
  EXPECT_FALSE(version.Text().empty());  // VM version
  version.Text();
  EXPECT_TRUE(version.AtEnd());

  auto sizesData = debugger.Command(1, 7);  // VirtualMachine.IDSizes
  ReplyReader sizes(sizesData);
  sizes.Number(4);
  sizes.Number(4);
  std::size_t objectIdSize = sizes.Number(4);

  // A string of a mebibyte into the VM and back: packets far larger than a socket's buffer, both
  // ways. The VM is suspended meanwhile so that no collection can take the new string.
  std::string text;
  for (int i = 0; text.size() < (1u << 20); ++i) text += "line " + std::to_string(i) + ";";
  std::vector<std::uint8_t> request(4 + text.size());
  tolvane::jdwp::PutBigEndian32(request.data(), static_cast<std::uint32_t>(text.size()));
  std::copy(text.begin(), text.end(), request.begin() + 4);
  debugger.SuspendVm();
  auto created = debugger.Command(1, 11, request);  // VirtualMachine.CreateString
  ASSERT_EQ(created.size(), objectIdSize);
  auto valueData = debugger.Command(10, 1, created);  // StringReference.Value
  debugger.ResumeVm();
  ReplyReader value(valueData);
  EXPECT_TRUE(value.Text() == text) << "the string came back changed";
  EXPECT_TRUE(value.AtEnd());

  EXPECT_THROW(
      {
        try {
          debugger.Command(1, 99);  // no such command
        } catch (const DebugError& error) {
          EXPECT_NE(error.JdwpErrorCode(), 0);
          throw;
        }
      },
      DebugError);
  debugger.Disconnect();
  ExpectCounterEnds(run, 0);
}

// Connections that never become a debugger (gone at once, a wrong handshake, silence) are
// dropped without ending the VM or keeping a real debugger out.
TEST_F(TransportTest, StrayConnectionsDoNotStopTheListener) {
  ChildProcess& run = StartVm("Counter");
  AwaitTicks(run, 3);
  std::string path = (SessionDirectory() / "vorelshmem").string();
  auto deadline = tolvane::jdwp::Deadline::After(kReplyLimit);

  tolvane::jdwp::UniqueFd silent = tolvane::jdwp::ConnectTo(path, deadline);
  ASSERT_TRUE(silent);
  tolvane::jdwp::ConnectTo(path, deadline);  // closed at once
  tolvane::jdwp::UniqueFd partial = tolvane::jdwp::ConnectTo(path, deadline);
  ASSERT_TRUE(partial);
  ASSERT_EQ(send(partial.Get(), "JDWP-", 5, MSG_NOSIGNAL), 5);
  partial.Reset();
  tolvane::jdwp::UniqueFd wrong = tolvane::jdwp::ConnectTo(path, deadline);
  ASSERT_TRUE(wrong);
  ASSERT_EQ(send(wrong.Get(), "GET / HTTP/1.0", 14, MSG_NOSIGNAL), 14);
  char answer[16];
  auto read = tolvane::jdwp::ReadExact(wrong.Get(), answer, sizeof(answer), deadline);
  EXPECT_EQ(read.status, tolvane::jdwp::IoStatus::kEndOfStream);
  EXPECT_EQ(read.transferred, 0u);

  DebugConnection debugger = DebugConnection::OpenRunner(session_, run.Pid(), kReplyLimit);
  ExpectSuspendStopsCounter(debugger, run);
  debugger.ResumeVm();
  ExpectCounterAdvances(run);
  debugger.Disconnect();
  ExpectCounterEnds(run, 0);
}

TEST_F(TransportTest, SocketLeftByKilledRunIsReplaced) {
  ChildProcess& killed = StartVm("Counter");
  AwaitTicks(killed, 1);
  killed.Kill();
  ASSERT_TRUE(killed.Wait(kVmStart).has_value());
  ASSERT_TRUE(fs::is_socket(SessionDirectory() / "vorelshmem")) << "a killed run removed its socket";

  ChildProcess& next = StartVm("Counter");
  AwaitTicks(next, 3);
  EXPECT_NE(next.Output().find(ListeningLine("vorelshmem")), std::string::npos) << next.Output();
  DebugConnection debugger = DebugConnection::OpenRunner(session_, next.Pid(), kReplyLimit);
  ExpectSuspendStopsCounter(debugger, next);
  debugger.Disconnect();
  ExpectCounterAdvances(next);
  ExpectCounterEnds(next, 1);
}

// Two runs in one session: the second listens under its own name; each can be paused alone.
TEST_F(TransportTest, SecondRunInSameSessionListensUnderItsOwnName) {
  ChildProcess& first = StartVm("Counter");
  AwaitTicks(first, 3);
  ChildProcess& second = StartVm("Counter");
  AwaitTicks(second, 3);
  std::string secondAddress = "vorelshmem." + std::to_string(second.Pid());
  EXPECT_NE(second.Output().find(ListeningLine(secondAddress)), std::string::npos) << second.Output();
  EXPECT_TRUE(fs::is_socket(SessionDirectory() / "vorelshmem"));
  EXPECT_TRUE(fs::is_socket(SessionDirectory() / secondAddress));

  DebugConnection toSecond = DebugConnection::OpenRunner(session_, second.Pid(), kReplyLimit);
  DebugConnection toFirst = DebugConnection::OpenRunner(session_, first.Pid(), kReplyLimit);
  EXPECT_EQ(toSecond.PeerPid(), second.Pid());
  EXPECT_EQ(toFirst.PeerPid(), first.Pid());
  ExpectSuspendStopsCounter(toSecond, second);
  ExpectCounterAdvances(first);
  toSecond.ResumeVm();
  ExpectCounterAdvances(second);
  toFirst.Disconnect();
  toSecond.Disconnect();

  ExpectCounterEnds(second, 1);
  ExpectCounterEnds(first, 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(SessionDirectory() / "vorelshmem")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(SessionDirectory() / secondAddress)));
}

}  // namespace
