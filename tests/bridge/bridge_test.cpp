// tldll.dll and the support jar under a real VM: each test runs a small Java program through
// bridge_harness, which stands in for the runner, and checks the transcript it leaves.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/posix.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;

struct Record {
  char kind;
  std::string bytes;
};

struct HarnessRun {
  int exitStatus = -1;
  std::vector<Record> records;

  std::string Output() const {
    std::string output;
    for (const auto& record : records)
      if (record.kind == 'O') output += record.bytes;
    return output;
  }
  int Count(char kind) const {
    int count = 0;
    for (const auto& record : records) count += record.kind == kind;
    return count;
  }
  // The index of the first record of a kind, or -1.
  int Find(char kind) const {
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].kind == kind) return static_cast<int>(i);
    return -1;
  }
};

std::string ReadTextFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteTextFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<Record> ParseTranscript(const std::string& text) {
  std::vector<Record> records;
  size_t at = 0;
  while (at < text.size()) {
    char kind = text[at];
    size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    Record record{kind, {}};
    if (kind == 'O' || kind == 'F') {
      size_t length = std::stoul(text.substr(at + 2, end - at - 2));
      record.bytes = text.substr(end + 1, length);
      end += length;
    }
    records.push_back(std::move(record));
    at = end + 1;
  }
  return records;
}

// Every test gets a directory and an event session of its own.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("bridge-") + test->name() + "-" + std::to_string(getpid());
    setenv("VOREL_SESSION", name.c_str(), 1);
    dir_ = fs::temp_directory_path() / name;
    fs::create_directories(dir_);
  }

  void TearDown() override {
    fs::remove_all(dir_);
    std::string session = tolvane::kernel::NamedObjectDirectory();
    if (!session.empty()) fs::remove_all(session);
  }

  // Runs the harness on a program of the test jar; `input`, when given, is its input file.
  HarnessRun RunProgram(const std::string& className, std::vector<std::string> extra = {}, const std::string* input = nullptr) {
    fs::path transcript = dir_ / "transcript";
    std::vector<std::string> args = {TOLVANE_BRIDGE_HARNESS, "--classpath", TOLVANE_TEST_PROGRAMS, "--class",
                                      className, "--transcript", transcript};
    if (input) {
      WriteTextFile(dir_ / "input", *input);
      args.insert(args.end(), {"--input", dir_ / "input"});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    testing_support::ProcessOptions options;
    options.timeout = std::chrono::seconds(100);  // within the test's own limit
    testing_support::ProcessResult result = testing_support::RunProcess(args, options);
    std::fputs(result.err.c_str(), stderr);  // the VM's and the harness's own words, for a failure
    HarnessRun run;
    run.exitStatus = result.exitCode;
    run.records = ParseTranscript(ReadTextFile(transcript));
    return run;
  }

  fs::path dir_;
};

TEST_F(BridgeTest, OutputKeepsItsOrderAcrossStreamsAndThreads) {
  HarnessRun run = RunProgram("Interleave");
  std::string expected = "start\n";
  for (int n = 0; n < 10000; ++n) expected += std::to_string(n) + "\n";
  expected += "end";
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.Output(), expected);
}

TEST_F(BridgeTest, MultiMegabyteOutputPassesWholeInBoundedBlocks) {
  HarnessRun run = RunProgram("BigPrint");
  const size_t size = 5 << 20;
  std::string text(size, ' ');
  std::string bytes(size, ' ');
  for (size_t i = 0; i < size; ++i) {
    text[i] = static_cast<char>('a' + i % 26);
    bytes[i] = static_cast<char>('A' + i % 26);
  }
  std::string expected = "before|" + text + "|middle|" + bytes + "|after";
  std::string output = run.Output();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(output.size(), expected.size());
  EXPECT_TRUE(output == expected) << "the output differs from the printed text";
  for (const auto& record : run.records) {
    if (record.kind == 'O') {
      EXPECT_LE(record.bytes.size(), 1u << 20) << "a block exceeds the queue's bound";
    }
  }
  EXPECT_GE(run.Count('O'), 10);
}

TEST_F(BridgeTest, EveryByteValuePassesAndCharactersBecomeWindows1252) {
  HarnessRun run = RunProgram("Bytes");
  std::string expected;
  for (int i = 0; i < 256; ++i) expected += static_cast<char>(i);
  expected += std::string("\xE9\x80\0?|", 5);  // é, €, NUL, and a character the code page lacks
  expected += '\xFF';
  expected += '\0';
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.Output(), expected);
}

