// FormatMessageA and wsprintfA: the documented insert and conversion rules, formatted piece by
// piece with the C library.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel_internal.h"

namespace {

constexpr size_t kWsprintfLimit = 1024;  // bytes, the terminating NUL included
constexpr size_t kFormatMessageLimit = 128000;
// Field widths and precisions beyond this count as this. Both formatters cut their text far
// sooner, so the text they keep is the same, and the C library is never asked for a field wider
// than it can count.
constexpr unsigned long kLargestField = 1ul << 24;

// One printf conversion as FormatMessage and wsprintf accept it: flags, width, precision,
// a size prefix and the type letter.
struct Conversion {
  std::string flags;
  std::string width;
  std::string precision;  // with its dot
  bool wide64 = false;    // I64 or ll
  bool longSize = false;  // l
  bool shortSize = false; // h
  char type = 's';
};

// A run of digits, read up to kLargestField; empty when there is none.
std::string FieldNumber(const char*& p) {
  if (*p < '0' || *p > '9') return {};
  unsigned long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = std::min(value * 10 + static_cast<unsigned long>(*p - '0'), kLargestField);
  return std::to_string(value);
}

// Parses a conversion body (without the leading '%'); returns false on something unsupported.
bool ParseConversion(const char*& p, Conversion& c) {
  while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') c.flags += *p++;
  c.width = FieldNumber(p);
  if (*p == '.') {
    ++p;
    c.precision = "." + FieldNumber(p);
  }
  if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
    c.wide64 = true;
    p += 3;
  } else if (p[0] == 'l' && p[1] == 'l') {
    c.wide64 = true;
    p += 2;
  } else if (*p == 'l' || *p == 'w') {
    c.longSize = true;
    ++p;
  } else if (*p == 'h') {
    c.shortSize = true;
    ++p;
  }
  if (!*p) return false;
  c.type = *p++;
  return true;
}

bool IsIntegerType(char type) {
  return type == 'd' || type == 'i' || type == 'u' || type == 'x' || type == 'X' || type == 'o' || type == 'c' ||
         type == 'C';
}

// Appends what the C library makes of one conversion, keeping at most `room` bytes of `out` in
// all; false when the library cannot format it.
template <typename Value>
bool AppendFormatted(std::string& out, const std::string& printfFormat, Value value, size_t room) {
  const int length = std::snprintf(nullptr, 0, printfFormat.c_str(), value);
  if (length < 0) return false;
  const size_t at = out.size();
  const size_t kept = std::min(static_cast<size_t>(length), room > at ? room - at : 0);
  out.resize(at + kept + 1);
  std::snprintf(out.data() + at, kept + 1, printfFormat.c_str(), value);
  out.resize(at + kept);
  return true;
}

// Formats one value; integers come as 64-bit raw values and are narrowed as the size prefix says.
bool AppendInteger(std::string& out, const Conversion& c, uint64_t raw, size_t room) {
  std::string printfFormat = "%" + c.flags + c.width + c.precision;
  char type = c.type;
  if (type == 'c' || type == 'C')
    return AppendFormatted(out, printfFormat + "c", static_cast<int>(static_cast<unsigned char>(raw)), room);
  if (c.wide64) {
    printfFormat += "ll";
    printfFormat += type;
    if (type == 'd' || type == 'i') return AppendFormatted(out, printfFormat, static_cast<long long>(raw), room);
    return AppendFormatted(out, printfFormat, static_cast<unsigned long long>(raw), room);
  }
  printfFormat += type;
  if (type == 'd' || type == 'i') {
    int value = c.shortSize ? static_cast<short>(raw) : static_cast<int>(static_cast<uint32_t>(raw));
    return AppendFormatted(out, printfFormat, value, room);
  }
  unsigned value = c.shortSize ? static_cast<unsigned short>(raw) : static_cast<uint32_t>(raw);
  return AppendFormatted(out, printfFormat, value, room);
}

bool AppendString(std::string& out, const Conversion& c, const char* text, size_t room) {
  return AppendFormatted(out, "%" + c.flags + c.width + c.precision + "s", text ? text : "(null)", room);
}

// ---- FormatMessage

struct Insert {
  bool used = false;
  Conversion conversion;  // the first use decides how the argument is read
};

// Reads the template's inserts to learn how to fetch each argument from a va_list in order.
bool CollectInserts(const char* text, std::vector<Insert>& inserts) {
  for (const char* p = text; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p < '1' || *p > '9') {
      if (!*p) break;
      continue;
    }
    int number = *p - '0';
    if (p[1] >= '0' && p[1] <= '9') number = number * 10 + (*++p - '0');
    Conversion c;
    if (p[1] == '!') {
      const char* q = p + 2;
      if (!ParseConversion(q, c) || *q != '!' || c.width.find('*') != std::string::npos) return false;
      p = q;
    }
    if (inserts.size() <= static_cast<size_t>(number)) inserts.resize(static_cast<size_t>(number) + 1);
    if (!inserts[number].used) inserts[number] = {true, c};
  }
  return true;
}

struct Argument {
  uint64_t integer = 0;
  const char* text = nullptr;
};

