// Code page 1252, the runner's text encoding, and UTF-8, the encoding of the X server and of the
// terminal. The runner's texts stay single bytes; conversion happens at those boundaries.
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// Unicode code point of a code page 1252 byte; 0 for the five bytes the code page leaves undefined.
char32_t Cp1252ToCodePoint(unsigned char byte);
// The code page 1252 byte of a code point, or '?' when the code page has none.
unsigned char CodePointToCp1252(char32_t codePoint);

std::string Cp1252ToUtf8(std::string_view text);
// Undecodable bytes and characters outside the code page become '?'.
std::string Utf8ToCp1252(std::string_view text);
bool IsValidUtf8(std::string_view text);
// For messages that mix the runner's texts with file names, which are UTF-8 on Linux: a text
// that is valid UTF-8 passes unchanged, any other is read as code page 1252.
std::string ToUtf8(std::string_view text);

}  // namespace tolvane
