// edtext: the line database. One text buffer of lines that each end with a line feed, a table
// of line starts, the selection with a cache of its line/column positions, and the longest line
// kept up to date edit by edit.
#include "edtext.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tolvane.h"

// ---- Sizes and limits.
static const int32_t kInitialTextCapacity = 4000;
static const int32_t kInitialLineCapacity = 1000;
static const int32_t kTextMargin = 300;   // always free after the text; room for our line feed
static const int32_t kTextStep = 4000;    // grown beyond the margin in one step
static const int32_t kLineMargin = 25;
static const int32_t kLineStep = 1000;
static const int32_t kWorkExtra = 200;    // the work buffer holds the input plus this
static const int32_t kWorkMinimum = 2048;
static const int32_t kWorkReserve = 16;   // the work buffer grows when less than this is left
static const int32_t kDefaultTabWidth = 8;
static const int32_t kSearchRoundLimit = 40;
static const int32_t kExcerptLineLimit = 20;
static const int32_t kExcerptByteLimit = 1000;
static const char kSourceFile[] = "src\\edtext";

// ---- Module settings.
static int32_t tabWidth;
static int32_t verifyAfterEdit;
static LineDatabaseAllocationHook allocationHook;

void InitLineDatabaseModule(int32_t newTabWidth, int32_t newVerifyAfterEdit) {
  tabWidth = newTabWidth;
  verifyAfterEdit = newVerifyAfterEdit ? 1 : 0;
}

void SetLineDatabaseAllocationHook(LineDatabaseAllocationHook hook) { allocationHook = hook; }

// ---- Memory. Every block of the module is at most INT32_MAX bytes, so that offsets and
// lengths stay 32-bit numbers.
static void* ResizeBlock(void* block, int64_t bytes) {
  if (bytes <= 0 || bytes > INT32_MAX) return nullptr;
  if (allocationHook && !allocationHook(static_cast<size_t>(bytes))) return nullptr;
  return realloc(block, static_cast<size_t>(bytes));
}

static void* AllocateBlock(int64_t bytes) { return ResizeBlock(nullptr, bytes); }

// ---- Byte classes of code page 1252.
// The bytes above 0x7F that stand for a character: not 0x81, 0x8D, 0x8F, 0x90, 0x9D (unused)
// nor 0xA0 (the no-break space).
static constexpr int32_t IsCharacterAbove7F(int32_t byte) {
  return byte == 0x80 || (byte >= 0x82 && byte <= 0x8C) || byte == 0x8E || (byte >= 0x91 && byte <= 0x9C) ||
         (byte >= 0x9E && byte != 0xA0);
}

static int32_t IsWordByte(unsigned char byte) {
  if (byte >= 0x80) return IsCharacterAbove7F(byte);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
         byte == '_';
}

// What each byte becomes in the console text: itself or its ASCII form (0 to 255), nothing,
// a line end or a tab.
static const int16_t kDropped = -1;
static const int16_t kLineEnd = -2;
static const int16_t kTab = -3;

struct ByteKinds {
  int16_t kind[256];
};

static constexpr ByteKinds MakeByteKinds() {
  ByteKinds kinds = {};
  for (int32_t byte = 0; byte < 256; ++byte) {
    const bool shown = (byte >= 0x20 && byte <= 0x7E) || (byte >= 0x80 && IsCharacterAbove7F(byte));
    kinds.kind[byte] = shown ? static_cast<int16_t>(byte) : kDropped;
  }
  kinds.kind[0x0D] = kinds.kind[0x0A] = kinds.kind[0x0B] = kLineEnd;  // CR, LF, VT
  kinds.kind[0x09] = kTab;
  kinds.kind[0x96] = '-';
  kinds.kind[0x91] = kinds.kind[0x92] = '\'';
  kinds.kind[0x93] = kinds.kind[0x94] = '"';
  return kinds;
}

static constexpr ByteKinds kByteKinds = MakeByteKinds();

// ---- Normalisation.
struct NormalisedText {
  char* bytes;  // the work buffer; the caller frees it
  int64_t capacity;
  int64_t length;
  int32_t lineFeeds;
};