bool FormatFromString(const char* text, DWORD flags, va_list* arguments, std::string& out) {
  const bool ignoreInserts = flags & FORMAT_MESSAGE_IGNORE_INSERTS;
  const bool argumentArray = flags & FORMAT_MESSAGE_ARGUMENT_ARRAY;
  std::vector<Insert> inserts;
  std::vector<Argument> values;
  if (!ignoreInserts) {
    if (!CollectInserts(text, inserts)) return false;
    values.resize(inserts.size());
    if (inserts.size() > 1 && !arguments) return false;
    if (argumentArray) {
      auto* array = reinterpret_cast<const DWORD_PTR*>(arguments);
      for (size_t i = 1; i < inserts.size(); ++i) {
        values[i].integer = array[i - 1];
        values[i].text = reinterpret_cast<const char*>(array[i - 1]);
      }
    } else if (inserts.size() > 1) {
      va_list list;
      va_copy(list, *arguments);
      for (size_t i = 1; i < inserts.size(); ++i) {
        const Conversion& c = inserts[i].conversion;
        if (inserts[i].used && IsIntegerType(c.type) && !c.wide64) {
          values[i].integer = static_cast<uint32_t>(va_arg(list, int));
        } else if (inserts[i].used && IsIntegerType(c.type)) {
          values[i].integer = va_arg(list, unsigned long long);
        } else {
          values[i].text = va_arg(list, const char*);  // a string, or a slot nobody reads
        }
      }
      va_end(list);
    }
  }

  const unsigned maxWidth = flags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') {
      if (maxWidth != 0 && (*p == '\r' || *p == '\n')) {
        // With a maximum width the definition's own line breaks become spaces.
        if (*p == '\r' && p[1] == '\n') ++p;
        out += ' ';
      } else {
        out += *p;
      }
      continue;
    }
    char next = p[1];
    if (!next) {
      out += '%';
      break;
    }
    if (ignoreInserts && next >= '1' && next <= '9') {
      out += '%';
      continue;
    }
    ++p;
    switch (next) {
      case '0': return true;  // ends the message without a final line break
      case 'n': out += "\r\n"; continue;
      case 'r': out += '\r'; continue;
      case 't': out += '\t'; continue;
      case 'b': out += ' '; continue;
      default: break;
    }
    if (next < '1' || next > '9') {
      out += next;  // %%, %., %!, "% " and any other character stand for themselves
      continue;
    }
    int number = next - '0';
    if (p[1] >= '0' && p[1] <= '9') number = number * 10 + (*++p - '0');
    Conversion c;
    if (p[1] == '!') {
      const char* q = p + 2;
      ParseConversion(q, c);
      p = q;
    }
    const Argument& value = values[static_cast<size_t>(number)];
    // One byte past the limit is kept, to tell a text that reached it from one that went over.
    const size_t room = kFormatMessageLimit + 1;
    bool formatted = false;
    if (IsIntegerType(c.type))
      formatted = AppendInteger(out, c, value.integer, room);
    else if (c.type == 's')
      formatted = AppendString(out, c, value.text, room);
    if (!formatted) return false;  // floating point and other conversions are not part of the insert rules
    if (out.size() > kFormatMessageLimit) {
      SetLastError(ERROR_MORE_DATA);
      return false;
    }
  }
  return true;
}

// ---- wsprintf

std::string FormatWsprintf(const char* format, va_list arguments) {
  std::string out;
  for (const char* p = format; *p && out.size() < kWsprintfLimit; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    const char* start = ++p;
    Conversion c;
    if (!ParseConversion(p, c)) break;
    --p;  // the loop steps past the type letter
    if (c.type == '%' && p == start) {
      out += '%';
    } else if (IsIntegerType(c.type)) {
      if (c.wide64)
        AppendInteger(out, c, va_arg(arguments, unsigned long long), kWsprintfLimit);
      else if (c.longSize)
        AppendInteger(out, c, static_cast<uint64_t>(va_arg(arguments, unsigned long)), kWsprintfLimit);
      else
        AppendInteger(out, c, static_cast<uint32_t>(va_arg(arguments, int)), kWsprintfLimit);
    } else if (c.type == 's' || c.type == 'S') {
      AppendString(out, c, va_arg(arguments, const char*), kWsprintfLimit);
    } else if (c.type == 'p') {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%016llX", static_cast<unsigned long long>(
                                                          reinterpret_cast<uintptr_t>(va_arg(arguments, void*))));
      out += buffer;
    } else {
      out += c.type;  // unknown types are copied, as documented
    }
  }
  return out;
}

}  // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     va_list* arguments) {
  std::string text;
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    if (!source) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    text = static_cast<const char*>(source);
  } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
    text = strerror(static_cast<int>(messageId));
    flags |= FORMAT_MESSAGE_IGNORE_INSERTS;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }

  std::string out;
  if (!FormatFromString(text.c_str(), flags, arguments, out)) {
    if (GetLastError() != ERROR_MORE_DATA) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }

  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    size_t bytes = out.size() + 1 > size ? out.size() + 1 : size;
    auto* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, bytes));
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    memcpy(block, out.c_str(), out.size() + 1);
    *reinterpret_cast<char**>(buffer) = block;
  } else {
    if (!buffer || out.size() + 1 > size) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    memcpy(buffer, out.c_str(), out.size() + 1);
  }
  return static_cast<DWORD>(out.size());
}

int wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments) {
  va_list list;
  va_copy(list, arguments);
  std::string out = FormatWsprintf(format, list);
  va_end(list);
  if (out.size() > kWsprintfLimit - 1) out.resize(kWsprintfLimit - 1);
  memcpy(buffer, out.c_str(), out.size() + 1);
  return static_cast<int>(out.size());
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = wvsprintfA(buffer, format, arguments);
  va_end(arguments);
  return length;
}
