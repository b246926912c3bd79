// The line editor's rules on a line database of its own, without a window: what each key does
// to the input line and to the echo in the text, the type-ahead's limits, end of input, and the
// take of a finished line while the editor keeps running on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "tlcon.h"

namespace {

constexpr char kEnter[] = "\r";
constexpr char kBackspace[] = "\b";
constexpr char kEraseLine[] = "\x15";
constexpr char kEndOfInput[] = "\x1a";

int beeps;
int wakes;

void EchoIntoLines(ConsoleState* state, const char* text, int32_t kind) { AppendToLines(state, text, kind); }
void EraseInLines(ConsoleState* state, int32_t position) { EraseLinesFrom(state, position); }
void CountBeep() { ++beeps; }
void CountWake() { ++wakes; }
constexpr LineEditorOutput kLinesOnly{EchoIntoLines, EraseInLines, CountBeep, CountWake};

// The console's input side as the window drives it: keys through the type-ahead, a line request
// that takes the type-ahead first and wants a line when none is finished, output at the end.
class LineEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every edit checks the database, so that an erasure outside the text ends the test.
    InitLineDatabaseModule(8, 1);
    state_ = std::make_unique<ConsoleState>();
    state_->lines = CreateLineDatabase();
    state_->status = StatusRunning;
    beeps = wakes = 0;
  }
  void TearDown() override { DestroyLineDatabase(state_->lines); }

  ConsoleState* state() { return state_.get(); }
  void Keys(const std::string& keys) {
    for (char key : keys) {
      if (!PutTypeAheadChar(state(), static_cast<unsigned char>(key)))
        ++beeps;
      else if (state()->waitingForLine && state()->status != StatusPaused)
        EditTypedLine(state(), kLinesOnly);
    }
  }
  void Request() {
    EditTypedLine(state(), kLinesOnly);
    if (!LineIsFinished(state())) state()->waitingForLine = 1;
  }
  // The finished line, taken; "(none)" while no line is finished.
  std::string Take() {
    if (!LineIsFinished(state())) return "(none)";
    char buffer[kInputLineSize];
    TakeFinishedLine(state(), buffer);
    return buffer;
  }
  void Output(const std::string& text) { AppendToLines(state(), text.c_str(), kAppendProgramOutput); }
  std::string Text() {
    const LineDatabase* lines = state()->lines;
    return std::string(lines->text, static_cast<size_t>(GetTextEnd(lines)));
  }
  std::string Line() { return std::string(state()->inputLine, static_cast<size_t>(state()->inputLength)); }

 private:
  std::unique_ptr<ConsoleState> state_;
};

