// Random edit sequences on the line database, read from the fuzzer's input, with the self-check
// on after every edit and every step compared with the reference model of the unit tests.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "edtext.h"
#include "fatal_report_finding.h"
#include "line_model.h"
#include "model_check.h"

namespace {

using edtext_model::Model;

// Turns the fuzzer's bytes into choices. Reading past the end yields 0 instead of failing, so a
// step cut short by the end of the input still completes, and callers test Empty() only to stop
// looping.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  int32_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Joins two bytes so that offsets above 255 can be reached; bound must be positive, hence the
  // length + 1 in the callers, which also makes the end of the text a valid choice.
  int32_t Below(int32_t bound) { return ((Byte() << 8) | Byte()) % bound; }
  // May return fewer bytes than asked when the input runs out, and the bytes may include NUL, so
  // callers must pass on the size.
  std::string Bytes(int32_t length) {
    std::string bytes;
    while (length-- > 0 && !Empty()) bytes += static_cast<char>(Byte());
    return bytes;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

int32_t allocationsAllowed;
// Returns 1 while the budget lasts, then 0 for every later call: a budget of 2 lets two requests
// through and refuses the third.
int32_t FailAfterAllowed(size_t) { return allocationsAllowed-- > 0 ? 1 : 0; }

[[noreturn]] void Finding(const std::string& problem) {
  fprintf(stderr, "line database differs from the model: %s\n", problem.c_str());
  abort();
}

// Sets the selection by offset in both the database and the model, bypassing SetCaret, so
// positionsValid is cleared to keep positions of the old selection from being used.
void Place(LineDatabase* lines, Model& model, int32_t anchor, int32_t caret) {
  lines->anchor = model.anchor = anchor;
  lines->caret = model.caret = caret;
  lines->positionsValid = 0;
}

// Program output in a batch: whole lines of made-up lengths.
std::string Batch(Input& input) {
  std::string bytes;
  for (int32_t count = input.Byte() % 24; count > 0; --count) bytes += std::string(input.Byte() % 90, 'q') + "\n";
  return bytes;
}

void Insert(Input& input, LineDatabase* lines, Model& model, int32_t at, const std::string& bytes, bool failing) {
  // Anchor and caret coincide, so the insertion replaces no selected text.
  Place(lines, model, at, at);
  const edtext_model::EditObservation before = edtext_model::ObserveBeforeEdit(lines);
  if (failing) {
    allocationsAllowed = input.Byte() % 4;
    SetLineDatabaseAllocationHook(FailAfterAllowed);
  }
  const EditResult result = InsertText(lines, bytes.data(), static_cast<int32_t>(bytes.size()));
  // Unhooked before the model and the checks run, so the small budget covers InsertText alone.
  SetLineDatabaseAllocationHook(nullptr);
  if (failing && result == OutOfMemory) return;  // the comparison shows that nothing changed
  model.Insert(bytes);
  const std::string problem = edtext_model::EditResultProblem(result, before, lines);
  if (!problem.empty()) Finding(problem);
}

// The offsets may come in either order or be equal, which tests backward and empty selections too.
void Remove(LineDatabase* lines, Model& model, int32_t from, int32_t to) {
  Place(lines, model, from, to);
  const edtext_model::EditObservation before = edtext_model::ObserveBeforeEdit(lines);
  const EditResult result = DeleteSelection(lines);
  model.Delete();
  const std::string problem = edtext_model::EditResultProblem(result, before, lines);
  if (!problem.empty()) Finding(problem);
}

void Step(Input& input, LineDatabase* lines, Model& model) {
  const int32_t length = lines->textLength;
  // Runs from -1 to lineCount + 1 to include lines outside the text: with 2 lines, byte % 5 - 1
  // gives -1 to 3.
  const int32_t line = input.Byte() % (lines->lineCount + 3) - 1;
  const int32_t columnByte = input.Byte();
  // Gives -1 to 38, or INT32_MAX for byte 255, to try columns before the line, far past its end
  // and near integer overflow.
  const int32_t column = columnByte == 255 ? INT32_MAX : columnByte % 40 - 1;
  int32_t got = 0;
  int32_t want = 0;
  switch (input.Byte() % 12) {
    case 0: case 1: Insert(input, lines, model, GetTextEnd(lines), input.Bytes(input.Byte() % 64), false); break;
    case 2: Insert(input, lines, model, input.Below(length + 1), input.Bytes(input.Byte() % 64), false); break;
    case 3: Insert(input, lines, model, GetTextEnd(lines), Batch(input), false); break;
    case 4: Insert(input, lines, model, input.Below(length + 1), input.Bytes(input.Byte() % 64), true); break;
    case 5: Remove(lines, model, input.Below(length + 1), GetTextEnd(lines)); break;
    case 6: Remove(lines, model, input.Below(length + 1), input.Below(length + 1)); break;
    case 7: got = SetCaret(lines, line, column), want = model.SetCaret(line, column); break;
    case 8: got = ExtendSelection(lines, line, column), want = model.Extend(line, column); break;
    case 9: got = SelectWord(lines), want = model.SelectWord(); break;
    case 10: got = SelectLine(lines), want = model.SelectLine(); break;
    case 11: got = SelectAll(lines), want = model.SelectAll(); break;
  }
  // Edits leave both values 0 and pass here; their results were checked in Insert or Remove.
  if (got != want) Finding("selection result " + std::to_string(got) + ", model " + std::to_string(want));
  const std::string problem = edtext_model::DifferenceFromModel(lines, model);
  if (!problem.empty()) Finding(problem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  // Gives -2 to 16, so zero and negative widths are tried as well; the model must get the same raw
  // value.
  const int32_t tabWidth = input.Byte() % 19 - 2;
  InitLineDatabaseModule(tabWidth, 1);
  LineDatabase* lines = CreateLineDatabase();
  if (!lines) return 0;
  Model model;
  model.tabWidth = tabWidth;
  while (!input.Empty()) {
    Step(input, lines, model);
    // Bounds the cost of the comparison after each step: at 6001 bytes the first 3000 go. The next
    // Step compares the outcome with the model.
    if (lines->textLength > 6000) Remove(lines, model, 0, lines->textLength / 2);
  }
  DestroyLineDatabase(lines);
  return 0;
}
