// FormatMessageA and wsprintfA. Templates and formats are built piece by piece from the fuzzer's
// input, and each piece's expected text is made by the C library's printf from the same
// conversion, so the formatter is compared with an independent reference. Raw bytes as templates
// and formats check the rest: the formatters stay inside the caller's buffer, report the length
// they wrote and give the same text twice.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "win32.h"

namespace {

constexpr size_t kWsprintfLimit = 1024;     // bytes written at most, the terminator included
constexpr size_t kFormatMessageLimit = 128000;
constexpr int kListArguments = 16;          // values passed through a va_list
constexpr int kArrayArguments = 99;         // the highest insert number

[[noreturn]] void Finding(const char* what, const std::string& format, const std::string& expected,
                          const std::string& actual) {
  fprintf(stderr, "%s\n  format:   \"%s\"\n  expected: \"%s\" (%zu bytes)\n  actual:   \"%s\" (%zu bytes)\n", what,
          format.c_str(), expected.c_str(), expected.size(), actual.c_str(), actual.size());
  abort();
}

template <typename Value>
std::string Printf(const std::string& format, Value value) {
  int length = snprintf(nullptr, 0, format.c_str(), value);
  if (length < 0) return "<printf failed>";
  std::string text(static_cast<size_t>(length) + 1, '\0');
  snprintf(text.data(), text.size(), format.c_str(), value);
  text.resize(static_cast<size_t>(length));
  return text;
}

// ---- One printf conversion, written in the formatter's syntax and in the C library's.

enum class ValueKind { Int, Long, Int64, Text };

struct Conversion {
  std::string windows;  // flags, width, precision, size and type, without the '%'
  std::string c;        // the same for snprintf
  ValueKind kind;
  char type;
};

std::string Digits(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0: return "";
    case 1: return std::to_string(input.ConsumeIntegralInRange(100, 3000));  // wider than small buffers
    case 2: return std::to_string(input.ConsumeIntegralInRange(100000, 200000));  // past the message limit
    default: return std::to_string(input.ConsumeIntegralInRange(1, 40));
  }
}

// Only combinations that C defines, so that snprintf is a fair reference. An insert of a message
// takes any printf conversion; wsprintf documents fewer flags and types.
enum class Syntax { Insert, Wsprintf };

Conversion MakeConversion(FuzzedDataProvider& input, ValueKind kind, Syntax syntax) {
  const bool full = syntax == Syntax::Insert;
  Conversion conversion{"", "", kind, 's'};
  if (kind != ValueKind::Text) {
    const char types[] = {'d', 'i', 'u', 'x', 'X', 'c', 'o'};
    conversion.type = types[input.ConsumeIntegralInRange(0, kind == ValueKind::Int ? (full ? 6 : 5) : 4)];
  }
  const bool isChar = conversion.type == 'c';
  const bool isSigned = conversion.type == 'd' || conversion.type == 'i';
  const bool isHex = conversion.type == 'x' || conversion.type == 'X' || conversion.type == 'o';
  std::string flags;
  if (input.ConsumeBool()) flags += '-';
  if (!isChar && kind != ValueKind::Text) {
    if (input.ConsumeBool()) flags += '0';
    if (full && isSigned && input.ConsumeBool()) flags += input.ConsumeBool() ? '+' : ' ';
    if (isHex && input.ConsumeBool()) flags += '#';
  }
  std::string shape = flags + Digits(input);
  if (!isChar && input.ConsumeBool()) shape += "." + Digits(input);
  conversion.windows = conversion.c = shape;
  switch (kind) {
    case ValueKind::Int:
      if (full && !isChar && input.ConsumeBool()) {
        conversion.windows += 'h';
        conversion.c += 'h';
      }
      break;
    case ValueKind::Long:  // a Windows long has 32 bits: the values given fit them
      conversion.windows += 'l';
      break;
    case ValueKind::Int64:
      conversion.windows += !full || input.ConsumeBool() ? "I64" : "ll";
      conversion.c += "ll";
      break;
    case ValueKind::Text:
      break;
  }
  conversion.windows += conversion.type;
  conversion.c += conversion.type;
  return conversion;
}

// A value of every kind, so that one conversion can be checked whatever kind it has.
struct Value {
  int32_t integer;
  int64_t wide;
  std::string text;
};

// Text as C strings carry it: up to its first NUL.
std::string CText(FuzzedDataProvider& input, size_t longest) { return input.ConsumeRandomLengthString(longest).c_str(); }

