// The typed-input rules, free of any window system: the type-ahead ring, the line editor with its
// echo and erase rules, the take of a finished line, and what an echo, an output or an erasure
// does to the line database and its marks. The window side (tlcon_input.cpp) gives the editor
// its way out to the screen.
#include <atomic>
#include <cstring>

#include "tlcon.h"

namespace {

constexpr char kEnter = 13;
constexpr char kEndOfInput = 26;
constexpr char kBackspace = 8;
constexpr char kEraseLine = 21;

// `lineFinished` is the one field the line request and the editor hand over through: its set
// releases the finished line, its clear releases the freed one.
std::atomic_ref<int32_t> FinishedFlag(ConsoleState* state) { return std::atomic_ref<int32_t>(state->lineFinished); }

int32_t NextRingIndex(int32_t index) { return (index + 1) % kTypeAheadSize; }

bool RingIsEmpty(const ConsoleState* state) { return state->typeAheadRead == state->typeAheadWrite; }

char TakeFromRing(ConsoleState* state) {
  const char character = state->typeAhead[state->typeAheadRead];
  state->typeAheadRead = NextRingIndex(state->typeAheadRead);
  return character;
}

int32_t TextEnd(const ConsoleState* state) { return GetTextEnd(state->lines); }

// Echoes the line's character at `index`, remembering what its echo added to the text.
void EchoLineCharacter(ConsoleState* state, const LineEditorOutput& output, int32_t index, int32_t kind) {
  const char echo[2] = {state->inputLine[index], '\0'};
  const int32_t before = TextEnd(state);
  output.echo(state, echo, kind);
  state->echoWidths[index] = TextEnd(state) - before;
  ++state->echoTail;
}

// An echo that is no character of the line (a line break, the end-of-input mark): nothing of
// the line's echo stands at the end of the text after it.
void EchoOther(ConsoleState* state, const LineEditorOutput& output, const char* text, int32_t kind) {
  output.echo(state, text, kind);
  state->echoTail = 0;
}

void EchoWholeLine(ConsoleState* state, const LineEditorOutput& output) {
  for (int32_t index = 0; index < state->inputLength; ++index) EchoLineCharacter(state, output, index, kAppendEcho);
}

bool TextEndsOffLine(const ConsoleState* state, int32_t position) {
  return position > 0 && state->lines->text[position - 1] != '\n';
}

// Removes the echo of the current line: from where it began when no output came after that,
// else from the end of the output, then a line break so that the next echo has a line of its
// own.
void EraseInputEcho(ConsoleState* state, const LineEditorOutput& output) {
  if (state->outputMark < state->echoMark) {
    output.erase(state, state->echoMark);
  } else {
    output.erase(state, state->outputMark);
    if (TextEndsOffLine(state, state->outputMark)) output.echo(state, "\n", kAppendEcho);
  }
  state->echoTail = 0;
}

void FinishLine(ConsoleState* state, const LineEditorOutput& output) {
  FinishedFlag(state).store(1, std::memory_order_release);
  state->waitingForLine = 0;
  output.lineFinished();
}

void EraseLastCharacter(ConsoleState* state, const LineEditorOutput& output) {
  if (state->inputLength == 0) {
    output.beep();
    return;
  }
  const int32_t index = --state->inputLength;
  const int32_t width = state->echoWidths[index];
  const bool echoAtEnd = state->echoTail > 0;
  if (echoAtEnd) --state->echoTail;
  if (state->inputLine[index] == '\t') {
    // The tabs after it may widen: the whole line is echoed afresh.
    EraseInputEcho(state, output);
    EchoWholeLine(state, output);
  } else if (width == 0) {
    // Nothing of it is on the screen.
  } else if (echoAtEnd) {
    output.erase(state, TextEnd(state) - width);
  } else {
    // Output came after its echo, which stays; the rest of the line is echoed again after it.
    if (TextEndsOffLine(state, TextEnd(state))) EchoOther(state, output, "\n", kAppendEcho);
    EchoWholeLine(state, output);
  }
}

void EraseWholeLine(ConsoleState* state, const LineEditorOutput& output) {
  if (state->inputLength == 0) {
    output.beep();
    return;
  }
  state->inputLength = 0;
  EraseInputEcho(state, output);
}

void AddToLine(ConsoleState* state, const LineEditorOutput& output, char character) {
  if (state->inputLength >= kLongestTypedLine) {
    output.beep();
    return;
  }
  const int32_t index = state->inputLength++;
  state->inputLine[index] = character;
  EchoLineCharacter(state, output, index, index == 0 ? kAppendMarkedEcho : kAppendEcho);
}

void FinishEmptyLineAtEndOfInput(ConsoleState* state, const LineEditorOutput& output) {
  if (!state->endOfInputEchoed) {
    state->endOfInputEchoed = 1;
    EchoOther(state, output, "^Z\n", kAppendMarkedEcho);
  }
  FinishLine(state, output);
}

}  // namespace

