// Thousands of random edits and selections, each checked against the reference model through
// every query, with the database's own self-check on after every edit. Multi-line insertions
// that do not split the longest line offer their new lines instead of rescanning every line;
// the longest-line check after each of them shows that this keeps the exact longest length, a
// longest line of that length (so the very line a rescan finds whenever it is unique) and a
// valid runner-up bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "edtext.h"
#include "line_model.h"
#include "model_check.h"

namespace {

using edtext_model::Model;

class RandomText {
 public:
  explicit RandomText(uint32_t seed) : random_(seed) {}

  int32_t Below(int32_t bound) { return std::uniform_int_distribution<int32_t>(0, bound - 1)(random_); }
  bool Chance(int32_t percent) { return Below(100) < percent; }

  // Mostly letters and spaces, with line ends of every kind, tabs, the bytes that normalisation
  // changes or drops, and now and then any byte at all.
  std::string Bytes(int32_t maxLength) {
    static const char kSpecial[] = {'\r', '\n', '\t', '\v', ' ', '\0', '\x93', '\x94', '\x91', '\x96', '\xA0', '\x7F'};
    std::string bytes;
    const int32_t length = Below(maxLength + 1);
    for (int32_t i = 0; i < length; ++i) {
      const int32_t kind = Below(20);
      if (kind < 10)
        bytes += static_cast<char>('a' + Below(6));
      else if (kind < 16)
        bytes += kSpecial[Below(sizeof kSpecial)];
      else if (kind < 18)
        bytes += "\r\n";
      else
        bytes += static_cast<char>(Below(256));
    }
    return bytes;
  }

  // Program output as it arrives in batches: several whole lines, the last maybe unfinished.
  std::string Lines() {
    std::string bytes;
    for (int32_t count = 2 + Below(12); count > 0; --count) bytes += std::string(Below(30), 'a' + Below(26)) + "\n";
    if (Chance(50)) bytes += std::string(Below(20), 'z');
    return bytes;
  }

 private:
  std::mt19937 random_;
};

int32_t allocationsAllowed;
int32_t FailAfterAllowed(size_t) { return allocationsAllowed-- > 0 ? 1 : 0; }

class PropertyTest : public ::testing::TestWithParam<int32_t> {
 protected:
  void TearDown() override { SetLineDatabaseAllocationHook(nullptr); }

  // One random step; returns a description of the first difference from the model, if any.
  std::string Step(RandomText& random, LineDatabase* lines, Model& model) {
    const int32_t choice = random.Below(100);
    if (choice < 55) return Edit(random, lines, model, choice);
    return Selection(random, lines, model, choice);
  }

  std::string Edit(RandomText& random, LineDatabase* lines, Model& model, int32_t choice) {
    const edtext_model::EditObservation before = edtext_model::ObserveBeforeEdit(lines);
    EditResult result;
    if (choice < 35) {
      const bool atEnd = choice < 20;
      const int32_t at = atEnd ? GetTextEnd(lines) : random.Below(lines->textLength + 1);
      const std::string bytes = choice < 5 ? random.Lines() : random.Bytes(choice % 2 ? 8 : 40);
      multiLineInsertions += std::count(bytes.begin(), bytes.end(), '\n') >= 2;
      Place(lines, model, at, at);
      const bool failAllocation = random.Chance(3);
      if (failAllocation) {
        allocationsAllowed = random.Below(3);
        SetLineDatabaseAllocationHook(FailAfterAllowed);
      }
      result = InsertText(lines, bytes.data(), static_cast<int32_t>(bytes.size()));
      SetLineDatabaseAllocationHook(nullptr);
      if (result == OutOfMemory && failAllocation) return edtext_model::DifferenceFromModel(lines, model);
      model.Insert(bytes);
    } else {
      // The console's erase runs to the logical end; other removals may take any range.
      const int32_t from = random.Below(lines->textLength + 1);
      const int32_t to = choice < 45 ? GetTextEnd(lines) : random.Below(lines->textLength + 1);
      Place(lines, model, from, to);
      result = DeleteSelection(lines);
      model.Delete();
    }
    const std::string problem = edtext_model::EditResultProblem(result, before, lines);
    return problem.empty() ? edtext_model::DifferenceFromModel(lines, model) : problem;
  }

  std::string Selection(RandomText& random, LineDatabase* lines, Model& model, int32_t choice) {
    const int32_t line = random.Below(lines->lineCount + 3) - 1;
    const int32_t column = random.Chance(5) ? INT32_MAX : random.Below(16) - 1;
    int32_t got = 0;
    int32_t want = 0;
    if (choice < 65) {
      got = SetCaret(lines, line, column);
      want = model.SetCaret(line, column);
    } else if (choice < 85) {
      got = ExtendSelection(lines, line, column);
      want = model.Extend(line, column);
    } else if (choice < 93) {
      got = SelectWord(lines);
      want = model.SelectWord();
    } else if (choice < 98) {
      got = SelectLine(lines);
      want = model.SelectLine();
    } else {
      got = SelectAll(lines);
      want = model.SelectAll();
    }
    if (got != want) return "selection result " + std::to_string(got) + ", model " + std::to_string(want);
    return edtext_model::DifferenceFromModel(lines, model);
  }

  static void Place(LineDatabase* lines, Model& model, int32_t anchor, int32_t caret) {
    lines->anchor = model.anchor = anchor;
    lines->caret = model.caret = caret;
    lines->positionsValid = 0;
  }

  int32_t multiLineInsertions = 0;
};

TEST_P(PropertyTest, RandomEditsMatchTheModel) {
  const int32_t tabWidth = GetParam();
  InitLineDatabaseModule(tabWidth, 1);
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    RandomText random(seed * 7919 + static_cast<uint32_t>(tabWidth));
    LineDatabase* lines = CreateLineDatabase();
    ASSERT_NE(lines, nullptr);
    Model model;
    model.tabWidth = tabWidth;
    for (int32_t step = 0; step < 1200; ++step) {
      const std::string problem = Step(random, lines, model);
      if (!problem.empty()) {
        DestroyLineDatabase(lines);
        FAIL() << "seed " << seed << ", step " << step << ": " << problem;
      }
      // Keep the text small enough for thousands of full comparisons.
      if (lines->textLength > 1500) {
        Place(lines, model, 0, random.Below(lines->textLength));
        DeleteSelection(lines);
        model.Delete();
      }
    }
    DestroyLineDatabase(lines);
  }
  EXPECT_GT(multiLineInsertions, 500);
}

INSTANTIATE_TEST_SUITE_P(TabWidths, PropertyTest, ::testing::Values(4, 8, 1, 0, 3));

}  // namespace
