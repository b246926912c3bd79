#include "terminal.h"

#include <unistd.h>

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

}  // namespace vorel