// Makes room for `more` output bytes while keeping the reserve; on failure the work buffer is
// released.
static int32_t EnsureWorkRoom(NormalisedText* out, int64_t more) {
  if (out->length + more <= out->capacity - kWorkReserve) return 1;
  int64_t capacity = out->capacity * 11 / 10;
  if (capacity < out->length + more + kWorkReserve) capacity = out->length + more + kWorkReserve;
  char* grown = static_cast<char*>(ResizeBlock(out->bytes, capacity));
  if (!grown) {
    free(out->bytes);
    out->bytes = nullptr;
    return 0;
  }
  out->bytes = grown;
  out->capacity = capacity;
  return 1;
}

// Turns the caller's bytes into console text: every line end becomes one line feed, tabs become
// spaces up to the next stop counted from `column`, a few typographic characters become their
// ASCII forms and bytes that show nothing are dropped. Returns 0 when memory runs out (nothing
// is kept then).
static int32_t NormaliseText(const char* input, int32_t count, int32_t column, NormalisedText* out) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(input);
  const int32_t width = tabWidth >= 1 ? tabWidth : kDefaultTabWidth;
  int64_t capacity = static_cast<int64_t>(count) + kWorkExtra;
  out->capacity = capacity < kWorkMinimum ? kWorkMinimum : capacity;
  out->length = 0;
  out->lineFeeds = 0;
  out->bytes = static_cast<char*>(AllocateBlock(out->capacity));
  if (!out->bytes) return 0;

  int64_t atColumn = column;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t kind = kByteKinds.kind[bytes[i]];
    if (kind == kDropped) continue;
    const int64_t spaces = kind == kTab ? width - atColumn % width : 1;
    if (!EnsureWorkRoom(out, spaces)) return 0;
    if (kind == kTab) {
      memset(out->bytes + out->length, ' ', static_cast<size_t>(spaces));
      out->length += spaces;
      atColumn += spaces;
    } else if (kind == kLineEnd) {
      out->bytes[out->length++] = '\n';
      ++out->lineFeeds;
      atColumn = 0;
      if (bytes[i] == '\r' && i + 1 < count && bytes[i + 1] == '\n') ++i;
    } else {
      out->bytes[out->length++] = static_cast<char>(kind);
      ++atColumn;
    }
  }
  return 1;
}

// ---- Room in the buffers.
static int32_t EnsureTextRoom(LineDatabase* lines, int64_t added) {
  const int64_t needed = lines->textLength + added + kTextMargin;
  if (needed <= lines->textCapacity) return 1;
  const int64_t capacity = needed + kTextStep;
  char* grown = static_cast<char*>(ResizeBlock(lines->text, capacity));
  if (!grown) return 0;
  lines->text = grown;
  lines->textCapacity = static_cast<int32_t>(capacity);
  return 1;
}

static int32_t EnsureLineRoom(LineDatabase* lines, int64_t added) {
  const int64_t needed = lines->lineCount + added + kLineMargin;
  if (needed <= lines->lineCapacity) return 1;
  const int64_t capacity = needed + kLineStep;
  int32_t* grown = static_cast<int32_t*>(ResizeBlock(lines->lineStarts, capacity * sizeof(int32_t)));
  if (!grown) return 0;
  lines->lineStarts = grown;
  lines->lineCapacity = static_cast<int32_t>(capacity);
  return 1;
}

// ---- Lines.
// Length of line `line` without its line feed; 0 for the place after the last line.
static int32_t LineLength(const LineDatabase* lines, int32_t line) {
  if (line >= lines->lineCount) return 0;
  return lines->lineStarts[line + 1] - lines->lineStarts[line] - 1;
}

// Where a search for an offset stood when it gave up, with the table entries it pointed at;
// entries outside the table show as -99.
[[noreturn]] static void ReportEndlessSearch(const LineDatabase* lines, int32_t sourceLine, int32_t offset,
                                             int32_t lo, int32_t hi, int32_t mid) {
  auto entry = [lines](int32_t index) {
    return index >= 0 && index <= lines->lineCount ? lines->lineStarts[index] : NoPosition;
  };
  ReportFatalError(IDS_VOREL_HAS_GONE_INTO_AN_INFINITE_LOOP, kSourceFile, sourceLine, 0, lines->lineCount, lo, hi, mid,
                   offset, entry(lo), entry(hi), entry(mid));
}

