// Whole lines of the input file, read many at a time for the bridge. Free of the window system
// and the runner's state, so that the bridge's tests can read through it too.
#pragma once

#include <cstdint>
#include <cstdio>

#include "runner.h"

// A block ends after the line that reaches this many bytes: a line longer than it goes whole.
constexpr int32_t kFileLineBlock = 64 * 1024;

enum class LineBlockResult {
  kFilled,   // lines were added up to the bound, or to the end of the file
  kFailed,   // a read failed: the lines before it were added, the line it cut short was dropped
  kNoMemory  // the block could not grow: the lines before were added
};

// Appends whole lines of `input` to `block` (which keeps room for its NUL) until it holds at
// least `bound` bytes or the file ends; a last line without its line end gets one. NUL bytes
// are kept. On kFailed, `readError` is the C library's error code.
LineBlockResult ReadLineBlock(FILE* input, TextBuffer* block, int32_t bound, int* readError);
