/*
 * Collects a file's bytes in a doubling buffer and, however the loop ends, cuts the length back to
 * the last line end, so a failed read or allocation leaves no partial line.
 */
#include "file_lines.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Room for one more byte, a line feed that may be added and the terminator.
bool MakeRoom(TextBuffer* block) {
  if (block->length + 3 <= block->capacity) return true;
  // Doubling must not overflow int32_t: starting from 1024, the capacity stops at 1073741824 and
  // further growth is refused.
  if (block->capacity > INT32_MAX / 2) return false;
  int32_t capacity = block->capacity == 0 ? 1024 : block->capacity * 2;
  char* grown = static_cast<char*>(realloc(block->text, static_cast<size_t>(capacity)));
  if (!grown) return false;
  block->text = grown;
  block->capacity = capacity;
  return true;
}

}  // namespace

LineBlockResult ReadLineBlock(FILE* input, TextBuffer* block, int32_t bound, int* readError) {
  int32_t lineStart = block->length;
  LineBlockResult result = LineBlockResult::kFilled;
  for (;;) {
    if (!MakeRoom(block)) {
      result = LineBlockResult::kNoMemory;
      break;
    }
    int c = GetCharUnlocked(input);  // one thread alone reads the file
    if (c == EOF) {
      if (ferror(input)) {
        *readError = errno != 0 ? errno : EIO;
        result = LineBlockResult::kFailed;
      } else if (block->length > lineStart) {
        // MakeRoom has already reserved this byte and the terminator's, so no second check is
        // needed.
        block->text[block->length++] = '\n';
        lineStart = block->length;
      }
      break;
    }
    block->text[block->length++] = static_cast<char>(c);
    if (c != '\n') continue;
    lineStart = block->length;
    if (block->length >= bound) break;
  }
  // Only whole lines stay.
  block->length = lineStart;
  // Capacity is still 0 if the very first allocation failed, which leaves no byte for the
  // terminator.
  if (block->capacity > 0) block->text[block->length] = '\0';
  return result;
}
