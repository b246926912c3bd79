// A reference model of the line database for the property test and the fuzzer: the text is a
// plain string, lines come from splitting it, and every edit is written the simplest way, on
// the text the callers meant (without the line feed the database adds to an unfinished line).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace edtext_model {

inline bool IsCharacterAbove7F(unsigned char c) {
  switch (c) {
    case 0x81: case 0x8D: case 0x8F: case 0x90: case 0x9D: case 0xA0: return false;
    default: return c >= 0x80;
  }
}

inline bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         IsCharacterAbove7F(c);
}

// The console text for `input` inserted at `column`.
inline std::string Normalise(std::string_view input, int64_t column, int32_t tabWidth) {
  const int64_t width = tabWidth < 1 ? 8 : tabWidth;
  std::string out;
  for (size_t i = 0; i < input.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(input[i]);
    if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ++i;
    if (c == '\r' || c == '\n' || c == '\v') {
      out += '\n';
      column = 0;
    } else if (c == '\t') {
      const int64_t spaces = width - column % width;
      out.append(static_cast<size_t>(spaces), ' ');
      column += spaces;
    } else if (c == 0x96) {
      out += '-';
      ++column;
    } else if (c == 0x91 || c == 0x92) {
      out += '\'';
      ++column;
    } else if (c == 0x93 || c == 0x94) {
      out += '"';
      ++column;
    } else if ((c >= 0x20 && c <= 0x7E) || IsCharacterAbove7F(c)) {
      out += static_cast<char>(c);
      ++column;
    }
  }
  return out;
}

struct LineColumn {
  int32_t line;
  int32_t column;
  bool operator==(const LineColumn&) const = default;
  auto operator<=>(const LineColumn&) const = default;
};

struct Model {
  std::string text;  // as the database holds it, its own final line feed included
  bool finalNewlineAdded = false;
  int32_t anchor = 0;
  int32_t caret = 0;
  int32_t unitStart = -99;
  int32_t unitEnd = -99;
  int32_t tabWidth = 4;

  int32_t Length() const { return static_cast<int32_t>(text.size()); }
  int32_t TextEnd() const { return Length() - (finalNewlineAdded ? 1 : 0); }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
  int32_t LineCount() const { return static_cast<int32_t>(std::count(text.begin(), text.end(), '\n')); }

  std::vector<int32_t> LineStarts() const {
    std::vector<int32_t> starts{0};
    for (int32_t i = 0; i < Length(); ++i)
      if (text[i] == '\n') starts.push_back(i + 1);
    return starts;
  }

  LineColumn At(int32_t offset) const {
    const std::vector<int32_t> starts = LineStarts();
    int32_t line = static_cast<int32_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    return {line, offset - starts[line]};
  }

  int32_t Offset(int32_t line, int32_t column) const {
    const std::vector<int32_t> starts = LineStarts();
    line = std::max(line, 0);
    column = std::max(column, 0);
    if (line >= LineCount()) return Length();
    return static_cast<int32_t>(std::min<int64_t>(int64_t{starts[line]} + column, starts[line + 1] - 1));
  }

  LineColumn End() const {
    if (!finalNewlineAdded) return {LineCount(), 0};
    return {LineCount() - 1, static_cast<int32_t>(Lines().back().size())};
  }

  // What the callers wrote: the text without the line feed the database added.
  std::string Written() const { return finalNewlineAdded ? text.substr(0, text.size() - 1) : text; }

  void SetWritten(std::string written) {
    finalNewlineAdded = !written.empty() && written.back() != '\n';
    text = std::move(written) + (finalNewlineAdded ? "\n" : "");
  }

  void Insert(std::string_view bytes) {
    const int32_t at = anchor;
    const std::string inserted = Normalise(bytes, At(at).column, tabWidth);
    if (!inserted.empty()) {
      std::string written = Written();
      if (at <= static_cast<int32_t>(written.size()))
        written.insert(static_cast<size_t>(at), inserted);
      else  // after the added line feed, which so becomes part of the text
        written += "\n" + inserted;
      SetWritten(std::move(written));
    }
    anchor = caret = at + static_cast<int32_t>(inserted.size());
  }

  void Delete() {
    const int32_t start = std::min(anchor, caret);
    const int32_t end = std::max(anchor, caret);
    std::string written = Written();
    if (start == end) {
      // nothing removed
    } else if (end <= static_cast<int32_t>(written.size())) {
      written.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
      // Removing every written byte of an unfinished text leaves its empty line standing.
      if (written.empty() && finalNewlineAdded)
        text = "\n";
      else
        SetWritten(std::move(written));
    } else {  // the removal took the added line feed too
      written.erase(static_cast<size_t>(start));
      SetWritten(std::move(written));
    }
    anchor = caret = start;
    unitStart = std::min(unitStart, Length());
    unitEnd = std::min(unitEnd, Length());
  }

  bool HasSelection() const { return anchor != caret; }

  void Widen(int32_t start, int32_t end) {
    if (anchor <= caret) {
      anchor = std::min(anchor, start);
      caret = std::max(caret, end);
    } else {
      caret = std::min(caret, start);
      anchor = std::max(anchor, end);
    }
  }

  int32_t SetCaret(int32_t line, int32_t column) {
    const bool had = HasSelection();
    anchor = caret = Offset(line, column);
    unitStart = unitEnd = -99;
    return had ? 1 : 0;
  }

  int32_t Classify(bool had) const {
    if (had) return HasSelection() ? 4 : 2;
    return HasSelection() ? 3 : 5;
  }

  int32_t Extend(int32_t line, int32_t column) {
    const bool had = HasSelection();
    caret = Offset(line, column);
    if (unitStart != -99) Widen(unitStart, unitEnd);
    return Classify(had);
  }

  int32_t SelectWord() {
    const bool had = HasSelection();
    int32_t start = caret;
    int32_t end = caret;
    while (start > 0 && IsWordByte(static_cast<unsigned char>(text[start - 1]))) --start;
    while (end < Length() && IsWordByte(static_cast<unsigned char>(text[end]))) ++end;
    Widen(start, end);
    unitStart = start;
    unitEnd = end;
    return Classify(had);
  }

  int32_t SelectLine() {
    const bool had = HasSelection();
    const LineColumn at = At(caret);
    if (at.line == LineCount()) {
      anchor = caret = Length();
    } else {
      const std::vector<int32_t> starts = LineStarts();
      Widen(starts[at.line], starts[at.line + 1]);
      unitStart = starts[at.line];
      unitEnd = starts[at.line + 1];
    }
    return Classify(had);
  }

  int32_t SelectAll() {
    if (LineCount() == 0) return 1;
    const bool had = HasSelection();
    anchor = 0;
    caret = Length();
    return Classify(had);
  }

  bool Blank() const { return text.find_first_not_of(" \n") == std::string::npos; }
};

}  // namespace edtext_model
