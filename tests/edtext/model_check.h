// Compares a line database with the reference model through its fields and every query, and
// checks what an edit reported against what it did. Each check returns the first difference it
// finds as text, or an empty text; the property test and the fuzzer share them.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "edtext.h"
#include "line_model.h"

namespace edtext_model {

inline std::vector<std::string> DatabaseLines(const LineDatabase* lines) {
  std::vector<std::string> result;
  for (int32_t i = 0; i < lines->lineCount; ++i)
    result.emplace_back(lines->text + lines->lineStarts[i], lines->lineStarts[i + 1] - lines->lineStarts[i] - 1);
  return result;
}

// The longest-line fields: exact longest length, a longest line of that length, and a
// runner-up that bounds every other line.
inline std::string LongestLineProblem(const LineDatabase* lines, const std::vector<std::string>& modelLines) {
  std::ostringstream why;
  int32_t longest = 0;
  for (const std::string& line : modelLines) longest = std::max(longest, static_cast<int32_t>(line.size()));
  const int32_t count = static_cast<int32_t>(modelLines.size());
  const int32_t named = lines->longestLine;
  const int32_t namedLength = named >= 0 && named < count ? static_cast<int32_t>(modelLines[named].size()) : 0;
  if (lines->longestLength != longest)
    why << "longestLength " << lines->longestLength << ", longest line has " << longest;
  else if (named < 0 || named > count || namedLength != longest)
    why << "longestLine " << named << " is not a longest line";
  for (int32_t i = 0; i < count && why.str().empty(); ++i)
    if (i != named && static_cast<int32_t>(modelLines[i].size()) > lines->runnerUpLength)
      why << "runnerUpLength " << lines->runnerUpLength << " below line " << i << " of " << modelLines[i].size();
  return why.str();
}

// Every field and query of the database against the model. Refreshes the position cache.
inline std::string DifferenceFromModel(LineDatabase* lines, const Model& model) {
  std::ostringstream why;
  auto compare = [&why](const char* what, auto got, auto want) {
    if (why.str().empty() && got != want) why << what << ": database " << got << ", model " << want;
  };
  const std::string text(lines->text, lines->textLength);
  if (text != model.text) return "text differs: database \"" + text + "\", model \"" + model.text + "\"";
  compare("lineCount", lines->lineCount, model.LineCount());
  compare("finalNewlineAdded", lines->finalNewlineAdded, model.finalNewlineAdded ? 1 : 0);
  compare("anchor", lines->anchor, model.anchor);
  compare("caret", lines->caret, model.caret);
  compare("unitStart", lines->unitStart, model.unitStart);
  compare("unitEnd", lines->unitEnd, model.unitEnd);
  if (!why.str().empty()) return why.str();
  const std::vector<int32_t> starts = model.LineStarts();
  for (int32_t i = 0; i <= lines->lineCount; ++i) compare("lineStarts entry", lines->lineStarts[i], starts[i]);

  compare("GetTextEnd", GetTextEnd(lines), model.TextEnd());
  LineColumn end{};
  GetEndLineColumn(lines, &end.line, &end.column);
  compare("GetEndLineColumn line", end.line, model.End().line);
  compare("GetEndLineColumn column", end.column, model.End().column);
  LineColumn caret{};
  GetCaretLineColumn(lines, &caret.line, &caret.column);
  compare("caret line", caret.line, model.At(model.caret).line);
  compare("caret column", caret.column, model.At(model.caret).column);
  LineColumn first{}, last{};
  GetOrderedSelection(lines, &first.line, &first.column, &last.line, &last.column);
  const LineColumn wantFirst = std::min(model.At(model.anchor), model.At(model.caret));
  const LineColumn wantLast = std::max(model.At(model.anchor), model.At(model.caret));
  compare("selection start line", first.line, wantFirst.line);
  compare("selection start column", first.column, wantFirst.column);
  compare("selection end line", last.line, wantLast.line);
  compare("selection end column", last.column, wantLast.column);
  compare("TextIsBlank", TextIsBlank(lines), model.Blank() ? 1 : 0);
  if (!why.str().empty()) return why.str();
  return LongestLineProblem(lines, model.Lines());
}

// What an edit reported against what it changed: the scroll-range bits whenever the line
// count or the longest length changed, and RedrawAll whenever more than one line changed.
struct EditObservation {
  std::vector<std::string> linesBefore;
  int32_t longestBefore;
};

inline EditObservation ObserveBeforeEdit(const LineDatabase* lines) {
  return {DatabaseLines(lines), lines->longestLength};
}

inline std::string EditResultProblem(EditResult result, const EditObservation& before, const LineDatabase* lines) {
  std::vector<std::string> after = DatabaseLines(lines);
  std::vector<std::string> earlier = before.linesBefore;
  if (result & OutOfMemory) return "OutOfMemory without an allocation failure";
  if (!(result & (RedrawAll | RedrawLine))) return "neither RedrawAll nor RedrawLine";
  if (after.size() != earlier.size() && !(result & LineCountChanged)) return "line count changed without LineCountChanged";
  if (lines->longestLength != before.longestBefore && !(result & WidthChanged))
    return "longest length changed without WidthChanged";
  if (result & RedrawAll) return "";
  const size_t count = std::max(after.size(), earlier.size());
  after.resize(count);
  earlier.resize(count);
  int32_t changed = 0;
  for (size_t i = 0; i < count; ++i) changed += after[i] != earlier[i];
  return changed > 1 ? "several lines changed without RedrawAll" : "";
}

}  // namespace edtext_model