Value MakeValue(FuzzedDataProvider& input) {
  return {input.ConsumeIntegral<int32_t>(), input.ConsumeIntegral<int64_t>(), CText(input, 40)};
}

std::string Expected(const Conversion& conversion, const Value& value) {
  const std::string format = "%" + conversion.c;
  switch (conversion.kind) {
    case ValueKind::Int:
    case ValueKind::Long: return Printf(format, value.integer);
    case ValueKind::Int64: return Printf(format, static_cast<long long>(value.wide));
    case ValueKind::Text: return Printf(format, value.text.c_str());
  }
  return {};
}

// Literal text: no '%' (the formats' own escapes are pieces of their own) and no NUL.
std::string Literal(FuzzedDataProvider& input) {
  std::string text = input.ConsumeRandomLengthString(24);
  std::string kept;
  for (char c : text)
    if (c != '%' && c != '\0') kept += c;
  return kept;
}

// ---- wsprintfA

// Every conversion of one format reads the same kind of value, so the sixteen values can be
// passed with their real type.
int CallWsprintf(char* buffer, const std::string& format, ValueKind kind, const std::vector<Value>& values) {
  std::vector<long long> wide;
  std::vector<long> longs;
  std::vector<int> ints;
  std::vector<const char*> texts;
  for (const Value& v : values) {
    wide.push_back(v.wide);
    longs.push_back(v.integer);
    ints.push_back(v.integer);
    texts.push_back(v.text.c_str());
  }
#define TOLVANE_SIXTEEN(a) a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15]
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
  switch (kind) {
    case ValueKind::Int: return wsprintfA(buffer, format.c_str(), TOLVANE_SIXTEEN(ints));
    case ValueKind::Long: return wsprintfA(buffer, format.c_str(), TOLVANE_SIXTEEN(longs));
    case ValueKind::Int64: return wsprintfA(buffer, format.c_str(), TOLVANE_SIXTEEN(wide));
    case ValueKind::Text: return wsprintfA(buffer, format.c_str(), TOLVANE_SIXTEEN(texts));
  }
#pragma clang diagnostic pop
#undef TOLVANE_SIXTEEN
  return -1;
}

void CheckWsprintfResult(const std::string& format, const std::string& expected, const char* buffer, int length) {
  const std::string actual(buffer, length < 0 ? 0 : static_cast<size_t>(length));
  if (length < 0 || static_cast<size_t>(length) >= kWsprintfLimit || buffer[length] != '\0')
    Finding("wsprintfA wrote past its limit or misreported the length", format, expected, actual);
  if (actual != expected) Finding("wsprintfA differs from printf", format, expected, actual);
}

void FuzzWsprintf(FuzzedDataProvider& input) {
  const auto kind = static_cast<ValueKind>(input.ConsumeIntegralInRange(0, 3));
  std::vector<Value> values;
  for (int i = 0; i < kListArguments; ++i) values.push_back(MakeValue(input));
  std::string format, expected;
  int used = 0;
  while (input.remaining_bytes() > 0 && used < kListArguments) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
      case 0: {
        const std::string text = Literal(input);
        format += text;
        expected += text;
        break;
      }
      case 1:
        format += "%%";
        expected += '%';
        break;
      default: {
        const Conversion conversion = MakeConversion(input, kind, Syntax::Wsprintf);
        format += "%" + conversion.windows;
        expected += Expected(conversion, values[static_cast<size_t>(used++)]);
      }
    }
  }
  if (expected.size() > kWsprintfLimit - 1) expected.resize(kWsprintfLimit - 1);
  auto buffer = std::make_unique<char[]>(kWsprintfLimit);  // exactly the documented room
  CheckWsprintfResult(format, expected, buffer.get(), CallWsprintf(buffer.get(), format, kind, values));
}

// Any bytes as the format, with texts for every value it may read (each '%' reads at most one).
void FuzzRawWsprintf(FuzzedDataProvider& input) {
  const std::string format = input.ConsumeRandomLengthString(400);
  int percents = 0;
  for (char c : format) percents += c == '%';
  if (percents > kListArguments) return;
  std::vector<Value> values;
  for (int i = 0; i < kListArguments; ++i) values.push_back({0, 0, "text" + std::to_string(i)});
  auto first = std::make_unique<char[]>(kWsprintfLimit);
  auto second = std::make_unique<char[]>(kWsprintfLimit);
  const int length = CallWsprintf(first.get(), format, ValueKind::Text, values);
  CallWsprintf(second.get(), format, ValueKind::Text, values);
  const std::string again(second.get(), length < 0 ? 0 : static_cast<size_t>(length));
  CheckWsprintfResult(format, again, first.get(), length);
}

