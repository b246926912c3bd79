// The line database as the console uses it: every append goes to the logical end of the text.
// The scenario appends 1,000,000 lines of 60 characters one by one, then 1,000,000 single
// characters, then 10,000 batches of 100 lines, and reports as counters the time per append
// near the start and near the end of each phase, and the memory the database holds after the
// first phase against its budget of 1.25 bytes per text byte plus 4 bytes per line. Times are
// processor time of the benchmark's thread.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <string>

#include "edtext.h"

namespace {

constexpr int32_t kWindow = 10000;  // appends timed together

void AppendAtEnd(LineDatabase* lines, const std::string& text) {
  lines->anchor = lines->caret = GetTextEnd(lines);
  lines->positionsValid = 0;
  const EditResult result = InsertText(lines, text.data(), static_cast<int32_t>(text.size()));
  if (result & OutOfMemory) abort();
  benchmark::DoNotOptimize(result);
}

void AppendMany(LineDatabase* lines, const std::string& text, int32_t count) {
  for (int32_t i = 0; i < count; ++i) AppendAtEnd(lines, text);
}

// This thread's processor time, page faults included, in nanoseconds: unlike the wall clock
// it does not count the time other programs on a busy machine take.
double ThreadNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e9 + now.tv_nsec;
}

// Nanoseconds per append over `count` appends.
double TimeAppends(LineDatabase* lines, const std::string& text, int32_t count) {
  const double start = ThreadNanoseconds();
  AppendMany(lines, text, count);
  return (ThreadNanoseconds() - start) / count;
}

std::string Lines(int32_t count) {
  std::string text;
  for (int32_t i = 0; i < count; ++i) text += std::string(60, static_cast<char>('a' + i % 26)) + "\n";
  return text;
}

void BM_ConsoleAppends(benchmark::State& state) {
  InitLineDatabaseModule(8, 0);
  for (auto _ : state) {
    LineDatabase* lines = CreateLineDatabase();
    const std::string line = Lines(1);

    AppendMany(lines, line, 10000);
    const double lineAt10k = TimeAppends(lines, line, kWindow);
    AppendMany(lines, line, 1000000 - 10000 - 2 * kWindow);
    const double lineAt1M = TimeAppends(lines, line, kWindow);
    const double memory = lines->textCapacity + 4.0 * lines->lineCapacity;
    const double budget = 1.25 * lines->textLength + 4.0 * lines->lineCount;

    const double charFirst = TimeAppends(lines, "x", kWindow);
    AppendMany(lines, "x", 1000000 - 2 * kWindow);
    const double charLast = TimeAppends(lines, "x", kWindow);

    const std::string batch = Lines(100);
    const double batchFirst = TimeAppends(lines, batch, 100);
    AppendMany(lines, batch, 10000 - 200);
    const double batchLast = TimeAppends(lines, batch, 100);

    state.counters["line_ns_at_10k"] = lineAt10k;
    state.counters["line_ns_at_1M"] = lineAt1M;
    state.counters["line_ratio"] = lineAt1M / lineAt10k;
    state.counters["char_ns_first"] = charFirst;
    state.counters["char_ns_last"] = charLast;
    state.counters["batch_ns_first"] = batchFirst;
    state.counters["batch_ns_last"] = batchLast;
    state.counters["memory_MB"] = memory / 1e6;
    state.counters["budget_MB"] = budget / 1e6;
    state.counters["memory_ratio"] = memory / budget;
    state.counters["lines_at_end"] = lines->lineCount;
    DestroyLineDatabase(lines);
  }
}
BENCHMARK(BM_ConsoleAppends)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
