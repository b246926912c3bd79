// The project's resource compiler: turns the resource script into C++ tables. The script is one
// that Windows resource compilers read as well; this one understands the subset the runner
// uses: #define identifiers from the included header, one STRINGTABLE, ACCELERATORS tables of
// virtual keys, and ICON entries naming .ico files of one 32-bit image each.
//
//   rcgen <script.rc> <output.cpp>           the tables the runner's executable carries
//   rcgen --string-ids <script.rc> <ids.h>   names for the string table's identifiers
//
// The names of the string ids are made from the texts, so that a call site says which text it
// means: "IDS_" and the text's words in capitals, joined by "_". A word is a run of letters and
// digits; a capital after a small letter starts a new one (CreateWindow gives CREATE_WINDOW).
// Inserts ("%1", "%2!d!") are left out, and the name ends where the text's first sentence does:
// at a line break, a "(", or a "." before a space or the end. Texts that would give the same
// name all get their identifier appended (IDS_PAUSE_5001, IDS_PAUSE_5021). A name therefore
// changes only when its text does, or when another text comes to share it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Lexer {
  std::string text;
  size_t pos = 0;
  int line = 1;
  std::string file;

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
  }

  void SkipSpace() {
    while (pos < text.size()) {
      char c = text[pos];
      if (c == '\n') {
        ++line;
        ++pos;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos;
      } else if (text.compare(pos, 2, "//") == 0 || c == '#') {
        while (pos < text.size() && text[pos] != '\n') ++pos;
      } else {
        break;
      }
    }
  }

  bool AtEnd() {
    SkipSpace();
    return pos >= text.size();
  }

  bool PeekString() {
    SkipSpace();
    return pos < text.size() && text[pos] == '"';
  }

  std::string Word() {
    SkipSpace();
    size_t start = pos;
    while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_')) ++pos;
    if (start == pos) Fail("expected a word");
    return text.substr(start, pos - start);
  }

  void Expect(char c) {
    SkipSpace();
    if (pos >= text.size() || text[pos] != c) Fail(std::string("expected '") + c + "'");
    ++pos;
  }

  bool Accept(char c) {
    SkipSpace();
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }

  // A string as resource scripts write it: "" stands for a quotation mark, and the escapes
  // \n, \t, \\ and \xHH for their characters.
  std::string String() {
    Expect('"');
    std::string out;
    for (;;) {
      if (pos >= text.size() || text[pos] == '\n') Fail("unterminated string");
      char c = text[pos++];
      if (c == '"') {
        if (pos >= text.size() || text[pos] != '"') break;
        out += '"';
        ++pos;
        continue;
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos >= text.size()) Fail("unterminated escape");
      char e = text[pos++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '"': Fail("use \"\" for a quotation mark in a string");
        case '\\': out += '\\'; break;
        case 'x': {
          int value = 0;
          for (int i = 0; i < 2; ++i) {
            if (pos >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[pos]))) Fail("bad \\x escape");
            value = value * 16 + std::stoi(std::string(1, text[pos++]), nullptr, 16);
          }
          out += static_cast<char>(value);
          break;
        }
        default: Fail(std::string("unknown escape \\") + e);
      }
    }
    return out;
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::map<std::string, unsigned> ReadDefines(const std::string& path) {
  std::map<std::string, unsigned> defines;
  std::istringstream in(ReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string directive, name;
    unsigned value;
    if (words >> directive >> name >> value && directive == "#define") defines[name] = value;
  }
  return defines;
}

struct Icon {
  unsigned id;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

uint32_t Little(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// An .ico file holding one uncompressed 32-bit image: its alpha channel is the transparency, so
// the AND mask that follows the colours adds nothing and is not read. Rows are stored bottom up.
Icon ReadIcon(unsigned id, const std::string& path) {
  const std::string bytes = ReadFile(path);
  auto fail = [&](const std::string& what) -> Icon { throw std::runtime_error(path + ": " + what); };
  constexpr size_t kDirectory = 6, kEntry = 16, kInfoHeader = 40;
  if (bytes.size() < kDirectory + kEntry || Little(bytes, 0, 2) != 0 || Little(bytes, 2, 2) != 1)
    return fail("not an icon file");
  if (Little(bytes, 4, 2) != 1) return fail("an icon file must hold exactly one image");
  const size_t image = Little(bytes, kDirectory + 12, 4);
  if (image > bytes.size() || bytes.size() - image < kInfoHeader || Little(bytes, image, 4) != kInfoHeader)
    return fail("the image is not an uncompressed bitmap");
  Icon icon;
  icon.id = id;
  icon.width = static_cast<int32_t>(Little(bytes, image + 4, 4));
  icon.height = static_cast<int32_t>(Little(bytes, image + 8, 4)) / 2;  // the colours and the mask
  if (Little(bytes, image + 14, 2) != 32 || Little(bytes, image + 16, 4) != 0)
    return fail("the image must have 32 bits per pixel, uncompressed");
  if (icon.width <= 0 || icon.height <= 0 || icon.width > 256 || icon.height > 256)
    return fail("the image size is out of range");
  const size_t pixels = image + kInfoHeader;
  const size_t count = static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height);
  if (bytes.size() - pixels < count * 4) return fail("the image is cut short");
  icon.pixels.resize(count);
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x)
      icon.pixels[static_cast<size_t>(y * icon.width + x)] =
          Little(bytes, pixels + 4 * static_cast<size_t>((icon.height - 1 - y) * icon.width + x), 4);
  return icon;
}