// ---- FormatMessageA

struct Message {
  std::string text;      // the template
  std::string expected;  // what formatting it must give
  size_t expectedAtLastInsert = 0;  // the limit is checked after each insert
};

// After a bare "%N" a digit would lengthen the number and a '!' would open a conversion. Returns
// whether text was added.
bool AppendLiteral(Message& message, std::string literal, bool afterBareInsert) {
  if (afterBareInsert) {
    size_t cut = 0;
    while (cut < literal.size() && ((literal[cut] >= '0' && literal[cut] <= '9') || literal[cut] == '!')) ++cut;
    literal.erase(0, cut);
  }
  message.text += literal;
  message.expected += literal;
  return !literal.empty();
}

// Inserts reading values of the given kinds, as `kinds` says per insert number (from 1).
Message MakeMessage(FuzzedDataProvider& input, const std::vector<ValueKind>& kinds, const std::vector<Value>& values) {
  Message message;
  bool afterBareInsert = false;
  while (input.remaining_bytes() > 0) {
    const int piece = input.ConsumeIntegralInRange(0, 9);
    if (piece <= 2) {
      if (AppendLiteral(message, Literal(input), afterBareInsert)) afterBareInsert = false;
      continue;
    }
    afterBareInsert = false;
    if (piece <= 4) {
      static const char* const kEscapes[][2] = {{"%%", "%"}, {"%n", "\r\n"}, {"%r", "\r"}, {"%t", "\t"},
                                                {"%.", "."}, {"%!", "!"},    {"% ", " "}};
      const auto& escape = kEscapes[input.ConsumeIntegralInRange<size_t>(0, std::size(kEscapes) - 1)];
      message.text += escape[0];
      message.expected += escape[1];
      continue;
    }
    if (piece == 5 && input.ConsumeIntegralInRange(0, 7) == 0) {
      message.text += "%0" + Literal(input) + "%1";  // the end: nothing after it is read
      return message;
    }
    const size_t number = input.ConsumeIntegralInRange<size_t>(1, kinds.size());
    const ValueKind kind = kinds[number - 1];
    message.text += "%" + std::to_string(number);
    if (kind == ValueKind::Text && input.ConsumeBool()) {
      message.expected += values[number - 1].text;
      afterBareInsert = true;
    } else {
      const Conversion conversion = MakeConversion(input, kind, Syntax::Insert);
      message.text += "!" + conversion.windows + "!";
      message.expected += Expected(conversion, values[number - 1]);
    }
    message.expectedAtLastInsert = message.expected.size();
  }
  return message;
}

// The runner's way: the values after the template, read through a va_list.
DWORD FormatWithList(DWORD flags, const std::string& text, char* buffer, DWORD size, ...) {
  va_list arguments;
  va_start(arguments, size);
  const DWORD length = FormatMessageA(flags, text.c_str(), 0, 0, buffer, size, &arguments);
  va_end(arguments);
  return length;
}

