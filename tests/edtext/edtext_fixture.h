// A line database for a test, with the self-check on after every edit, and the edits the
// console makes: append at the logical end, insert at an offset, erase a range.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "edtext.h"

class LineDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { UseDatabase(4); }
  void TearDown() override { DestroyLineDatabase(lines); }

  void UseDatabase(int32_t tabWidth) {
    InitLineDatabaseModule(tabWidth, 1);
    DestroyLineDatabase(lines);
    lines = CreateLineDatabase();
    ASSERT_NE(lines, nullptr);
  }

  void Select(int32_t anchor, int32_t caret) {
    lines->anchor = anchor;
    lines->caret = caret;
    lines->positionsValid = 0;
  }
  EditResult InsertAt(int32_t offset, std::string_view bytes) {
    Select(offset, offset);
    return InsertText(lines, bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  EditResult Append(std::string_view bytes) { return InsertAt(GetTextEnd(lines), bytes); }
  EditResult Erase(int32_t from, int32_t to) {
    Select(from, to);
    return DeleteSelection(lines);
  }

  std::string Text() const { return std::string(lines->text, lines->textLength); }

  LineDatabase* lines = nullptr;
};