TEST_F(BridgeTest, PromptReachesTheRunnerBeforeEachLineRequest) {
  std::string input;
  for (int i = 0; i < 100; ++i) input += "answer" + std::to_string(i) + "\n";
  HarnessRun run = RunProgram("Prompts", {}, &input);
  EXPECT_EQ(run.exitStatus, 0);
  ASSERT_EQ(run.Count('R'), 100);
  std::string seen;
  int request = 0;
  for (const auto& record : run.records) {
    if (record.kind == 'O') seen += record.bytes;
    if (record.kind != 'R') continue;
    std::string prompt = "p" + std::to_string(request) + "> ";
    EXPECT_TRUE(seen.ends_with(prompt)) << "request " << request << " came before its prompt";
    ++request;
  }
  EXPECT_TRUE(run.Output().ends_with("p99> got answer99\n"));
}

TEST_F(BridgeTest, EndOfInputReadsAsMinusOneAndALaterReadAsksAgain) {
  std::string input = "x\ny";  // the last line has no line end: the runner adds it
  fs::path log = dir_ / "log";
  HarnessRun run = RunProgram("ReadToEnd", {"--log", log}, &input);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.Output(), "line:x\nline:y\neof\nagain=-1\n");
  EXPECT_EQ(run.Count('R'), 4);
  EXPECT_EQ(run.Count('X'), 0) << "a normal end is no System.exit";
  EXPECT_EQ(ReadTextFile(log),
            "[200] From tldll: Logging started\r\n"
            "[201] From tldll: Java streams connected\r\n"
            "[203] From tldll: Input line requested\r\n"
            "[204] From tldll: Input line received (2 bytes)\r\n"
            "[203] From tldll: Input line requested\r\n"
            "[204] From tldll: Input line received (2 bytes)\r\n"
            "[203] From tldll: Input line requested\r\n"
            "[205] From tldll: End of input\r\n"
            "[203] From tldll: Input line requested\r\n"
            "[205] From tldll: End of input\r\n");
}

TEST_F(BridgeTest, ReadErrorFailsTheWaitingReadWithItsMessage) {
  std::string input = "one\n";
  HarnessRun run = RunProgram("ReadError", {"--read-error", "Input/output error"}, &input);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.Output(), "line:one\nIOException: Input/output error\n");
}

TEST_F(BridgeTest, TwoReadingThreadsAreServedOneLineAtATime) {
  std::string input = "a\nb\nc\nd\ne\nf\n";
  HarnessRun run = RunProgram("TwoReaders", {}, &input);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.Output(), "[a, b, c, d, e, f]\n");
  EXPECT_EQ(run.Count('R'), 6);
}

// Input from a file on disk comes in blocks of whole lines, read by the runner's own reader, and
// each read takes one line of a block as it took one line per request: only the requests differ.
TEST_F(BridgeTest, LinesOfABlockReadAsLinesAnsweredOneByOne) {
  struct Case {
    const char* what;
    const char* program;
    std::string input;
    std::vector<std::string> options;
    std::string output;
    int requests;
  };
  const std::string longLine(100000, 'z');
  std::string prompted, answers;
  for (int i = 0; i < 100; ++i) {
    answers += "answer" + std::to_string(i) + "\n";
    prompted += "p" + std::to_string(i) + "> answer" + std::to_string(i) + "\ngot answer" + std::to_string(i) + "\n";
  }
  const std::vector<std::string> blocks = {"--blocks", "65536"};
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), blocks.begin(), blocks.end());
    return more;
  };
  const Case cases[] = {
      {"end of input, read again", "ReadToEnd", "x\ny", blocks, "line:x\nline:y\neof\nagain=-1\n", 3},
      {"a line longer than a block goes whole", "ReadToEnd", "ab\n" + longLine + "\nc\n", blocks,
       "line:ab\nline:" + longLine + "\nline:c\neof\nagain=-1\n", 4},
      {"a read error after lines of a block", "ReadError", "one\ntwo\nthree\n", with({"--fail-after", "10"}),
       "line:one\nline:two\nIOException: Input/output error\n", 2},
      {"two readers share a block", "TwoReaders", "a\nb\nc\nd\ne\nf\n", blocks, "[a, b, c, d, e, f]\n", 1},
      {"each line echoed as a read takes it", "Prompts", answers, with({"--echo"}), prompted, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HarnessRun run = RunProgram(c.program, c.options, &c.input);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.Output(), c.output);
    EXPECT_EQ(run.Count('R'), c.requests);
  }
}