void FuzzFormatMessage(FuzzedDataProvider& input) {
  const int mode = input.ConsumeIntegralInRange(0, 2);
  std::vector<Value> values;
  std::vector<ValueKind> kinds;
  const int count = mode == 2 ? input.ConsumeIntegralInRange(1, kArrayArguments) : kListArguments;
  for (int i = 0; i < count; ++i) {
    values.push_back(MakeValue(input));
    if (mode == 0) kinds.push_back(ValueKind::Text);
    else if (mode == 1) kinds.push_back(ValueKind::Int);
    else kinds.push_back(static_cast<ValueKind>(input.ConsumeIntegralInRange(0, 3)));
  }
  const Message message = MakeMessage(input, kinds, values);

  const bool allocate = input.ConsumeBool();
  const DWORD size = allocate ? 0 : input.ConsumeIntegralInRange<DWORD>(1, 4096);
  std::unique_ptr<char[]> buffer(allocate ? nullptr : new char[size]);
  char* allocated = nullptr;
  char* target = allocate ? reinterpret_cast<char*>(&allocated) : buffer.get();
  const DWORD flags = FORMAT_MESSAGE_FROM_STRING | (allocate ? FORMAT_MESSAGE_ALLOCATE_BUFFER : 0);
  DWORD length = 0;
  SetLastError(0);
  if (mode == 2) {
    // The documented array form: one pointer-sized value per insert, a text's address or a number.
    std::vector<DWORD_PTR> array;
    for (size_t i = 0; i < values.size(); ++i) {
      switch (kinds[i]) {
        case ValueKind::Text: array.push_back(reinterpret_cast<DWORD_PTR>(values[i].text.c_str())); break;
        case ValueKind::Int64: array.push_back(static_cast<DWORD_PTR>(values[i].wide)); break;
        default: array.push_back(static_cast<DWORD_PTR>(static_cast<uint32_t>(values[i].integer))); break;
      }
    }
    length = FormatMessageA(flags | FORMAT_MESSAGE_ARGUMENT_ARRAY, message.text.c_str(), 0, 0, target, size,
                            reinterpret_cast<va_list*>(array.data()));
  } else if (mode == 0) {
    std::vector<const char*> t;
    for (const Value& v : values) t.push_back(v.text.c_str());
    length = FormatWithList(flags, message.text, target, size, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8],
                   t[9], t[10], t[11], t[12], t[13], t[14], t[15]);
  } else {
    std::vector<int> n;
    for (const Value& v : values) n.push_back(v.integer);
    length = FormatWithList(flags, message.text, target, size, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8],
                   n[9], n[10], n[11], n[12], n[13], n[14], n[15]);
  }
  const DWORD error = GetLastError();

  std::string actual;
  if (length != 0) {
    const char* text = allocate ? allocated : buffer.get();
    if ((!allocate && length >= size) || text[length] != '\0')
      Finding("FormatMessageA wrote past the buffer or misreported the length", message.text, message.expected, "");
    actual.assign(text, length);
  }
  if (allocated) LocalFree(allocated);  // an empty text is allocated too, though its length is 0
  if (message.expectedAtLastInsert > kFormatMessageLimit) {
    if (length != 0 || error != ERROR_MORE_DATA)
      Finding("FormatMessageA did not refuse a text over its limit", message.text, "<refused>", actual);
    return;
  }
  if (!allocate && message.expected.size() + 1 > size) {
    if (length != 0 || error != ERROR_INSUFFICIENT_BUFFER)
      Finding("FormatMessageA did not refuse a buffer too small", message.text, "<refused>", actual);
    return;
  }
  // An empty text has the length 0 that also means failure.
  if (length == 0 && !message.expected.empty()) Finding("FormatMessageA failed", message.text, message.expected, "<failed>");
  if (actual != message.expected) Finding("FormatMessageA differs from printf", message.text, message.expected, actual);
}

// Any bytes as the template, with every insert number given a readable text.
void FuzzRawFormatMessage(FuzzedDataProvider& input) {
  DWORD flags = FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY;
  if (input.ConsumeBool()) flags |= FORMAT_MESSAGE_IGNORE_INSERTS;
  if (input.ConsumeBool()) flags |= input.ConsumeIntegralInRange<DWORD>(1, FORMAT_MESSAGE_MAX_WIDTH_MASK);
  const std::string text = input.ConsumeRemainingBytesAsString();
  std::vector<std::string> texts;
  std::vector<DWORD_PTR> array;
  for (int i = 0; i < kArrayArguments; ++i) texts.push_back("insert" + std::to_string(i + 1));
  for (const std::string& t : texts) array.push_back(reinterpret_cast<DWORD_PTR>(t.c_str()));

  std::string results[2];
  DWORD lengths[2];
  for (int round = 0; round < 2; ++round) {
    char* allocated = nullptr;
    lengths[round] = FormatMessageA(flags, text.c_str(), 0, 0, reinterpret_cast<char*>(&allocated), 0,
                                    reinterpret_cast<va_list*>(array.data()));
    if (!allocated) continue;
    if (lengths[round] > kFormatMessageLimit + kWsprintfLimit || allocated[lengths[round]] != '\0')
      Finding("FormatMessageA misreported the length of its text", text, "", "");
    results[round].assign(allocated, lengths[round]);
    LocalFree(allocated);
  }
  if (lengths[0] != lengths[1] || results[0] != results[1])
    Finding("FormatMessageA gave two texts for one template", text, results[0], results[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: FuzzWsprintf(input); break;
    case 1: FuzzRawWsprintf(input); break;
    case 2: FuzzFormatMessage(input); break;
    default: FuzzRawFormatMessage(input); break;
  }
  return 0;
}
