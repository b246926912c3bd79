#include "java_source.h"

#include <algorithm>
#include <vector>

namespace vorel {
namespace {

bool IsIdentifierByte(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
         u >= 0x80;  // a letter of a name written in UTF-8
}

bool IsIdentifier(std::string_view token) {
  return !token.empty() && IsIdentifierByte(token[0]) && !(token[0] >= '0' && token[0] <= '9');
}

// The file's tokens: names, numbers and single characters of punctuation. Comments and white
// space are left out; a string, text block or character literal stands as one token '"'.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

  std::vector<std::string_view> All() {
    std::vector<std::string_view> tokens;
    for (std::string_view token = Next(); !token.empty(); token = Next()) tokens.push_back(token);
    return tokens;
  }

 private:
  bool At(std::string_view what) const { return text_.substr(at_, what.size()) == what; }

  std::string_view Next() {
    SkipSpaceAndComments();
    if (at_ >= text_.size()) return {};
    size_t start = at_;
    if (At("\"\"\"")) {
      SkipPast("\"\"\"", 3);
      return "\"";
    }
    if (text_[at_] == '"' || text_[at_] == '\'') {
      SkipQuoted(text_[at_]);
      return "\"";
    }
    if (IsIdentifierByte(text_[at_])) {
      while (at_ < text_.size() && IsIdentifierByte(text_[at_])) ++at_;
    } else {
      ++at_;
    }
    return text_.substr(start, at_ - start);
  }

  void SkipSpaceAndComments() {
    for (;;) {
      while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' ||
                                    text_[at_] == '\r' || text_[at_] == '\f'))
        ++at_;
      if (At("//")) {
        size_t end = text_.find('\n', at_);
        at_ = end == std::string_view::npos ? text_.size() : end;
      } else if (At("/*")) {
        SkipPast("*/", 2);
      } else {
        return;
      }
    }
  }

  // Past the end mark after the opening of `openLength` characters, or to the end of the text.
  void SkipPast(std::string_view endMark, size_t openLength) {
    size_t from = at_ + openLength;
    while (true) {
      size_t end = text_.find(endMark, from);
      if (end == std::string_view::npos) {
        at_ = text_.size();
        return;
      }
      // A text block's closing quotes may follow an escaped quote.
      if (endMark[0] == '"' && end > 0 && text_[end - 1] == '\\') {
        from = end + 1;
        continue;
      }
      at_ = end + endMark.size();
      return;
    }
  }

  // A string or character literal ends at its quote or, unterminated, at the line's end.
  void SkipQuoted(char quote) {
    ++at_;
    while (at_ < text_.size() && text_[at_] != quote && text_[at_] != '\n') at_ += text_[at_] == '\\' ? 2 : 1;
    at_ = std::min(at_ + 1, text_.size());  // past the quote, or a backslash at the very end
  }

  std::string_view text_;
  size_t at_ = 0;
};

bool DeclaresType(const std::vector<std::string_view>& tokens, size_t at, std::string_view* name) {
  std::string_view keyword = tokens[at];
  if (at > 0 && tokens[at - 1] == ".") return false;
  if (at + 1 >= tokens.size() || !IsIdentifier(tokens[at + 1])) return false;
  if (keyword == "class" || keyword == "interface" || keyword == "enum") {
    *name = tokens[at + 1];
    return true;
  }
  // "record" is a keyword only where a record declaration stands: a name, then its components.
  if (keyword == "record" && at + 2 < tokens.size() && (tokens[at + 2] == "(" || tokens[at + 2] == "<")) {
    *name = tokens[at + 1];
    return true;
  }
  return false;
}

// Names joined by dots, then ";": the package; anything else is none.
std::string PackageName(const std::vector<std::string_view>& tokens, size_t at) {
  std::string name;
  for (;; at += 2) {
    if (at + 1 >= tokens.size() || !IsIdentifier(tokens[at])) return "";
    name += tokens[at];
    if (tokens[at + 1] == ";") return name;
    if (tokens[at + 1] != ".") return "";
    name += '/';
  }
}

}  // namespace

JavaSourceOutline ReadOutline(std::string_view source) {
  JavaSourceOutline outline;
  std::vector<std::string_view> tokens = Tokenizer(source).All();
  int braces = 0;
  int parentheses = 0;
  bool packageAllowed = true;  // only before imports and types
  for (size_t at = 0; at < tokens.size(); ++at) {
    std::string_view token = tokens[at];
    if (token == "{") ++braces;
    else if (token == "}" && braces > 0) --braces;
    else if (token == "(") ++parentheses;
    else if (token == ")" && parentheses > 0) --parentheses;
    if (braces > 0 || parentheses > 0) continue;
    if (token == "package" && packageAllowed) {
      outline.package = PackageName(tokens, at + 1);
      packageAllowed = false;
    } else if (token == "import") {
      packageAllowed = false;
    } else if (std::string_view name; DeclaresType(tokens, at, &name)) {
      outline.firstTopLevel = name;
      return outline;
    }
  }
  return outline;
}

}  // namespace vorel
