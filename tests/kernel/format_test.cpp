#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/text_encoding.h"
#include "win32.h"

namespace {

// Formats through the va_list form, the way the runner passes its inserts.
std::string Format(const char* text, ...) {
  va_list arguments;
  va_start(arguments, text);
  char* out = nullptr;
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, text, 0, 0,
                                reinterpret_cast<LPSTR>(&out), 0, &arguments);
  va_end(arguments);
  if (length == 0) return "<failed>";
  std::string result(out, length);
  EXPECT_EQ(strlen(out), length);
  LocalFree(out);
  return result;
}

TEST(FormatMessage, InsertsEscapesAndConversions) {
  EXPECT_EQ(Format("Unable to load \"%1\"\n\nError Message=%2\nError Code=%3!d!", "/x/tldll.dll", "No such file", 2),
            "Unable to load \"/x/tldll.dll\"\n\nError Message=No such file\nError Code=2");
  EXPECT_EQ(Format("%2 before %1", "one", "two"), "two before one");
  EXPECT_EQ(Format("%1!d!/%1!d!", -5), "-5/-5");
  EXPECT_EQ(Format("[%1!5s!][%1!-5s!]", "ab"), "[   ab][ab   ]");
  EXPECT_EQ(Format("%1!04x! %2!u!", 255, 4000000000u), "00ff 4000000000");
  EXPECT_EQ(Format("100%% sure%. and%! %n next"), "100% sure. and! \r\n next");
  EXPECT_EQ(Format("cut here%0 never shown"), "cut here");
  EXPECT_EQ(Format("tab%tbreak%r"), "tab\tbreak\r");
  // An insert's own percent signs are text, never read as inserts.
  EXPECT_EQ(Format("\"%1\"", "-cp %1 %2!d! 50%"), "\"-cp %1 %2!d! 50%\"");
}

TEST(FormatMessage, InsertsBeyondNine) {
  EXPECT_EQ(Format("%4!d! %5!d! %6!d! %7!d! %8!d! %9!d! %10!d! %11!d!", "src\\edtext", 120, 0, 1, 2, 3, 4, 5, 6, 7, 8),
            "1 2 3 4 5 6 7 8");
}

TEST(FormatMessage, IgnoreInsertsAndArgumentArray) {
  char buffer[64];
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, "%1 and %2!d!", 0, 0, buffer,
                           sizeof buffer, nullptr),
            0u);
  EXPECT_STREQ(buffer, "%1 and %2!d!");

  DWORD_PTR values[] = {reinterpret_cast<DWORD_PTR>("text"), 42};
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%1=%2!d!", 0, 0, buffer,
                           sizeof buffer, reinterpret_cast<va_list*>(values)),
            0u);
  EXPECT_STREQ(buffer, "text=42");
}

TEST(FormatMessage, FailsCleanly) {
  char small[4];
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "too long for it", 0, 0, small, sizeof small, nullptr), 0u);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "%1!*s!", 0, 0, small, sizeof small, nullptr), 0u);
  EXPECT_EQ(Format("%1!f!", 1.5), "<failed>");
}

struct WsprintfCase {
  std::string expected;
  std::string actual;
};

std::string Wsprintf(const char* format, ...) {
  char buffer[2048];
  va_list arguments;
  va_start(arguments, format);
  int length = wvsprintfA(buffer, format, arguments);
  va_end(arguments);
  EXPECT_EQ(static_cast<size_t>(length), strlen(buffer));
  return buffer;
}

TEST(Wsprintf, Conversions) {
  const WsprintfCase cases[] = {
      {"[101] From Tolvane: Current directory = \"/home\"",
       Wsprintf("[101] From Tolvane: Current directory = \"%s\"", "/home")},
      {"-Xmx64m", Wsprintf("-Xmx%dm", 64)},
      {"-7 4294967289 fffffff9 FFFFFFF9", Wsprintf("%d %u %x %X", -7, -7, -7, -7)},
      {"[  42][42  ][0042][c]", Wsprintf("[%4d][%-4d][%04d][%c]", 42, 42, 42, 'c')},
      {"[ab   ][abc]", Wsprintf("[%-5s][%.3s]", "ab", "abcdef")},
      {"50% of %d", Wsprintf("50%% of %s", "%d")},
      {"(null)", Wsprintf("%s", static_cast<const char*>(nullptr))},
      {"12345678901", Wsprintf("%I64d", 12345678901LL)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// Fields wider than any small buffer are made whole, then cut with the rest of the text.
TEST(Formatters, WideFields) {
  EXPECT_EQ(Wsprintf("%200d|", 5), std::string(199, ' ') + "5|");
  EXPECT_EQ(Wsprintf("%-.300x|", 255), std::string(298, '0') + "ff|");
  EXPECT_EQ(Wsprintf("%99999999999d", 7), std::string(1023, ' '));
  EXPECT_EQ(Format("%1!150d!", -3), std::string(148, ' ') + "-3");
  EXPECT_EQ(Format("%1!200000d!", 1), "<failed>");  // longer than a message may be
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
}

TEST(Wsprintf, CutsAt1024BytesWithTheTerminator) {
  std::string long_text(3000, 'x');
  std::string out = Wsprintf("ab%s", long_text.c_str());
  EXPECT_EQ(out.size(), 1023u);
  EXPECT_EQ(out.substr(0, 3), "abx");
}

TEST(TextEncoding, Cp1252AndUtf8) {
  EXPECT_EQ(tolvane::Cp1252ToUtf8("caf\xe9 \x80 \x93q\x94"), "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d");
  EXPECT_EQ(tolvane::Utf8ToCp1252("caf\xc3\xa9 \xe2\x82\xac \xe4\xb8\xad \xff"), "caf\xe9 \x80 ? ?");
  EXPECT_EQ(tolvane::ToUtf8("/home/\xc3\x9c" "bung"), "/home/\xc3\x9c" "bung");  // already UTF-8: unchanged
  EXPECT_EQ(tolvane::ToUtf8("\xdc" "bung"), "\xc3\x9c" "bung");                // code page 1252
  EXPECT_FALSE(tolvane::IsValidUtf8("\xc3"));
  EXPECT_FALSE(tolvane::IsValidUtf8("\xed\xa0\x80"));  // a surrogate
}

}  // namespace
