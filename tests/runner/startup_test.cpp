// The runner from start-up to the point where the Java VM would run, as the IDE sees it.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contract/ide_link.h"
#include "kernel/posix.h"
#include "process.h"
#include "win32.h"

namespace {

using testing_support::BinaryDirectory;
using testing_support::ProcessResult;
using testing_support::RunProcess;
namespace fs = std::filesystem;

// Message boxes go to standard error when there is no display.
const std::map<std::string, std::string> kNoDisplay = {{"DISPLAY", ""}};

ProcessResult Raw(const std::string& optionText, std::vector<std::string> hostOptions = {}) {
  std::vector<std::string> command = {BinaryDirectory() + "/vorel", "--trace"};
  command.insert(command.end(), hostOptions.begin(), hostOptions.end());
  command.push_back("raw");
  command.push_back(optionText);
  testing_support::ProcessOptions options;
  options.environment = kNoDisplay;
  return RunProcess(command, options);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The host's trace lines, without what the runner itself wrote to standard error meanwhile.
std::vector<std::string> TraceLines(const std::string& text) {
  std::vector<std::string> trace;
  for (const auto& line : Lines(text))
    for (const char* prefix : {"event: ", "diagnostic: ", "exception: ", "print: ", "set: ", "exit: "})
      if (line.rfind(prefix, 0) == 0) trace.push_back(line);
  return trace;
}

// Index of the first trace line that equals `line`, or -1.
int LineIndex(const std::string& text, const std::string& line) {
  auto lines = TraceLines(text);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return static_cast<int>(i);
  return -1;
}

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ScratchDirectory {
 public:
  ScratchDirectory() : path_(fs::temp_directory_path() / ("tolvane-runner-" + std::to_string(getpid()))) {
    fs::create_directories(path_);
  }
  ~ScratchDirectory() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Every failure ends the run the same way: the message, the halt event, exit code 0.
void ExpectFatalMessage(const ProcessResult& r, const std::string& message) {
  EXPECT_FALSE(r.timedOut);
  EXPECT_NE(r.err.find(message), std::string::npos) << "expected: " << message << "\nstderr:\n" << r.err;
  EXPECT_NE(LineIndex(r.err, "event: VorelNotifyJavaProgramHalted"), -1) << r.err;
  EXPECT_EQ(LineIndex(r.err, "event: VorelNotifyJavaProgramFinished"), -1) << r.err;
  EXPECT_NE(LineIndex(r.err, "exit: 0"), -1) << r.err;
  EXPECT_EQ(r.exitCode, 2) << "the host reports a failed run";
}

const std::string kSavedLine = "\"-pipe 3 4 5 0\"";  // the runner's own command line

struct BadInput {
  const char* optionText;
  std::string message;
};

TEST(RunnerStartup, EachMalformedCommandLineGetsItsMessage) {
  const std::string props = " -props F 25 80 10 Courier 2 F 0 F 8 8 0 F F";
  const BadInput cases[] = {
      {"-java /x -cp . -class A stray", "Malformed command line option.\nOption line is\n\n   " + kSavedLine},
      {"-java", "Malformed command line option."},
      {"-java \"/never closed", "Malformed command line option."},
      {"-java /x -args a b", "Malformed command line option."},
      {"-applet t1 t2 10", "Malformed command line option."},
      {"-props T 25 80", "Malformed command line option."},
      {"-Java /x", "Unknown command line option \"Java\""},
      {"/java /x -cp . -class A -pipe 1 2 3 4", "Unknown command line option \"pipe\""},
      {"-cp . -class A", "The \"-java <path to Java VM DLL>\" option was not supplied"},
      {"-java /x -class A", "The \"-cp <classpath>\" option was not supplied"},
      {"-java /x -cp .", "The \"-class <name of class file>\" option was not supplied"},
      {"-props yes 25 80 10 C 2 F 0 F 8 8 0 F F", "Bad Fullscreen Option.\nMust be T of F.\nRead \"yes\""},
      {"-props F 0 80 10 C 2 F 0 F 8 8 0 F F", "Bad Text Rows Option.\nMust be integer.\nRead \"0\""},
      {"-props F 25 x80 10 C 2 F 0 F 8 8 0 F F", "Bad Text Cols Option.\nMust be integer.\nRead \"x80\""},
      {"-props F 25 80 -0 C 2 F 0 F 8 8 0 F F", "Bad Font Size Option.\nMust be integer.\nRead \"-0\""},
      {"-props F 25 80 10 C none F 0 F 8 8 0 F F", "Bad Caret Width Option.\nMust be integer.\nRead \"none\""},
      {"-props F 25 80 10 C 2 TF 0 F 8 8 0 F F", "Bad Logging Option.\nMust be T of F.\nRead \"TF\""},
      {"-props F 25 80 10 C 2 F 0 1 8 8 0 F F", "Bad Windows Message Logging Option.\nMust be T of F.\nRead \"1\""},
      {"-props F 25 80 10 C 2 F 0 F 0 8 0 F F", "Bad Dialog Font Size Option.\nMust be integer.\nRead \"0\""},
      {"-props F 25 80 10 C 2 F 0 F 8 0 0 F F", "Bad Spaces Per Tab Option.\nMust be integer.\nRead \"0\""},
      {"-props F 25 80 10 C 2 F 0 F 8 8 0 X F", "Bad Running JRE 1.3 Option.\nMust be T of F.\nRead \"X\""},
      {"-props F 25 80 10 C 2 F 0 F 8 8 0 F no", "Bad Verify DB Option.\nMust be T of F.\nRead \"no\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.optionText);
    ProcessResult r = Raw(c.optionText);
    ExpectFatalMessage(r, c.message);
    EXPECT_NE(r.err.find("Internal Tolvane Error"), std::string::npos);
  }
}

TEST(RunnerStartup, PropertyFlagsAndNumbersFollowTheirRules) {
  // Flags in either case and numbers with trailing text are accepted; the run then fails only
  // where the VM library is missing.
  ProcessResult r = Raw("-java /nonexistent/libjvm.so -cp . -class A -props t 12px 80 10 \"Courier New\" 2 n 0 f 8 "
                        "8 junk y N");
  ExpectFatalMessage(r, "Unable to load JavaVM DLL located at \"/nonexistent/libjvm.so\"");
}

TEST(RunnerStartup, UnopenableRedirectionFilesAreReported) {
  ProcessResult input = Raw("-i /nonexistent/in.txt");
  ExpectFatalMessage(input, "Execution - Open File Failed\nUnable to open input file \"/nonexistent/in.txt\" for "
                            "read\n\nError Message=No such file or directory\nError Code=2");
  ProcessResult output = Raw("-o /nonexistent/dir/out.txt");
  ExpectFatalMessage(output, "Unable to open output file \"/nonexistent/dir/out.txt\" for write");
}

TEST(RunnerStartup, AnOutputFileIsCreatedEvenWhenALaterOptionIsMalformed) {
  ScratchDirectory scratch;
  fs::path out = scratch / "out.txt";
  std::ofstream(out) << "old contents";
  ProcessResult r = Raw("-o " + out.string() + " -bogus");
  ExpectFatalMessage(r, "Unknown command line option \"bogus\"");
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(fs::file_size(out), 0u);
}

TEST(RunnerStartup, MissingVmLibraryShowsCommandLineOptionsAndMessage) {
  ProcessResult r = Raw("-java /nonexistent -cp . -class Hello");
  ExpectFatalMessage(r, "Unable to load JavaVM DLL located at \"/nonexistent\"\n\nError Message=No such file or "
                        "directory\nError Code=2");
  int first = LineIndex(r.err, "diagnostic: Tolvane: -pipe 3 4 5 0");
  int option = LineIndex(r.err, "diagnostic: Tolvane: JVM Option: \"-Djava.class.path=.\"");
  int debugging = LineIndex(r.err,
                            "diagnostic: Tolvane: JVM Option: "
                            "\"-Xrunjdwp:transport=dt_shmem,address=vorelshmem,server=y,suspend=n\"");
  int halted = LineIndex(r.err, "event: VorelNotifyJavaProgramHalted");
  // The runner's directory, without its final slash.
  EXPECT_NE(LineIndex(r.err, "diagnostic: Tolvane: JVM Option: \"-Djava.library.path=" + BinaryDirectory() + "\""), -1)
      << r.err;
  auto trace = TraceLines(r.err);
  ASSERT_GT(first, 0) << r.err;
  EXPECT_EQ(trace[0], "event: VorelNotifyFailMessage");  // announced before it is written
  for (int i = 0; i < first; ++i) EXPECT_EQ(trace[i].rfind("diagnostic: ", 0), std::string::npos) << "first record";
  EXPECT_LT(first, option);
  EXPECT_LT(option, debugging);
  EXPECT_LT(debugging, halted);
}

TEST(RunnerStartup, ALongOptionTextArrivesWholeAndItsRecordsAreCut) {
  // Thousands of bytes through the command pipe, read in pieces; each diagnostic text is cut
  // at 1023 bytes by the formatting rules.
  std::string classPath(5000, 'c');
  ProcessResult r = Raw("-java /nonexistent -cp /" + classPath + " -class A");
  ExpectFatalMessage(r, "Unable to load JavaVM DLL located at \"/nonexistent\"");
  std::string option = "diagnostic: Tolvane: JVM Option: \"-Djava.class.path=/" + classPath;
  option.resize(std::string("diagnostic: Tolvane: ").size() + 1023);
  EXPECT_NE(LineIndex(r.err, option), -1) << r.err.substr(0, 2000);
}

TEST(RunnerStartup, LoggingWritesNumberedLinesEachWithCrLf) {
  ScratchDirectory scratch;
  fs::path log = scratch / "run.log";
  ProcessResult r = Raw("-java /nonexistent -cp . -class Hello -props F 25 80 10 C 2 T 6 F 8 8 0 F F",
                        {"--log", log.string()});
  ExpectFatalMessage(r, "Unable to load JavaVM DLL");
  std::string text = ReadWholeFile(log);
  const char* expected[] = {
      "[100] From Tolvane: Logging started\r\n",
      "[101] From Tolvane: Current directory = \"",
      "[102] From Tolvane: DLL Loaded\r\n",
      "[103] From Tolvane: Read/Write thread created\r\n",
      "[104] From Tolvane: Signal thread created\r\n",
      "[120] From Tolvane: Error occurred: \"Unable to load JavaVM DLL located at \"/nonexistent\"",
  };
  size_t at = 0;
  for (const char* line : expected) {
    size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\nlog:\n" << text;
    at = found + 1;
  }
  // The report's own line ends with CR LF too (its message holds line breaks of its own).
  const std::string end = "Error Code=2\"\r\n";
  EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
}

TEST(RunnerStartup, WithoutLoggingNothingTouchesTheLogHandle) {
  // Descriptor 99 is not open: logging off must not notice.
  ProcessResult off = Raw("-java /nonexistent -cp . -class Hello -props F 25 80 10 C 2 F 99 F 8 8 0 F F");
  ExpectFatalMessage(off, "Unable to load JavaVM DLL");
  ProcessResult on = Raw("-java /nonexistent -cp . -class Hello -props F 25 80 10 C 2 T 99 F 8 8 0 F F");
  ExpectFatalMessage(on, "Unable to write to log file (Windows error = 9)");
}

// The runner started without -pipe, as by hand: its records go to descriptor 0.
class RunnerWithoutPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = "runner-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    setenv("VOREL_SESSION", session_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(tolvane::kernel::NamedObjectDirectory()); }
  ProcessResult Start(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {BinaryDirectory() + "/tolvane"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    testing_support::ProcessOptions options;
    options.environment = kNoDisplay;
    options.environment["VOREL_SESSION"] = session_;
    return RunProcess(command, options);
  }
  std::string session_;
};

TEST_F(RunnerWithoutPipe, MissingIdeEventEndsTheRunWith1043) {
  ProcessResult r = Start({"-java", "/x", "-cp", ".", "-class", "A"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("Unable to signal main to process diagnostic message"), std::string::npos) << r.err;
}

TEST_F(RunnerWithoutPipe, UnwritableIdePipeEndsTheRunWith1044) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, ide::kNotifyFailMessage);
  ASSERT_NE(event, nullptr);
  // Standard input is read-only /dev/null here: the record cannot be written to it.
  ProcessResult r = Start({"-java", "/x", "-cp", ".", "-class", "A"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("Unable to write diagnostic message to main program (9)"), std::string::npos) << r.err;
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);  // set before the write was tried
  CloseHandle(event);
}

TEST_F(RunnerWithoutPipe, FirstRecordCarriesTheCommandLineVerbatimWithPercentSigns) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, ide::kNotifyFailMessage);
  ASSERT_NE(event, nullptr);
  // The runner's records go to its descriptor 0: make that the write end of a pipe.
  int records[2];
  ASSERT_EQ(pipe(records), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, records[1], 0);
  posix_spawn_file_actions_addclose(&actions, records[0]);
  std::string runner = BinaryDirectory() + "/tolvane";
  const char* argv[] = {runner.c_str(), "-java", "/x%d", "-cp", "%s%n%%", "-class", "A", nullptr};
  std::string display = "DISPLAY=", sessionVariable = "VOREL_SESSION=" + session_;
  const char* envp[] = {display.c_str(), sessionVariable.c_str(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, runner.c_str(), &actions, nullptr, const_cast<char**>(argv), const_cast<char**>(envp)),
            0);
  posix_spawn_file_actions_destroy(&actions);
  close(records[1]);
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(records[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
  close(records[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const std::string text = "Tolvane: -java /x%d -cp %s%n%% -class A";
  ASSERT_GE(bytes.size(), 4 + text.size());
  uint32_t length = static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8 |
                    static_cast<unsigned char>(bytes[2]) << 16 | static_cast<unsigned char>(bytes[3]) << 24;
  EXPECT_EQ(length, text.size());
  EXPECT_EQ(bytes.substr(4, text.size()), text);
  CloseHandle(event);
}

}  // namespace
