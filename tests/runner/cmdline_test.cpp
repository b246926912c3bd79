// The option table and the tokenizer, in the runner's own process.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner.h"

namespace {

namespace fs = std::filesystem;

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("DISPLAY", "", 1);  // message boxes of the error cases go to standard error
    // Each case starts from the settings of a fresh process.
    settings = RunnerSettings{};
    printJob = 0;
    inputFile = outputFile = RedirectionFile{};
    loggingEnabled = 0;
  }
  void Parse(std::string text) {
    line_ = text;
    settings.savedCommandLine = line_.data();
    buffer_.assign(text.begin(), text.end());
    buffer_.push_back('\0');
    ParseCommandLine(buffer_.data());
  }
  static std::vector<std::string> Texts(const TextList& list) { return {list.texts, list.texts + list.count}; }
  std::vector<std::string> Arguments() const { return Texts(settings.programArgs); }
  std::vector<std::string> Parameters() const { return Texts(settings.appletParams); }

  std::string line_;
  std::vector<char> buffer_;
};

TEST_F(CommandLine, TokensQuotesAndSlashOptions) {
  Parse("/java \"/opt/my jdk/libjvm.so\"  -cp \xffsay \"hi\" there\xff -class pkg/Main\t2 -debugvorel");
  EXPECT_STREQ(settings.javaVmPath, "/opt/my jdk/libjvm.so");
  EXPECT_STREQ(settings.classPath, "say \"hi\" there");
  EXPECT_STREQ(settings.className, "pkg/Main\t2");  // a tab does not end a token
  EXPECT_EQ(settings.startInDebugger, 0);
}

TEST_F(CommandLine, SingleQuotesInValuesBecomeDoubleQuotes) {
  Parse("-cp 'quoted' -args don't \"two words\" !@!@");
  EXPECT_STREQ(settings.classPath, "\"quoted\"");
  EXPECT_EQ(Arguments(), (std::vector<std::string>{"don\"t", "two words"}));
}

TEST_F(CommandLine, AnEmptyArgumentListIsAllowed) {
  Parse("-args !@!@");
  EXPECT_EQ(settings.programArgs.count, 0);
}

TEST_F(CommandLine, ArgumentsMayBeManyMoreThanTheFirstSlots) {
  std::string many = "-args";
  for (int i = 0; i < 250; ++i) many += " a" + std::to_string(i);
  Parse(many + " !@!@");
  ASSERT_EQ(settings.programArgs.count, 250);
  EXPECT_STREQ(settings.programArgs.texts[249], "a249");
}

TEST_F(CommandLine, AppletParametersAreTheNonEmptyLines) {
  Parse("-applet base 'Title' 300 200x \"  speed=2 \r\n\r\n\tcolour=red\nlast\"");
  EXPECT_EQ(settings.appletMode, 1);
  EXPECT_STREQ(settings.appletText1, "base");
  EXPECT_STREQ(settings.appletText2, "\"Title\"");
  EXPECT_EQ(settings.appletNumber1, 300);
  EXPECT_EQ(settings.appletNumber2, 200);
  EXPECT_EQ(Parameters(), (std::vector<std::string>{"speed=2 ", "colour=red", "last"}));
}

TEST_F(CommandLine, PropertiesSetTheRunnerSettings) {
  Parse("-props y 25 80 10 \"Courier New\" 2 f 7 N 8 4 junk T t -startindebugger");
  EXPECT_EQ(loggingEnabled, 0);
  EXPECT_EQ(settings.logFile, reinterpret_cast<HANDLE>(7));
  EXPECT_EQ(settings.maxHeapMB, 0);  // not a number counts as 0
  EXPECT_EQ(settings.jre13Mode, 1);
  EXPECT_EQ(settings.startInDebugger, 1);
}

// Numbers without a message of their own keep to 32 bits: the nearest end of the range.
TEST_F(CommandLine, NumbersBeyond32BitsStopAtTheEndsOfTheRange) {
  Parse("-applet base title 99999999999 -4294967297x \"\" -props y 25 80 10 C 2 f 7 N 8 4 18446744073709551616 F F");
  EXPECT_EQ(settings.appletNumber1, 2147483647);
  EXPECT_EQ(settings.appletNumber2, -2147483647 - 1);
  EXPECT_EQ(settings.maxHeapMB, 2147483647);
}

TEST_F(CommandLine, RedirectionsOpenTheirFilesWhileParsing) {
  fs::path directory = fs::temp_directory_path() / ("tolvane-cmdline-" + std::to_string(getpid()));
  fs::create_directories(directory);
  std::ofstream(directory / "in.txt") << "line\n";
  Parse("-ii " + (directory / "in.txt").string() + " -o " + (directory / "out.txt").string() + " -pp");
  EXPECT_EQ(settings.inputRedirected, 1);
  EXPECT_EQ(settings.echoInput, 1);
  ASSERT_NE(inputFile.stream, nullptr);
  EXPECT_EQ(fgetc(inputFile.stream), 'l');
  EXPECT_NE(outputFile.stream, nullptr);
  EXPECT_TRUE(fs::exists(directory / "out.txt"));
  // With a print job as well, output is gathered for printing.
  EXPECT_EQ(settings.outputRedirected, 1);
  EXPECT_EQ(printJob, 1);
  EXPECT_EQ(settings.outputToConsole, 1);
  EXPECT_EQ(printText.capacity, 10000);
  EXPECT_EQ(printText.length, 0);
  fs::remove_all(directory);
}

TEST_F(CommandLine, MalformedOptionsEndTheProcessWithTheirMessage) {
  EXPECT_EXIT(Parse("-java /x -Cp ."), ::testing::ExitedWithCode(0), "Unknown command line option \"Cp\"");
  EXPECT_EXIT(Parse("-java /x -pipe 1 2 3 4"), ::testing::ExitedWithCode(0), "Unknown command line option \"pipe\"");
  EXPECT_EXIT(Parse("-args a b"), ::testing::ExitedWithCode(0), "Option line is\n\n   \"-args a b\"");
  EXPECT_EXIT(Parse("java"), ::testing::ExitedWithCode(0), "Malformed command line option");
}

}  // namespace
