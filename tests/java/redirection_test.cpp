// Input files with echo, print jobs and input read errors, as a program and the IDE see them.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "java_run.h"

namespace {

using java_run::HostRun;
using java_run::RunnerOptions;
using java_run::Workspace;

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Lines of any length arrive whole, each echoed as it is read. End of input is echoed once as
// "^Z" and stays the end for every later read.
TEST(JavaRedirection, EchoedInputShowsEachLineWholeAndOneEndMark) {
  Workspace& workspace = Workspace::Get();
  auto input = workspace.WriteFile("pieces.in", std::string(2000, 'a') + "\n" + std::string(1022, 'b') + "\n\nlast");
  auto output = workspace / "pieces.out";
  HostRun run = java_run::RunHost({"run", "--classpath", workspace.Classes().string(), "--echo-input", input.string(),
                                   "--output", output.string(), "InputPieces"});

  ASSERT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
  const std::string expected = std::string(2000, 'a') + "\nline 1: 2000 characters\n" + std::string(1022, 'b') +
                               "\nline 2: 1022 characters\n"
                               "\nline 3: 0 characters\n"
                               "last\nline 4: 4 characters\n"
                               "^Z\nend of input\nread again: -1\nand again: -1\n";
  std::string written = java_run::ReadWholeFile(output);
  EXPECT_EQ(written, expected);
  EXPECT_EQ(Count(written, "^Z"), 1u);
}

// A program that prompts and prints between reads of every kind: with echo, each line stands
// after the output written before the read that took it and before the output written after.
// The expected text is what the runner wrote when it handed over one line per request.
TEST(JavaRedirection, EchoedLinesStandBetweenTheOutputsWhereTheReadsTookThem) {
  Workspace& workspace = Workspace::Get();
  auto input = workspace.WriteFile("turns.in", "alpha\nbeta\n\ngamma\r\ndelta\nomega");
  auto output = workspace / "turns.out";
  HostRun run = java_run::RunHost({"run", "--classpath", workspace.Classes().string(), "--echo-input", input.string(),
                                   "--output", output.string(), "EchoedTurns"});

  ASSERT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
  EXPECT_EQ(java_run::ReadWholeFile(output),
            "first> alpha\nbyte a\nbeta\nread 4 then 1 then 4\navailable 1\nsecond> read 1\n\ngamma\r\ndelta\nomega\n"
            "got []\nnext> got [gamma]\nnext> got [delta]\nnext> ^Z\ngot [omega]\nnext> end, then -1 and 0\n");
}

// Checks what ReadCalls wrote against the lines it read: a call that finds nothing left of the
// line before takes the next line, whose echo stands inside that call's braces (at the end, the
// end mark, once), and each call returns what one line at a time gives. Empty when it all fits.
std::string ReadCallsMismatch(const std::string& output, const std::vector<std::string>& lines) {
  size_t at = 0, next = 0, left = 0;
  bool endEchoed = false;
  while (at < output.size() && output[at] == '{') {
    const std::string where = "at byte " + std::to_string(at) + ", line " + std::to_string(next) + ": ";
    ++at;
    if (left == 0 && !endEchoed) {
      const std::string echo = next < lines.size() ? lines[next] : "^Z\n";
      if (output.compare(at, echo.size(), echo) != 0) return where + "the echo is not where the read took its line";
      at += echo.size();
      if (next < lines.size()) left = lines[next++].size();
      else endEchoed = true;
    }
    size_t close = output.find('}', at);
    if (close == std::string::npos) return where + "a call without its end";
    const std::string call = output.substr(at, close - at);
    at = close + 1;
    std::string expected = "a" + std::to_string(left);
    if (call.starts_with('r')) {
      size_t asked = std::stoul(call.substr(1));
      size_t taken = std::min(asked, left);
      expected = "r" + std::to_string(asked) + ":" + (left > 0 ? std::to_string(taken) : "-1");
      left -= taken;
    }
    if (call != expected) return where + "the call returned \"" + call.substr(0, 40) + "\", not " + expected;
  }
  if (!endEchoed) return "the end of input was never echoed";
  const std::string tail = "\n" + std::to_string(lines.size()) + " lines\n";
  return output.substr(at) == tail ? "" : "the output ends with \"" + output.substr(at, 40) + "\"";
}

// Enough lines for several blocks, one line longer than a block: the echo of every line still
// stands where the read that took it stands, as when each line had a request of its own.
TEST(JavaRedirection, EchoedLinesOfManyBlocksStandWhereEachReadTookThem) {
  std::vector<std::string> lines = {"the first line of many\n"};
  for (int i = 1; i < 3000; ++i)
    lines.push_back("line " + std::to_string(i) + std::string(i * 7 % 300, 'x') + (i % 10 == 0 ? "\r\n" : "\n"));
  lines.push_back(std::string(70000, 'y') + "\n");
  lines.push_back("last line without its end");
  std::string text;
  for (const auto& line : lines) text += line;
  lines.back() += "\n";
  Workspace& workspace = Workspace::Get();
  auto input = workspace.WriteFile("calls.in", text);
  auto output = workspace / "calls.out";
  HostRun run = java_run::RunHost({"run", "--classpath", workspace.Classes().string(), "--echo-input", input.string(),
                                   "--output", output.string(), "ReadCalls"});

  ASSERT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
  EXPECT_EQ(ReadCallsMismatch(java_run::ReadWholeFile(output), lines), "");
}

// The runner and the bridge write the same log handle from their own threads while input is
// read: every line must stay whole, each with its own line end, none cut into by the other's.
TEST(JavaRedirection, ALoggedRunKeepsEveryLogLineWhole) {
  Workspace& workspace = Workspace::Get();
  const int lines = 400;
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\n";
  auto input = workspace.WriteFile("logged.in", text);
  auto output = workspace / "logged.out";
  auto log = workspace / "logged.log";
  HostRun run = java_run::RunHost({"run", "--log", log.string(), "--classpath", workspace.Classes().string(),
                                   "--input", input.string(), "--output", output.string(), "InputPieces"});
  ASSERT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;

  std::string logText = java_run::ReadWholeFile(log);
  ASSERT_TRUE(logText.ends_with("\r\n")) << logText;
  size_t tolvaneLines = 0, bridgeLines = 0, received = 0;
  for (size_t start = 0; start < logText.size();) {
    size_t end = logText.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    std::string line = logText.substr(start, end - start);
    start = end + 2;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    size_t close = line.find("] ");
    ASSERT_TRUE(line.starts_with("[") && close != std::string::npos) << line;
    EXPECT_EQ(line.find('[', 1), std::string::npos) << "two lines in one: " << line;
    bool bridge = line.compare(close, 14, "] From tldll: ") == 0;
    bridgeLines += bridge;
    tolvaneLines += !bridge;
    received += line.find("] From tldll: Input line received") != std::string::npos;
  }
  EXPECT_GT(tolvaneLines, 0u);
  EXPECT_GT(bridgeLines, 0u);
  EXPECT_EQ(received, static_cast<size_t>(lines));
}

TEST(JavaRedirection, APrintJobFollowsTheFinishNoticeAndHoldsExactlyTheOutput) {
  Workspace& workspace = Workspace::Get();
  const std::string expected = java_run::LauncherOutput("ManyLines", {"3000"}, "/dev/null");
  auto jobs = workspace / "print-jobs";
  std::filesystem::create_directories(jobs);
  HostRun run = java_run::RunHost({"run", "--classpath", workspace.Classes().string(), "--print", "--print-dir",
                                   jobs.string(), "ManyLines", "3000"});

  ASSERT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
  int finished = run.TraceIndex("event: VorelNotifyJavaProgramFinished");
  int announced = run.TraceIndex("event: VorelNotifyPrintOutput");
  int record = run.TraceIndex("print: origin=0 length=" + std::to_string(expected.size()));
  EXPECT_GE(finished, 0) << run.process.err;
  EXPECT_GT(announced, finished) << run.process.err;
  EXPECT_GT(record, announced) << run.process.err;
  EXPECT_GT(run.TraceIndex("event: VorelNotifyJavaProgramHalted"), record);
  EXPECT_EQ(java_run::ReadWholeFile(jobs / "ManyLines-print.txt"), expected);

  // An output file named as well is created empty: the print job takes the output.
  auto output = workspace.WriteFile("print-and-file.out", "old contents");
  std::filesystem::remove(jobs / "program-print.txt");
  RunnerOptions options("ManyLines");
  options.redirection = "-o " + output.string() + " -p";
  std::string text = java_run::OptionText(options);
  text.replace(text.find("!@!@"), 4, "3000 !@!@");
  HostRun both = java_run::RunHost({"--print-dir", jobs.string(), "raw", text});

  ASSERT_FALSE(both.process.timedOut);
  EXPECT_EQ(both.process.exitCode, 0) << both.process.err;
  EXPECT_EQ(java_run::ReadWholeFile(output), "");
  EXPECT_TRUE(both.Traced("print: origin=0 length=" + std::to_string(expected.size()))) << both.process.err;
  EXPECT_EQ(java_run::ReadWholeFile(jobs / "program-print.txt"), expected);
}

// Reading offset 0 of a process's own memory fails with EIO: the program's read fails with the
// C library's text for it, and the run goes on.
TEST(JavaRedirection, AnInputReadErrorReachesTheProgramAsIOException) {
  Workspace& workspace = Workspace::Get();
  auto output = workspace / "read-error.out";
  HostRun run = java_run::RunHost({"run", "--classpath", workspace.Classes().string(), "--input", "/proc/self/mem",
                                   "--output", output.string(), "ReadError"});

  ASSERT_FALSE(run.process.timedOut);
  EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
  EXPECT_EQ(java_run::ReadWholeFile(output), "caught java.io.IOException: Input/output error\n");
}

// Output the output file cannot take ends the run with a message for the user, the same text
// as a diagnostic record for the IDE and the report's log line; the host reports a failed run.
TEST(JavaRedirection, OutputThatCannotBeWrittenEndsTheRunWithAMessage) {
  Workspace& workspace = Workspace::Get();
  auto log = workspace / "full.log";
  HostRun run = java_run::RunHost({"--log", log.string(), "run", "--classpath", workspace.Classes().string(),
                                   "--output", "/dev/full", "Hello"});

  ASSERT_FALSE(run.process.timedOut);
  const std::string message =
      "Unable to write to output file \"/dev/full\"\n\nError Message=No space left on device\nError Code=28";
  EXPECT_EQ(run.process.exitCode, 2) << run.process.err;
  EXPECT_NE(run.process.err.find("Internal Tolvane Error\n" + message), std::string::npos) << run.process.err;
  EXPECT_TRUE(run.Traced("diagnostic: Tolvane: " + message.substr(0, message.find('\n')))) << run.process.err;
  EXPECT_FALSE(run.Traced("event: VorelNotifyJavaProgramFinished")) << run.process.err;
  EXPECT_TRUE(run.Traced("event: VorelNotifyJavaProgramHalted"));
  EXPECT_TRUE(java_run::LogHasLinesInOrder(java_run::ReadWholeFile(log),
                                           {"[120] From Tolvane: Error occurred: \"" + message.substr(0, 40)}));
}

}  // namespace
