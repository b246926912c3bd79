// The process entry point: builds the Windows-style command line from the arguments and calls
// the program's WinMain. An argument with a space is quoted with '"', or with the byte 0xFF when
// it holds a '"' itself, the two quotes the runner's tokenizer knows.
#include <signal.h>

#include <string>

#include "kernel_internal.h"

namespace {

std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    std::string argument = argv[i];
    bool needsQuotes = argument.empty() || argument.find(' ') != std::string::npos;
    if (!needsQuotes) {
      line += argument;
      continue;
    }
    char quote = argument.find('"') == std::string::npos ? '"' : '\xff';
    line += quote;
    line += argument;
    line += quote;
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  // A write to a pipe whose reader is gone must fail with an error, as on Windows, not kill us.
  signal(SIGPIPE, SIG_IGN);
  static std::string commandLine = JoinArguments(argc, argv);
  constexpr int kShowDefault = 10;
  int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), kShowDefault);
  ExitProcess(static_cast<UINT>(result));
}
