// The host's own terminal: single keys for the user's commands while the program's input does
// not come from it, and the text that crosses between it and the runner.
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

namespace vorel {

// Puts a terminal on standard input into single-key mode without echo for its lifetime.
class KeyMode {
 public:
  KeyMode();
  ~KeyMode();
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;
  bool Active() const { return saved_.has_value(); }

 private:
  std::optional<termios> saved_;
};

// The terminal speaks UTF-8 and the runner code page 1252: what the user types is converted on
// its way in, as the window layer converts at the X server.
class TypedText {
 public:
  // The code page 1252 text of the bytes read; a character whose bytes are cut off at the end
  // waits for the next read.
  std::string FromTerminal(std::string_view bytes);

 private:
  std::string pending_;
};

// What the runner writes, as the terminal shows it.
std::string ToTerminal(std::string_view text);

}  // namespace vorel
