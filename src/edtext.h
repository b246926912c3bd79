// edtext: the line database behind the console's text window. It stores the console's text as
// lines that each end with a line feed, with a table of line starts, the selection and the
// longest line. It calls no window-system function; only the console's GUI thread uses it.
#pragma once

#include <cstddef>
#include <cstdint>

struct LineDatabase {
  char* text;                 // all lines, back to back
  int32_t textCapacity;       // bytes allocated for text
  int32_t textLength;         // bytes in use, a line feed that the database added included
  int32_t lineCount;          // lines, each ending with a line feed
  int32_t longestLine;        // a line of maximal length
  int32_t longestLength;      // its length without the line feed
  int32_t runnerUpLength;     // never below the length of any other line
  int32_t finalNewlineAdded;  // 1 when the last line is unfinished and its line feed is ours
  int32_t* lineStarts;        // entry i is the offset of line i, for i from 0 to lineCount
  int32_t lineCapacity;       // entries allocated in lineStarts
  int32_t anchor;             // fixed end of the selection
  int32_t caret;              // moving end of the selection; equal to anchor when empty
  int32_t unitStart;          // word or line picked by the last double or triple click,
  int32_t unitEnd;            //   end exclusive; -99 when none
  int32_t positionsValid;     // the four cached fields below are current
  int32_t anchorLine;
  int32_t anchorColumn;
  int32_t caretLine;
  int32_t caretColumn;
};

// The value that means "none" for positions and line numbers.
constexpr int32_t NoPosition = -99;

// What an edit asks the text window to repaint and update.
using EditResult = uint32_t;
constexpr EditResult RedrawAll = 0x002;         // lines were added or removed: repaint all visible lines
constexpr EditResult OutOfMemory = 0x004;       // the insertion got no memory; the database is unchanged
constexpr EditResult RedrawLine = 0x008;        // only the edited line changed
constexpr EditResult WidthChanged = 0x010;      // longestLength may have changed
constexpr EditResult LineCountChanged = 0x100;  // lineCount changed: update the vertical scroll range

enum SelectionChange : int32_t {
  NothingToSelect = 1,   // select-all on an empty database; nothing changed
  SelectionCleared = 2,  // a selection existed before and is empty now
  SelectionStarted = 3,  // the selection was empty before and is not now
  SelectionChanged = 4,  // a selection existed before and after
  CaretMoved = 5,        // the selection was empty before and after
};

// ---- Module settings, shared by all databases; they apply from the next edit on. A tab width
// below 1 (no console properties received) expands tabs to stops every 8 columns.
void InitLineDatabaseModule(int32_t tabWidth, int32_t verifyAfterEdit);

// ---- Lifetime.
// A new empty database, or nullptr (nothing kept) when memory runs out.
LineDatabase* CreateLineDatabase();
// Empties the database; both buffers and their capacities stay.
void ResetLineDatabase(LineDatabase* lines);
void DestroyLineDatabase(LineDatabase* lines);

// ---- Edits.
// Normalises `count` bytes (no terminator needed) and inserts them at anchor; afterwards anchor
// and caret both stand just after the inserted text. OutOfMemory alone leaves everything as it
// was (a text buffer grown before the line table failed stays grown).
EditResult InsertText(LineDatabase* lines, const char* bytes, int32_t count);
// Removes the bytes between anchor and caret; afterwards both stand at the start of the range.
EditResult DeleteSelection(LineDatabase* lines);

// ---- Selection. Lines and columns are clamped to 0 and to the text.
// Puts both ends at the line and column and forgets the picked unit; 1 if a selection existed.
int32_t SetCaret(LineDatabase* lines, int32_t line, int32_t column);
SelectionChange ExtendSelection(LineDatabase* lines, int32_t line, int32_t column);
SelectionChange SelectWord(LineDatabase* lines);
SelectionChange SelectLine(LineDatabase* lines);
SelectionChange SelectAll(LineDatabase* lines);

// ---- Queries.
// The ends of the selection as lines and columns, the earlier one first.
void GetOrderedSelection(LineDatabase* lines, int32_t* startLine, int32_t* startColumn, int32_t* endLine,
                         int32_t* endColumn);
void GetCaretLineColumn(LineDatabase* lines, int32_t* line, int32_t* column);
// The logical end of the text, where output continues: textLength - finalNewlineAdded.
int32_t GetTextEnd(const LineDatabase* lines);
void GetEndLineColumn(const LineDatabase* lines, int32_t* line, int32_t* column);
// 1 when the text holds nothing but spaces and line feeds (also when it is empty).
int32_t TextIsBlank(const LineDatabase* lines);
// Checks the line table and the longest-line bookkeeping; a failure ends the process with
// IDS_LINE_DATABASE_VERIFY_FAILED or IDS_LINE_DB_VERIFY_FAILED.
void VerifyLineDatabase(LineDatabase* lines);

// ---- Test seam: when set, every allocation of the module asks the hook first and fails
// when it answers 0. Tests use it to reach the out-of-memory paths.
using LineDatabaseAllocationHook = int32_t (*)(size_t bytes);
void SetLineDatabaseAllocationHook(LineDatabaseAllocationHook hook);