int32_t PutTypeAheadChar(ConsoleState* state, int32_t character) {
  const char byte = static_cast<char>(character & 0xff);
  if (state->endOfInputTyped || state->status == StatusFinished || byte == '\0' ||
      NextRingIndex(state->typeAheadWrite) == state->typeAheadRead)
    return 0;
  state->typeAhead[state->typeAheadWrite] = byte;
  state->typeAheadWrite = NextRingIndex(state->typeAheadWrite);
  if (byte == kEndOfInput) state->endOfInputTyped = 1;
  return 1;
}

void EditTypedLine(ConsoleState* state, const LineEditorOutput& output) {
  if (LineIsFinished(state)) return;
  if (state->inputLength == 0 && state->endOfInputSeen) {
    FinishEmptyLineAtEndOfInput(state, output);
    return;
  }
  bool finished = false;
  while (!finished && !RingIsEmpty(state)) {
    const char character = TakeFromRing(state);
    switch (character) {
      case kEnter:
        finished = true;
        break;
      case kEndOfInput:
        state->endOfInputSeen = 1;
        if (state->inputLength == 0) {
          FinishEmptyLineAtEndOfInput(state, output);
          return;
        }
        // The typed part is a line of its own; the next request meets the end of input.
        finished = true;
        break;
      case kBackspace:
        EraseLastCharacter(state, output);
        break;
      case kEraseLine:
        EraseWholeLine(state, output);
        break;
      default:
        AddToLine(state, output, character);
        break;
    }
  }
  if (!finished) return;
  EchoOther(state, output, "\n", kAppendMarkedEcho);
  state->inputLine[state->inputLength++] = '\n';
  FinishLine(state, output);
}

int32_t LineIsFinished(ConsoleState* state) { return FinishedFlag(state).load(std::memory_order_acquire); }

void TakeFinishedLine(ConsoleState* state, char* buffer) {
  const int32_t length = state->inputLength;
  memcpy(buffer, state->inputLine, static_cast<size_t>(length));
  buffer[length] = '\0';
  state->inputLength = 0;
  FinishedFlag(state).store(0, std::memory_order_release);
}

EditResult AppendToLines(ConsoleState* state, const char* text, int32_t kind) {
  LineDatabase* lines = state->lines;
  const int32_t savedAnchor = lines->anchor;
  const int32_t savedCaret = lines->caret;
  lines->anchor = lines->caret = GetTextEnd(lines);
  lines->positionsValid = 0;
  if (kind == kAppendMarkedEcho) state->echoMark = lines->anchor;
  EditResult result = InsertText(lines, text, static_cast<int32_t>(strlen(text)));
  if (kind == kAppendProgramOutput) {
    state->outputMark = lines->caret;
    // The line's echo no longer ends the text.
    state->echoTail = 0;
  }
  lines->anchor = savedAnchor;
  lines->caret = savedCaret;
  lines->positionsValid = 0;
  return result;
}

EditResult EraseLinesFrom(ConsoleState* state, int32_t position) {
  LineDatabase* lines = state->lines;
  const int32_t end = GetTextEnd(lines);
  const int32_t savedAnchor = lines->anchor;
  const int32_t savedCaret = lines->caret;
  lines->anchor = position < 0 ? 0 : position > end ? end : position;
  lines->caret = end;
  lines->positionsValid = 0;
  EditResult result = DeleteSelection(lines);
  const int32_t newEnd = GetTextEnd(lines);
  lines->anchor = savedAnchor < lines->textLength ? savedAnchor : lines->textLength;
  lines->caret = savedCaret < lines->textLength ? savedCaret : lines->textLength;
  lines->positionsValid = 0;
  if (state->echoMark > newEnd) state->echoMark = newEnd;
  if (state->outputMark > newEnd) state->outputMark = newEnd;
  return result;
}