TEST_F(LineEditor, KeysOfOneLine) {
  struct Case {
    const char* name;
    std::string output;  // before the request
    std::string keys;    // while the request waits
    std::string line;    // what the request receives
    std::string text;    // the console text afterwards
  } cases[] = {
      {"abc Enter", "", "abc\r", "abc\n", "abc\n"},
      {"Enter alone", "", "\r", "\n", "\n"},
      {"a Backspace b", "", "a\bb\r", "b\n", "b\n"},
      {"tab into the line", "", "a\tb\r", "a\tb\n", "a       b\n"},
      {"Escape and Ctrl+B go into the line, unseen", "", "a\x1b\x02z\r", "a\x1b\x02z\n", "az\n"},
      {"a line feed (Ctrl+Enter) goes into the line", "", "a\nb\r", "a\nb\n", "a\nb\n"},
      {"Backspace over an unseen Escape erases nothing", "> ", "ab\x1b\b\b\r", "a\n", "> a\n"},
      {"prompt, two characters, Ctrl+U", "Name: ", "ab\x15\x63\r", "c\n", "Name: \nc\n"},
      {"Ctrl+U after a line feed prompt", "Name:\n", "ab\x15\x63\r", "c\n", "Name:\nc\n"},
      {"tab then Backspace after a prompt", "P:", "\t\b\r", "\n", "P:\n\n"},
      {"tab, a, Backspace twice after a prompt", "P:", "b\ta\b\b\r", "b\n", "P:\nb\n"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Output(c.output);
    Request();
    Keys(c.keys);
    EXPECT_EQ(Take(), c.line) << c.name;
    EXPECT_EQ(Text(), c.text) << c.name;
    EXPECT_EQ(beeps, 0) << c.name;
  }
}

TEST_F(LineEditor, TypeAheadWaitsUnseenUntilTheRequest) {
  Output("Your name? ");
  Keys("ab\rcd");
  EXPECT_EQ(Text(), "Your name? ");
  Request();
  EXPECT_EQ(Take(), "ab\n");  // finished at once: the request does not wait
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(Text(), "Your name? ab\n");  // the next line's start is echoed with the next request only
  EXPECT_EQ(state()->waitingForLine, 0);
  Request();
  EXPECT_EQ(state()->waitingForLine, 1);
  Keys("\r");
  EXPECT_EQ(Take(), "cd\n");
}

TEST_F(LineEditor, EndOfInputOnAnEmptyLineIsFinalAndEchoedOnce) {
  Request();
  Keys(kEndOfInput);
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(Text(), "^Z\n");
  for (int i = 0; i < 3; ++i) {
    Request();
    EXPECT_EQ(Take(), "") << i;  // at once
  }
  EXPECT_EQ(Text(), "^Z\n");
  Keys("x");
  EXPECT_EQ(beeps, 1);
}

TEST_F(LineEditor, EndOfInputAfterCharactersEndsTheirLineFirst) {
  Request();
  Keys("ab");
  Keys(kEndOfInput);
  EXPECT_EQ(Take(), "ab\n");
  EXPECT_EQ(Text(), "ab\n");
  Request();
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(Text(), "ab\n^Z\n");
  Keys("c");
  EXPECT_EQ(beeps, 1);
}

TEST_F(LineEditor, TheRingHoldsAThousandAndTwentyThreeCharacters) {
  const std::string burst(1500, 'x');
  Keys(burst);
  EXPECT_EQ(beeps, 1500 - 1023);
  Request();
  // The line editor takes 1021 of them into the line and refuses the last two.
  EXPECT_EQ(beeps, 1500 - 1023 + 2);
  Keys(kEnter);
  EXPECT_EQ(Take(), std::string(1021, 'x') + "\n");
}

TEST_F(LineEditor, TheLongestLineIsATenTwentyTwoByteLine) {
  Request();
  Keys(std::string(1021, 'y'));
  EXPECT_EQ(beeps, 0);
  Keys("z");
  EXPECT_EQ(beeps, 1);
  Keys(kEnter);
  const std::string line = Take();
  EXPECT_EQ(line.size(), 1022u);
  EXPECT_EQ(line, std::string(1021, 'y') + "\n");
}

TEST_F(LineEditor, RefusalsBeepAndChangeNothing) {
  Request();
  Keys(kBackspace);
  Keys(kEraseLine);
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(Text(), "");
  // Code 0 would end the line where the request copies it: it never enters the type-ahead.
  EXPECT_EQ(PutTypeAheadChar(state(), 0), 0);
  EXPECT_EQ(PutTypeAheadChar(state(), 256), 0);
  state()->status = StatusFinished;
  EXPECT_EQ(PutTypeAheadChar(state(), 'a'), 0);
  EXPECT_EQ(state()->typeAheadWrite, state()->typeAheadRead);
}

TEST_F(LineEditor, TwoLinesAndCtrlUOnTheSecond) {
  Request();
  Keys("one\r");
  EXPECT_EQ(Take(), "one\n");
  Request();
  Keys("tw");
  Keys(kEraseLine);
  EXPECT_EQ(Text(), "one\n");
  Keys("two\r");
  EXPECT_EQ(Take(), "two\n");
  EXPECT_EQ(Text(), "one\ntwo\n");
}

// Output that arrives in the middle of a typed line: the echo already shown stays before it.
TEST_F(LineEditor, OutputInTheMiddleOfALine) {
  Request();
  Keys("ab");
  Output("xyz\n");
  Keys("c");
  EXPECT_EQ(Text(), "abxyz\nc");
  EXPECT_EQ(Line(), "abc");
  Keys(kBackspace);
  EXPECT_EQ(Text(), "abxyz\n");
  Keys(kBackspace);
  EXPECT_EQ(Text(), "abxyz\na");  // the b before the output cannot be reached: a is shown again
  EXPECT_EQ(Line(), "a");
  Keys("d\r");
  EXPECT_EQ(Take(), "ad\n");
  EXPECT_EQ(Text(), "abxyz\nad\n");
}

TEST_F(LineEditor, OutputWithoutALineFeedInTheMiddleOfALine) {
  Output("P");
  Request();
  Keys("ab");
  Output("x");
  Keys(kBackspace);
  EXPECT_EQ(Text(), "Pabx\na");
  Keys(kEraseLine);
  EXPECT_EQ(Text(), "Pabx\n");  // from the end of the output, and a line of its own after it
  Keys("q\r");
  EXPECT_EQ(Take(), "q\n");
  EXPECT_EQ(Text(), "Pabx\nq\n");
}

TEST_F(LineEditor, TabThenBackspaceOnALineAfterAnEarlierInputLine) {
  Request();
  Keys("one\r");
  Take();
  Request();
  Keys("\t");
  EXPECT_EQ(Text(), "one\n        ");
  Keys(kBackspace);
  EXPECT_EQ(Text(), "one\n");
  Keys("ab\tc\b\b");
  EXPECT_EQ(Text(), "one\nab");
  Keys("\r");
  EXPECT_EQ(Take(), "ab\n");
}

// Backspace once erased the last character of the text even for a character that had left no
// echo: after "y" Enter, three Escapes and two Backspaces took the earlier line's "y" and its
// line break, and Ctrl+U then erased from beyond the text, which ended the run.
TEST_F(LineEditor, EchoesThatShowNothingAreNeverErasedForOthers) {
  Output("Answer: ");
  Request();
  Keys("y\r");
  EXPECT_EQ(Take(), "y\n");
  Request();
  Keys("\x1b\x1b\x1b\b\b");
  EXPECT_EQ(Text(), "Answer: y\n");
  EXPECT_EQ(Line(), "\x1b");
  Keys(kEraseLine);
  EXPECT_EQ(Text(), "Answer: y\n");
  Keys("n\r");
  EXPECT_EQ(Take(), "n\n");
  EXPECT_EQ(Text(), "Answer: y\nn\n");
  EXPECT_EQ(beeps, 0);
}

TEST_F(LineEditor, ErasuresStayInsideTheText) {
  Output("abc");
  EXPECT_EQ(EraseLinesFrom(state(), 50) & OutOfMemory, 0u);
  EXPECT_EQ(Text(), "abc");
  EraseLinesFrom(state(), -4);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(state()->outputMark, 0);  // marks beyond the new end move to it
}

// The request takes the line while the line editor keeps running on the GUI thread: no
// character is lost or taken twice, whatever the interleaving.
TEST_F(LineEditor, TakingALineNeverRacesTheEditor) {
  constexpr int kLines = 10000;
  InitLineDatabaseModule(8, 0);
  std::atomic<bool> done{false};
  std::thread gui([&] {
    int line = 0;
    size_t next = 0;
    std::string keys;
    for (; !done; std::this_thread::yield()) {
      if (next == keys.size() && line < kLines) {
        keys = std::to_string(line++) + "\r";
        next = 0;
      }
      while (next < keys.size() && PutTypeAheadChar(state(), keys[next])) ++next;
      EditTypedLine(state(), kLinesOnly);
    }
  });
  bool inOrder = true;
  for (int line = 0; line < kLines && inOrder; ++line) {
    while (!LineIsFinished(state())) std::this_thread::yield();
    char buffer[kInputLineSize];
    TakeFinishedLine(state(), buffer);
    inOrder = buffer == std::to_string(line) + "\n";
    EXPECT_TRUE(inOrder) << "line " << line << ": " << buffer;
  }
  done = true;
  gui.join();
}

}  // namespace
