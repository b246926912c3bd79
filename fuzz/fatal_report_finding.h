// For fuzzers of modules that report failed self-checks through ReportFatalError: the report
// becomes a crash, so that libFuzzer keeps the input. The runner would end with exit code 0.
// Include it in one file of the fuzzer.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

[[noreturn]] void ReportFatalError(int messageId, ...) {
  va_list inserts;
  va_start(inserts, messageId);
  const char* source = va_arg(inserts, const char*);
  const int line = va_arg(inserts, int);
  va_end(inserts);
  fprintf(stderr, "fatal report %d from %s line %d\n", messageId, source, line);
  abort();
}
