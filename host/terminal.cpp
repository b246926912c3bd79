#include "terminal.h"

#include <unistd.h>

#include "common/text_encoding.h"

namespace vorel {

KeyMode::KeyMode() {
  termios current;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &current) != 0) return;
  saved_ = current;
  current.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // Ctrl+C still interrupts
  current.c_cc[VMIN] = 1;
  current.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &current);
}

KeyMode::~KeyMode() {
  if (saved_) tcsetattr(STDIN_FILENO, TCSANOW, &*saved_);
}

std::string TypedText::FromTerminal(std::string_view bytes) {
  pending_.append(bytes);
  // A lead byte among the last three whose sequence is longer than what follows it is kept.
  size_t complete = pending_.size();
  for (size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
    auto byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
    if (byte < 0x80) break;
    if (byte < 0xC0) continue;
    size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    if (length > back) complete = pending_.size() - back;
    break;
  }
  std::string text = tolvane::Utf8ToCp1252(std::string_view(pending_).substr(0, complete));
  pending_.erase(0, complete);
  return text;
}

std::string ToTerminal(std::string_view text) { return tolvane::Cp1252ToUtf8(text); }

}  // namespace vorel