std::string Escaped(const std::string& s) {
  std::string out;
  char buf[8];
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct Accelerators {
  unsigned id;
  std::vector<std::string> entries;
};

struct Script {
  std::map<unsigned, std::string> strings;
  std::vector<Accelerators> accelerators;
  std::vector<Icon> icons;
};

Script ReadScript(const std::string& scriptPath) {
  Lexer lex{ReadFile(scriptPath), 0, 1, scriptPath};
  const std::string dir = DirectoryOf(scriptPath);
  std::map<std::string, unsigned> defines;
  {
    std::istringstream in(lex.text);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("#include \"", 0) == 0) {
        auto more = ReadDefines(dir + line.substr(10, line.find('"', 10) - 10));
        defines.insert(more.begin(), more.end());
      }
    }
  }
  auto number = [&](const std::string& word) -> unsigned {
    if (std::isdigit(static_cast<unsigned char>(word[0]))) return static_cast<unsigned>(std::stoul(word));
    auto it = defines.find(word);
    if (it == defines.end()) lex.Fail("unknown identifier " + word);
    return it->second;
  };

  Script script;
  auto& [strings, accelerators, icons] = script;
  while (!lex.AtEnd()) {
    std::string first = lex.Word();
    if (first == "STRINGTABLE") {
      if (lex.Word() != "BEGIN") lex.Fail("expected BEGIN");
      for (;;) {
        std::string word = lex.Word();
        if (word == "END") break;
        unsigned id = number(word);
        if (!strings.emplace(id, lex.String()).second) lex.Fail("string " + word + " defined twice");
      }
      continue;
    }
    unsigned id = number(first);
    std::string kind = lex.Word();
    if (kind == "ICON") {
      icons.push_back(ReadIcon(id, dir + lex.String()));
    } else if (kind == "ACCELERATORS") {
      Accelerators table{id, {}};
      if (lex.Word() != "BEGIN") lex.Fail("expected BEGIN");
      while (lex.PeekString()) {
        std::string key = lex.String();
        if (key.size() != 1) lex.Fail("a key is one character");
        lex.Expect(',');
        unsigned command = number(lex.Word());
        std::string flags = "0x01";  // FVIRTKEY
        while (lex.Accept(',')) {
          std::string flag = lex.Word();
          if (flag == "VIRTKEY") continue;
          if (flag == "CONTROL") flags += " | 0x08";
          else if (flag == "ALT") flags += " | 0x10";
          else if (flag == "SHIFT") flags += " | 0x04";
          else lex.Fail("unknown accelerator flag " + flag);
        }
        table.entries.push_back("{" + flags + ", " + std::to_string(static_cast<unsigned char>(key[0])) + ", " +
                                std::to_string(command) + "}");
      }
      if (lex.Word() != "END") lex.Fail("expected END");
      accelerators.push_back(table);
    } else {
      lex.Fail("unknown resource kind " + kind);
    }
  }
  return script;
}