// Line and column of an offset by binary search over the line starts. The search reads only
// entries 0 to lineCount; one that has not ended after 40 rounds means a corrupt table or an
// offset outside the text, and ends the process.
static void PositionToLineColumn(const LineDatabase* lines, int32_t offset, int32_t* line, int32_t* column) {
  const int32_t* starts = lines->lineStarts;
  const int32_t count = lines->lineCount;
  if (offset == starts[count]) {
    *line = count;
    *column = 0;
    return;
  }
  int32_t lo = 0;
  int32_t hi = count;
  int32_t mid = (lo + hi) / 2;
  for (int32_t rounds = 1;; ++rounds) {
    const int32_t inTable = mid >= 0 && mid < count;
    if (inTable && starts[mid] <= offset && offset < starts[mid + 1]) {
      *line = mid;
      *column = offset - starts[mid];
      return;
    }
    // A middle outside the table counts as an entry beyond the end on that side.
    if (inTable ? offset < starts[mid] : mid < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
    mid = (lo + hi) / 2;
    if (rounds > kSearchRoundLimit) ReportEndlessSearch(lines, __LINE__, offset, lo, hi, mid);
  }
}

// Offset of a line and column, clamped to the line (its own line feed at most) and the text.
static int32_t LineColumnToPosition(const LineDatabase* lines, int32_t line, int32_t column) {
  if (line < 0) line = 0;
  if (column < 0) column = 0;
  if (line >= lines->lineCount) return lines->textLength;
  const int64_t offset = static_cast<int64_t>(lines->lineStarts[line]) + column;
  const int32_t next = lines->lineStarts[line + 1];
  return offset >= next ? next - 1 : static_cast<int32_t>(offset);
}

// ---- Longest line.
// Offers a line of changed or new length to the longest-line bookkeeping.
static EditResult OfferLine(LineDatabase* lines, int32_t line) {
  const int32_t length = LineLength(lines, line);
  if (length > lines->longestLength) {
    lines->runnerUpLength = lines->longestLength;
    lines->longestLength = length;
    lines->longestLine = line;
    return WidthChanged;
  }
  if (length > lines->runnerUpLength) lines->runnerUpLength = length;
  return 0;
}

struct LongestLines {
  int32_t line;
  int32_t length;
  int32_t runnerUp;
};

// The first line of maximal length, its length and the exact second place (equal to the
// longest length when two lines tie).
static LongestLines ScanLongestLines(const LineDatabase* lines) {
  LongestLines found = {0, 0, 0};
  for (int32_t line = 0; line < lines->lineCount; ++line) {
    const int32_t length = LineLength(lines, line);
    if (length > found.length) {
      found.runnerUp = found.length;
      found.length = length;
      found.line = line;
    } else if (length > found.runnerUp) {
      found.runnerUp = length;
    }
  }
  return found;
}

static EditResult RecomputeLongestLines(LineDatabase* lines) {
  const LongestLines found = ScanLongestLines(lines);
  const EditResult result = found.length != lines->longestLength ? WidthChanged : 0;
  lines->longestLine = found.line;
  lines->longestLength = found.length;
  lines->runnerUpLength = found.runnerUp;
  return result;
}

// ---- The final line feed.
// Keeps the rule that a non-empty text ends with a line feed. `editEnd` is where the edit
// ended (the insertion offset plus its length, or the start of a removal) and `edited` tells
// whether any byte was inserted or removed.
static void FixFinalNewline(LineDatabase* lines, int32_t editEnd, int32_t edited) {
  char* text = lines->text;
  if (lines->finalNewlineAdded) {
    if (edited && editEnd == lines->textLength) {
      // Text went in after our line feed, or a removal took it: either way it is not ours now.
      lines->finalNewlineAdded = 0;
    } else if (lines->textLength > 1 && text[lines->textLength - 1] == '\n' && text[lines->textLength - 2] == '\n') {
      // The unfinished line was finished or removed, so our line feed is one too many.
      --lines->textLength;
      --lines->lineCount;
      lines->finalNewlineAdded = 0;
    }
  }
  if (lines->textLength > 0 && text[lines->textLength - 1] != '\n') {
    text[lines->textLength++] = '\n';
    lines->lineStarts[++lines->lineCount] = lines->textLength;
    lines->finalNewlineAdded = 1;
  }
}

// ---- Indexing edits.
// Brings the line table, the counts and the longest line up to date after `length` bytes with
// `lineFeeds` line feeds went in at `offset`, which lay at `line`, `column` of the old table.
static EditResult IndexInsertedText(LineDatabase* lines, int32_t offset, int32_t line, int32_t column,
                                    const char* inserted, int32_t length, int32_t lineFeeds) {
  int32_t* starts = lines->lineStarts;
  const int32_t countBefore = lines->lineCount;
  const int32_t splitsLongest =
      lineFeeds > 0 && line == lines->longestLine && column < LineLength(lines, line);
  EditResult result = 0;

  if (lineFeeds == 0) {
    for (int32_t i = line + 1; i <= countBefore; ++i) starts[i] += length;
  } else {
    memmove(starts + line + 1 + lineFeeds, starts + line + 1, sizeof(int32_t) * (countBefore - line));
    for (int32_t i = line + 1 + lineFeeds; i <= countBefore + lineFeeds; ++i) starts[i] += length;
    int32_t next = line + 1;
    for (const char* at = inserted; (at = static_cast<const char*>(memchr(at, '\n', inserted + length - at)));)
      starts[next++] = offset + static_cast<int32_t>(++at - inserted);
    result = RedrawAll | LineCountChanged;
  }
  lines->textLength += length;
  lines->lineCount += lineFeeds;
  FixFinalNewline(lines, offset + length, length > 0);

  if (splitsLongest) {
    // Part of the longest line moved to another: any line may be the longest now.
    result |= RecomputeLongestLines(lines);
  } else {
    // Only the edited line and the new ones changed, and the longest line, if it was the edited
    // one, only grew at its end: offering them keeps longestLength exact and runnerUpLength an
    // upper bound, with no rescan even for a batch of many lines.
    if (line == lines->longestLine) {
      const int32_t grownLength = LineLength(lines, line);
      if (lineFeeds == 0 || grownLength != lines->longestLength) result |= WidthChanged;
      lines->longestLength = grownLength;
    } else {
      if (line < lines->longestLine) lines->longestLine += lineFeeds;
      result |= OfferLine(lines, line);
    }
    for (int32_t i = line + 1; i <= line + lineFeeds && i < lines->lineCount; ++i) result |= OfferLine(lines, i);
  }
  if (lines->lineCount != countBefore) result |= LineCountChanged;
  return result;
}

// The same after the bytes from `start` to `end` (on lines `first` and `last` of the old table)
// were removed.
static EditResult IndexRemovedText(LineDatabase* lines, int32_t start, int32_t end, int32_t first, int32_t last) {
  int32_t* starts = lines->lineStarts;
  const int32_t countBefore = lines->lineCount;
  const int32_t removed = end - start;
  const int32_t joined = last - first;
  EditResult result = 0;

  if (joined == 0) {
    for (int32_t i = first + 1; i <= countBefore; ++i) starts[i] -= removed;
  } else {
    for (int32_t i = last + 1; i <= countBefore; ++i) starts[i - joined] = starts[i] - removed;
    result = RedrawAll | LineCountChanged;
  }
  lines->textLength -= removed;
  lines->lineCount -= joined;
  FixFinalNewline(lines, start, removed > 0);

  if (joined == 0 && first == lines->longestLine) {
    lines->longestLength -= removed;
    if (lines->longestLength < lines->runnerUpLength) result |= RecomputeLongestLines(lines);
    result |= WidthChanged;
  } else if (joined > 0 && first <= lines->longestLine && lines->longestLine <= last) {
    result |= RecomputeLongestLines(lines);
  } else if (joined > 0 && lines->longestLine > last) {
    lines->longestLine -= joined;
  }
  // The first line now holds what was left of the joined lines.
  const int32_t length = LineLength(lines, first);
  if (length > lines->longestLength) {
    if (lines->longestLine != first) lines->runnerUpLength = lines->longestLength;
    lines->longestLine = first;
    lines->longestLength = length;
    result |= WidthChanged;
  } else if (length > lines->runnerUpLength) {
    lines->runnerUpLength = length;
  }
  if (lines->lineCount != countBefore) result |= LineCountChanged;
  return result;
}

// ---- Lifetime.
LineDatabase* CreateLineDatabase() {
  LineDatabase* lines = static_cast<LineDatabase*>(AllocateBlock(sizeof(LineDatabase)));
  char* text = static_cast<char*>(AllocateBlock(kInitialTextCapacity));
  int32_t* starts = static_cast<int32_t*>(AllocateBlock(kInitialLineCapacity * sizeof(int32_t)));
  if (!lines || !text || !starts) {
    free(lines);
    free(text);
    free(starts);
    return nullptr;
  }
  memset(lines, 0, sizeof *lines);
  lines->text = text;
  lines->textCapacity = kInitialTextCapacity;
  lines->lineStarts = starts;
  lines->lineCapacity = kInitialLineCapacity;
  ResetLineDatabase(lines);
  return lines;
}

void ResetLineDatabase(LineDatabase* lines) {
  lines->textLength = 0;
  lines->lineCount = 0;
  lines->lineStarts[0] = 0;
  lines->finalNewlineAdded = 0;
  lines->longestLine = 0;
  lines->longestLength = 0;
  lines->runnerUpLength = 0;
  lines->anchor = 0;
  lines->caret = 0;
  lines->unitStart = NoPosition;
  lines->unitEnd = NoPosition;
  lines->positionsValid = 0;
}

void DestroyLineDatabase(LineDatabase* lines) {
  if (!lines) return;
  free(lines->text);
  free(lines->lineStarts);
  free(lines);
}

// ---- Edits.
EditResult InsertText(LineDatabase* lines, const char* bytes, int32_t count) {
  // The insertion point is looked up first: an anchor outside the text ends the search, and
  // the process, before anything moves.
  const int32_t offset = lines->anchor;
  int32_t line;
  int32_t column;
  PositionToLineColumn(lines, offset, &line, &column);

  NormalisedText normalised;
  if (!NormaliseText(bytes, count > 0 ? count : 0, column, &normalised)) return OutOfMemory;
  if (!EnsureTextRoom(lines, normalised.length) || !EnsureLineRoom(lines, normalised.lineFeeds)) {
    free(normalised.bytes);
    return OutOfMemory;
  }
  const int32_t length = static_cast<int32_t>(normalised.length);

  EditResult result = normalised.lineFeeds > 0 ? RedrawAll : RedrawLine;
  memmove(lines->text + offset + length, lines->text + offset, lines->textLength - offset);
  memcpy(lines->text + offset, normalised.bytes, length);
  result |= IndexInsertedText(lines, offset, line, column, normalised.bytes, length, normalised.lineFeeds);
  lines->anchor = offset + length;
  lines->caret = offset + length;
  lines->positionsValid = 0;
  free(normalised.bytes);

  if (verifyAfterEdit) VerifyLineDatabase(lines);
  return result;
}

EditResult DeleteSelection(LineDatabase* lines) {
  const int32_t start = lines->anchor < lines->caret ? lines->anchor : lines->caret;
  const int32_t end = lines->anchor < lines->caret ? lines->caret : lines->anchor;
  // Both ends are looked up before anything moves, so that an end outside the text is caught.
  int32_t first;
  int32_t last;
  int32_t column;
  PositionToLineColumn(lines, start, &first, &column);
  PositionToLineColumn(lines, end, &last, &column);

  memmove(lines->text + start, lines->text + end, lines->textLength - end);
  lines->anchor = start;
  lines->caret = start;
  lines->positionsValid = 0;
  const EditResult result = RedrawLine | IndexRemovedText(lines, start, end, first, last);
  // A picked unit may reach past the shortened text; widening by it must stay inside.
  if (lines->unitStart > lines->textLength) lines->unitStart = lines->textLength;
  if (lines->unitEnd > lines->textLength) lines->unitEnd = lines->textLength;

  if (verifyAfterEdit) VerifyLineDatabase(lines);
  return result;
}

// ---- Selection.
static SelectionChange ClassifySelectionChange(const LineDatabase* lines, int32_t hadSelection) {
  const int32_t hasSelection = lines->anchor != lines->caret;
  if (hadSelection) return hasSelection ? SelectionChanged : SelectionCleared;
  return hasSelection ? SelectionStarted : CaretMoved;
}

// Widens the selection so that the range from `start` to `end` stays inside it, on the side the
// caret moved to.
static void WidenToUnit(LineDatabase* lines, int32_t start, int32_t end) {
  if (lines->anchor <= lines->caret) {
    if (start < lines->anchor) lines->anchor = start;
    if (end > lines->caret) lines->caret = end;
  } else {
    if (start < lines->caret) lines->caret = start;
    if (end > lines->anchor) lines->anchor = end;
  }
}

static void PickUnit(LineDatabase* lines, int32_t start, int32_t end) {
  WidenToUnit(lines, start, end);
  lines->unitStart = start;
  lines->unitEnd = end;
}

int32_t SetCaret(LineDatabase* lines, int32_t line, int32_t column) {
  const int32_t hadSelection = lines->anchor != lines->caret;
  const int32_t offset = LineColumnToPosition(lines, line, column);
  lines->anchor = offset;
  lines->caret = offset;
  lines->unitStart = NoPosition;
  lines->unitEnd = NoPosition;
  lines->positionsValid = 0;
  return hadSelection;
}

SelectionChange ExtendSelection(LineDatabase* lines, int32_t line, int32_t column) {
  const int32_t hadSelection = lines->anchor != lines->caret;
  lines->caret = LineColumnToPosition(lines, line, column);
  if (lines->unitStart != NoPosition) WidenToUnit(lines, lines->unitStart, lines->unitEnd);
  lines->positionsValid = 0;
  return ClassifySelectionChange(lines, hadSelection);
}

SelectionChange SelectWord(LineDatabase* lines) {
  const int32_t hadSelection = lines->anchor != lines->caret;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(lines->text);
  int32_t start = lines->caret < 0 ? 0 : lines->caret > lines->textLength ? lines->textLength : lines->caret;
  int32_t end = start;
  while (start > 0 && IsWordByte(text[start - 1])) --start;
  while (end < lines->textLength && IsWordByte(text[end])) ++end;
  PickUnit(lines, start, end);
  lines->positionsValid = 0;
  return ClassifySelectionChange(lines, hadSelection);
}

SelectionChange SelectLine(LineDatabase* lines) {
  const int32_t hadSelection = lines->anchor != lines->caret;
  int32_t line;
  int32_t column;
  PositionToLineColumn(lines, lines->caret, &line, &column);
  if (line == lines->lineCount) {
    lines->anchor = lines->textLength;
    lines->caret = lines->textLength;
  } else {
    PickUnit(lines, lines->lineStarts[line], lines->lineStarts[line + 1]);
  }
  lines->positionsValid = 0;
  return ClassifySelectionChange(lines, hadSelection);
}

SelectionChange SelectAll(LineDatabase* lines) {
  if (lines->lineCount == 0) return NothingToSelect;
  const int32_t hadSelection = lines->anchor != lines->caret;
  lines->anchor = 0;
  lines->caret = lines->textLength;
  lines->positionsValid = 0;
  return ClassifySelectionChange(lines, hadSelection);
}

// ---- Queries.
static void RefreshPositions(LineDatabase* lines) {
  if (lines->positionsValid) return;
  PositionToLineColumn(lines, lines->anchor, &lines->anchorLine, &lines->anchorColumn);
  PositionToLineColumn(lines, lines->caret, &lines->caretLine, &lines->caretColumn);
  lines->positionsValid = 1;
}

void GetOrderedSelection(LineDatabase* lines, int32_t* startLine, int32_t* startColumn, int32_t* endLine,
                         int32_t* endColumn) {
  RefreshPositions(lines);
  const int32_t anchorFirst = lines->anchorLine < lines->caretLine ||
                              (lines->anchorLine == lines->caretLine && lines->anchorColumn <= lines->caretColumn);
  *startLine = anchorFirst ? lines->anchorLine : lines->caretLine;
  *startColumn = anchorFirst ? lines->anchorColumn : lines->caretColumn;
  *endLine = anchorFirst ? lines->caretLine : lines->anchorLine;
  *endColumn = anchorFirst ? lines->caretColumn : lines->anchorColumn;
}

void GetCaretLineColumn(LineDatabase* lines, int32_t* line, int32_t* column) {
  RefreshPositions(lines);
  *line = lines->caretLine;
  *column = lines->caretColumn;
}

int32_t GetTextEnd(const LineDatabase* lines) { return lines->textLength - lines->finalNewlineAdded; }

void GetEndLineColumn(const LineDatabase* lines, int32_t* line, int32_t* column) {
  if (lines->finalNewlineAdded) {
    *line = lines->lineCount - 1;
    *column = LineLength(lines, lines->lineCount - 1);
  } else {
    *line = lines->lineCount;
    *column = 0;
  }
}

int32_t TextIsBlank(const LineDatabase* lines) {
  for (int32_t i = 0; i < lines->textLength; ++i)
    if (lines->text[i] != ' ' && lines->text[i] != '\n') return 0;
  return 1;
}

// ---- Self-check.
// The text for IDS_LINE_DATABASE_VERIFY_FAILED: the whole text when it has few lines (cut at 1000 bytes so that
// the message stays readable), else nothing.
static void CopyExcerpt(const LineDatabase* lines, char* excerpt) {
  int32_t length = 0;
  if (lines->lineCount <= kExcerptLineLimit) {
    length = lines->textLength < lines->textCapacity ? lines->textLength : lines->textCapacity;
    if (length > kExcerptByteLimit) length = kExcerptByteLimit;
    if (length < 0) length = 0;
    memcpy(excerpt, lines->text, length);
  }
  excerpt[length] = '\0';
}

[[noreturn]] static void ReportVerifyFailure(const LineDatabase* lines, int32_t sourceLine, int32_t check,
                                             int32_t found, int32_t expected) {
  char excerpt[kExcerptByteLimit + 1];
  CopyExcerpt(lines, excerpt);
  ReportFatalError(IDS_LINE_DATABASE_VERIFY_FAILED, kSourceFile, sourceLine, 0, check, lines->lineCount,
                   lines->textLength, found, expected, excerpt);
}

// A line start is sound when it follows the previous one, lies in the text and has a line feed
// just before it.
static int32_t LineStartIsSound(const LineDatabase* lines, int32_t line) {
  if (line >= lines->lineCapacity) return 0;
  const int32_t start = lines->lineStarts[line];
  return start > lines->lineStarts[line - 1] && start <= lines->textLength && start <= lines->textCapacity &&
         lines->text[start - 1] == '\n';
}

void VerifyLineDatabase(LineDatabase* lines) {
  if (lines->lineStarts[0] != 0) ReportFatalError(IDS_LINE_DB_VERIFY_FAILED, kSourceFile, __LINE__, 0, 1, 0, 0);
  for (int32_t line = 1; line <= lines->lineCount; ++line)
    if (!LineStartIsSound(lines, line)) ReportVerifyFailure(lines, __LINE__, 2, line, 0);
  const int32_t lastStart = lines->lineCount >= 0 ? lines->lineStarts[lines->lineCount] : NoPosition;
  if (lastStart != lines->textLength) ReportVerifyFailure(lines, __LINE__, 3, lastStart, 0);

  const LongestLines found = ScanLongestLines(lines);
  const int32_t recordedKnown = lines->longestLine >= 0 && lines->longestLine <= lines->lineCount;
  if (found.line != lines->longestLine &&
      (!recordedKnown || LineLength(lines, lines->longestLine) != found.length))
    ReportVerifyFailure(lines, __LINE__, 4, found.line, lines->longestLine);
  if (found.length != lines->longestLength) ReportVerifyFailure(lines, __LINE__, 5, found.length, lines->longestLength);
  if (lines->runnerUpLength < found.runnerUp)
    ReportVerifyFailure(lines, __LINE__, 6, found.runnerUp, lines->runnerUpLength);
}
