// The host's own terminal: single keys for the user's commands while the program's input does
// not come from it.
#pragma once

#include <termios.h>

#include <optional>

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

}  // namespace vorel