std::string ResourceTables(const Script& script, const std::string& scriptPath) {
  const auto& [strings, accelerators, icons] = script;
  std::ostringstream out;
  out << "// Generated from " << scriptPath << " by rcgen; do not edit.\n"
      << "#include \"win32_resources.h\"\n\nnamespace {\nusing namespace tolvane::resources;\n\n"
      << "const StringEntry strings[] = {\n";
  for (auto& [id, text] : strings)
    out << "  {" << id << ", \"" << Escaped(text) << "\", " << text.size() << "},\n";
  out << "};\n\n";
  for (auto& table : accelerators) {
    out << "const AcceleratorEntry accelerators" << table.id << "[] = {\n";
    for (auto& e : table.entries) out << "  " << e << ",\n";
    out << "};\n";
  }
  out << "const AcceleratorTable acceleratorTables[] = {\n";
  for (auto& table : accelerators)
    out << "  {" << table.id << ", accelerators" << table.id << ", " << table.entries.size() << "},\n";
  if (accelerators.empty()) out << "  {0, nullptr, 0},\n";
  out << "};\n\n";
  for (auto& icon : icons) {
    out << "const uint32_t icon" << icon.id << "[] = {";
    for (size_t i = 0; i < icon.pixels.size(); ++i) {
      if (i % 8 == 0) out << "\n ";
      char buf[16];
      std::snprintf(buf, sizeof buf, " 0x%08x,", icon.pixels[i]);
      out << buf;
    }
    out << "\n};\n";
  }
  out << "const IconImage icons[] = {\n";
  for (auto& icon : icons)
    out << "  {" << icon.id << ", " << icon.width << ", " << icon.height << ", icon" << icon.id << "},\n";
  if (icons.empty()) out << "  {0, 0, 0, nullptr},\n";
  out << "};\n\n}  // namespace\n\n"
      << "extern const tolvane::resources::Table tolvaneResources = {strings, " << strings.size()
      << ", acceleratorTables, " << accelerators.size() << ", icons, " << icons.size() << "};\n";
  return out.str();
}

// The words of a text up to the end of its first sentence, as the name scheme above reads them.
std::vector<std::string> NameWords(const std::string& text) {
  std::vector<std::string> words(1);
  auto endWord = [&] {
    if (!words.back().empty()) words.emplace_back();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool sentenceEnds = c == '.' && (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\n');
    if (c == '\n' || c == '(' || sentenceEnds) break;
    if (c == '%') {  // an insert: "%%", "%n", or a number with an optional "!printf!" part
      endWord();
      if (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
        while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) ++i;
        if (i + 1 < text.size() && text[i + 1] == '!') {
          size_t closing = text.find('!', i + 2);
          i = closing == std::string::npos ? text.size() : closing;
        }
      } else {
        ++i;
      }
      continue;
    }
    if (c >= 0x80 || !std::isalnum(c)) {
      endWord();
      continue;
    }
    bool afterSmallLetter = !words.back().empty() && std::islower(static_cast<unsigned char>(text[i - 1]));
    if (std::isupper(c) && afterSmallLetter) endWord();
    words.back() += static_cast<char>(std::toupper(c));
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

std::string IdName(const std::string& text) {
  std::string name = "IDS";
  for (const auto& word : NameWords(text)) name += "_" + word;
  return name;
}

// The text's beginning for a comment: its first line, at most 100 characters, printable ASCII
// only, and never ending in a backslash, which would carry the comment on to the next line.
std::string CommentText(const std::string& text) {
  constexpr size_t kLongest = 100;
  size_t end = std::min(text.find('\n'), kLongest);
  std::string line;
  for (unsigned char c : text.substr(0, end)) line += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
  if (end < text.size()) line += " ...";
  if (!line.empty() && line.back() == '\\') line += ' ';
  return line;
}

std::string StringIdHeader(const Script& script, const std::string& scriptPath) {
  std::map<std::string, int> uses;
  for (const auto& [id, text] : script.strings) ++uses[IdName(text)];
  std::ostringstream out;
  std::string scriptName = scriptPath.substr(scriptPath.rfind('/') + 1);
  out << "// Names of the string table's identifiers, generated from " << scriptName
      << " by rcgen --string-ids (the\n// scheme is described there); do not edit.\n#pragma once\n\nenum StringId : int {\n";
  for (const auto& [id, text] : script.strings) {
    std::string name = IdName(text);
    if (name == "IDS" || uses[name] > 1) name += "_" + std::to_string(id);
    out << "  // \"" << CommentText(text) << "\"\n  " << name << " = " << id << ",\n";
  }
  out << "};\n";
  return out.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  bool stringIds = argc == 4 && std::string(argv[1]) == "--string-ids";
  if (argc != 3 && !stringIds) {
    std::cerr << "usage: rcgen <script.rc> <output.cpp>\n       rcgen --string-ids <script.rc> <output.h>\n";
    return 2;
  }
  try {
    const std::string scriptPath = argv[argc - 2];
    Script script = ReadScript(scriptPath);
    WriteText(argv[argc - 1], stringIds ? StringIdHeader(script, scriptPath) : ResourceTables(script, scriptPath));
  } catch (const std::exception& e) {
    std::cerr << "rcgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