TEST_F(BridgeTest, SystemExitReachesTheVmsExitHookWithItsOutputStillFetchable) {
  HarnessRun run = RunProgram("ExitAfterOutput");
  EXPECT_EQ(run.exitStatus, 3);
  int exit = run.Find('X');
  ASSERT_GE(exit, 0) << "the exit hook was not called";
  ASSERT_FALSE(run.records.empty());
  EXPECT_EQ(run.records.back().kind, 'E');
  EXPECT_EQ(run.Output(), "partial line\nno newline");
}

TEST_F(BridgeTest, PauseStopsTheProgramsThreadsUntilResume) {
  HarnessRun run = RunProgram("Ticker", {"--pause-on", "tick 10\n"});
  EXPECT_EQ(run.exitStatus, 0);
  int paused = run.Find('P'), quiet = run.Find('Q'), resumed = run.Find('U');
  ASSERT_GE(paused, 0);
  ASSERT_LT(paused, quiet);
  ASSERT_LT(quiet, resumed);
  for (int i = quiet; i < resumed; ++i) EXPECT_NE(run.records[i].kind, 'O') << "output arrived while paused";
  bool outputAfterResume = false;
  for (size_t i = resumed; i < run.records.size(); ++i) outputAfterResume |= run.records[i].kind == 'O';
  EXPECT_TRUE(outputAfterResume);
  std::string expected;
  for (int i = 0; i < 600; ++i) expected += "tick " + std::to_string(i) + "\n";
  EXPECT_EQ(run.Output(), expected + "done\n");
}

TEST_F(BridgeTest, MainReturnedFlushesAStreamTheProgramBuffered) {
  HarnessRun run = RunProgram("Buffered");
  EXPECT_EQ(run.Output(), "held in a buffer");
}

TEST_F(BridgeTest, DoPrintPropShowsWhereClassesAreLookedFor) {
  HarnessRun run = RunProgram("Buffered", {"--print-props"});
  std::string output = run.Output();
  std::string classPath = std::string(TOLVANE_SUPPORT_JAR) + ":" + TOLVANE_TEST_PROGRAMS;
  EXPECT_NE(output.find("  java.class.path = " + classPath + "\n"), std::string::npos) << output;
  EXPECT_NE(output.find("  user.dir = "), std::string::npos);
  EXPECT_NE(output.find("  java.home = "), std::string::npos);
  EXPECT_NE(output.find("  " + std::string(TOLVANE_TEST_PROGRAMS) + " (file)\n"), std::string::npos);
}

TEST_F(BridgeTest, InitializeExplainsThatNoRunnerCreatedTheEvents) {
  HarnessRun run = RunProgram("Bytes", {"--no-events"});
  int failure = run.Find('F');
  ASSERT_GE(failure, 0);
  EXPECT_EQ(run.records[failure].bytes,
            "java.io.IOException: tldll.dll cannot reach the runner. Unable to open the event "
            "\"TolvaneNeedALine\": No such file or directory (2)");
}

// A real X server for the applet window.
class BridgeAppletTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    xvfb_ = std::make_unique<testing_support::XvfbDisplay>("1024x768x24");
    setenv("DISPLAY", xvfb_->Name().c_str(), 1);
  }

  void TearDown() override {
    xvfb_.reset();
    unsetenv("DISPLAY");
    BridgeTest::TearDown();
  }

  std::unique_ptr<testing_support::XvfbDisplay> xvfb_;
};

TEST_F(BridgeAppletTest, AppletRunsInAWindowOfItsSizeWithItsParameters) {
  HarnessRun run = RunProgram("TestApplet", {"--applet", "300", "200", dir_, "My applet", "--param", "Color=red",
                                      "--param", "SPEED=5"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.Output(),
            "init color=red speed=5 missing=null\n"
            "documentBase=file:" + dir_.string() + "/\n"
            "start active=true size=300x200 title=My applet\n"
            "stop active=false\n"
            "destroy\n");
}

}  // namespace
