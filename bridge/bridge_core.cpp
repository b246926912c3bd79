#include "bridge_core.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <utility>

#include "bridge_log.h"
#include "output_capture.h"
#include "output_queue.h"
#include "runner_events.h"
#include "win32_kernel.h"

namespace tolvane::bridge {
namespace {

// Built on first use and never destroyed: when the program ends the VM with System.exit, the
// process's exit handlers run while Java threads may still wait inside the bridge.
template <typename T>
class Immortal {
 public:
  template <typename... Args>
  explicit Immortal(Args&&... args) {
    ::new (storage_) T(std::forward<Args>(args)...);
  }
  T& operator*() { return *std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

OutputQueue& Output() {
  static Immortal<OutputQueue> queue(kOutputCapacity);
  return *queue;
}

LineExchange& Input() {
  static Immortal<LineExchange> exchange;
  return *exchange;
}

RunnerEvents& Events() {
  static Immortal<RunnerEvents> events;
  return *events;
}

OutputCapture& Capture() {
  static Immortal<OutputCapture> capture;
  return *capture;
}

std::mutex takeLock;  // one taker at a time, so a block's size matches what it receives
std::atomic<bool> inputWithoutWaiting{false};

void QueueOutput(const char* data, size_t length) {
  Output().Append(data, length, [] { Events().SignalOutputAvailable(); });
}

// A block of `count` + 1 bytes, or a smaller one when memory is short (the rest stays queued and
// the runner is woken again). Only a failure to allocate even one byte gives none.
HGLOBAL AllocateBlock(size_t& count) {
  for (;;) {
    if (HGLOBAL block = GlobalAlloc(GMEM_FIXED, count + 1)) return block;
    if (count == 0) return nullptr;
    count /= 2;
  }
}

}  // namespace

bool ConnectToRunner(std::string& problem) { return Events().Open(problem); }

void WriteOutput(const char* data, size_t length) {
  if (!Capture().Active()) return QueueOutput(data, length);
  Capture().InOrder([&] { QueueOutput(data, length); });
}

int CaptureStandardOutput() {
  if (!Events().IsOpen()) return -1;
  int ownError = Capture().Start(QueueOutput);
  if (ownError >= 0) LogLine(213, "Descriptors 1 and 2 captured as program output");
  return ownError;
}

HGLOBAL TakeWrittenOutput() {
  std::lock_guard guard(takeLock);
  size_t wanted = Output().Size();
  size_t count = wanted;
  HGLOBAL block = AllocateBlock(count);
  if (!block) {
    LogLine(212, "No memory for an output block of %zu bytes", wanted + 1);
    return nullptr;
  }
  if (count < wanted) LogLine(212, "Output handed over in a smaller block (%zu of %zu bytes): memory is short", count, wanted);
  char* text = static_cast<char*>(block);
  text[Output().TakeInto(text, count)] = '\0';
  // Bytes queued after the size was read found the queue non-empty, so their writers woke
  // nobody: the runner is woken again for them here.
  if (Output().Size() > 0) Events().SignalOutputAvailable();
  return block;
}

bool OutputPending() {
  // Bytes another thread is taking from the capture now are pending too.
  if (Capture().Active() && !Capture().TryTake()) return true;
  return Output().Pending();
}

void SetInputWithoutWaiting(bool yes) { inputWithoutWaiting = yes; }

bool InputWithoutWaiting() { return inputWithoutWaiting; }

InputAnswer ReadInputLine() {
  // Output queued before the request needs no wait here: the runner takes output first whenever
  // both events are set, so a prompt still reaches it before its line is asked for, without a
  // hand-over between the threads for every line. An echoed line from a block is queued as the
  // read takes it, so it stands among the output where the runner's own echo would.
  InputAnswer answer = Input().Request(
      [] {
        LogLine(203, "Input line requested");
        Events().SignalLineWanted();
      },
      [](const std::string& line) { WriteOutput(line.data(), line.size()); });
  if (answer.error)
    LogLine(206, "Read error passed to the program: \"%s\"", answer.error->c_str());
  else if (answer.line.empty())
    LogLine(205, "End of input");
  else
    LogLine(204, "Input line received (%zu bytes)", answer.line.size());
  return answer;
}

bool AnswerInputLine(const char* line, size_t length) {
  if (Input().Answer(line, length)) return true;
  LogLine(207, "Input line ignored: no read is waiting for it");
  return false;
}

bool AnswerInputBlock(const char* lines, size_t length, bool echo) {
  if (Input().Answer(lines, length, true, echo)) return true;
  LogLine(207, "Input lines ignored: no read is waiting for them");
  return false;
}

void SetInputError(std::string message) { Input().SetError(std::move(message)); }

}  // namespace tolvane::bridge
