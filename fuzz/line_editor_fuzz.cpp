// Random keys, program output, line requests and takes on the line editor, with the line
// database's self-check on after every edit. Each taken line is compared with a model of the
// typing rules, and the program's output must stay in the text, whole and in order, whatever the
// keys erase: output is made of the capitals A to Y and line feeds, which no key types (the end
// of input's echo "^Z" has the one capital output never holds).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fatal_report_finding.h"
#include "tlcon.h"

namespace {

[[noreturn]] void Finding(const std::string& problem) {
  fprintf(stderr, "line editor: %s\n", problem.c_str());
  abort();
}

bool IsOutputLetter(char c) { return c >= 'A' && c <= 'Y'; }

void EchoIntoLines(ConsoleState* state, const char* text, int32_t kind) {
  for (const char* c = text; *c; ++c)
    if (IsOutputLetter(*c)) Finding("an echo holds a character no key typed");
  AppendToLines(state, text, kind);
}
void EraseInLines(ConsoleState* state, int32_t position) {
  if (position < 0 || position > GetTextEnd(state->lines)) Finding("an erasure starts outside the text");
  EraseLinesFrom(state, position);
}
void Ignore() {}
constexpr LineEditorOutput kLinesOnly{EchoIntoLines, EraseInLines, Ignore, Ignore};

// The keys a user can type: letters, a tab, Escape and Ctrl+B (shown as nothing), code 0, and
// the editing keys.
constexpr char kKeys[] = {'a', 'b', 'x', '\t', 27, 2, 0, 13, 8, 21, 26, ' '};

// The typing rules over what the type-ahead accepted.
struct Model {
  std::string ring;
  std::string line;
  bool endTyped = false;
  bool endSeen = false;

  bool Put(char key) {
    if (endTyped || key == 0 || ring.size() >= static_cast<size_t>(kTypeAheadSize - 1)) return false;
    ring += key;
    if (key == 26) endTyped = true;
    return true;
  }
  // Runs the editor's rules; returns the finished line, or "(none)".
  std::string Edit() {
    if (line.empty() && endSeen) return "";
    while (!ring.empty()) {
      const char key = ring[0];
      ring.erase(0, 1);
      if (key == 13) return Finish();
      if (key == 26) {
        endSeen = true;
        return line.empty() ? "" : Finish();
      }
      if (key == 8) {
        if (!line.empty()) line.pop_back();
      } else if (key == 21) {
        line.clear();
      } else if (line.size() < static_cast<size_t>(kLongestTypedLine)) {
        line += key;
      }
    }
    return "(none)";
  }
  std::string Finish() {
    std::string finished = line + "\n";
    line.clear();
    return finished;
  }
};

std::string Capitals(const LineDatabase* lines) {
  std::string found;
  for (int32_t i = 0; i < GetTextEnd(lines); ++i)
    if (IsOutputLetter(lines->text[i])) found += lines->text[i];
  return found;
}

class Session {
 public:
  Session() {
    InitLineDatabaseModule(8, 1);
    state_ = std::make_unique<ConsoleState>();
    state_->lines = CreateLineDatabase();
    state_->status = StatusRunning;
  }
  ~Session() { DestroyLineDatabase(state_->lines); }

  void Key(char key) {
    const bool accepted = PutTypeAheadChar(state_.get(), static_cast<unsigned char>(key)) != 0;
    if (accepted != model_.Put(key)) Finding("the type-ahead took a key the rules refuse, or refused one");
    if (accepted && state_->waitingForLine) Edit();
  }
  void Output(int32_t length, uint8_t seed) {
    std::string text;
    for (int32_t i = 0; i < length; ++i) text += (seed + i) % 7 == 0 ? '\n' : static_cast<char>('A' + (seed + i) % 25);
    for (char c : text)
      if (c != '\n') output_ += c;
    AppendToLines(state_.get(), text.c_str(), kAppendProgramOutput);
  }
  // A line request: the editor runs, and a line is wanted when none is finished.
  void Request() {
    if (state_->waitingForLine || LineIsFinished(state_.get())) return;
    Edit();
    if (!LineIsFinished(state_.get())) state_->waitingForLine = 1;
  }
  void Take() {
    if (!LineIsFinished(state_.get())) return;
    char buffer[kInputLineSize];
    TakeFinishedLine(state_.get(), buffer);
    if (buffer != expected_) Finding("the line \"" + std::string(buffer) + "\" should be \"" + expected_ + "\"");
    expected_ = "(none)";
  }
  void Check() {
    if (Capitals(state_->lines) != output_) Finding("the program's output was erased or changed");
    const int32_t end = GetTextEnd(state_->lines);
    if (state_->echoMark > end || state_->outputMark > end) Finding("a mark stands beyond the text");
  }

 private:
  void Edit() {
    const bool wasFinished = LineIsFinished(state_.get());
    EditTypedLine(state_.get(), kLinesOnly);
    if (wasFinished) return;
    const std::string modelled = model_.Edit();
    if (LineIsFinished(state_.get()) != (modelled != "(none)")) Finding("the editor finished a line the rules do not");
    expected_ = modelled;
  }

  std::unique_ptr<ConsoleState> state_;
  Model model_;
  std::string output_;
  std::string expected_ = "(none)";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Session session;
  for (size_t at = 0; at < size; ++at) {
    const uint8_t step = data[at];
    switch (step % 8) {
      case 0:
        session.Output(1 + step / 8 % 12, step);
        break;
      case 1:
        session.Request();
        break;
      case 2:
        session.Take();
        break;
      default:
        // Most steps are keys, some in long runs that reach the ring's and the line's limits.
        for (int32_t repeat = step / 8 < 28 ? 1 : 300; repeat > 0; --repeat)
          session.Key(kKeys[step / 8 % sizeof kKeys]);
        break;
    }
    session.Check();
  }
  return 0;
}
