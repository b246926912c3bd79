// The hand-over of input lines: a Java thread asks for a line and waits; the runner answers once
// per request, with one line or, for input from a file, a block of whole lines that the later
// reads take one by one without asking again. Requests are served one at a time, whatever the
// number of reading threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tolvane::bridge {

struct InputAnswer {
  std::string line;                  // ends with "\n"; empty at end of input
  std::optional<std::string> error;  // set when the read must fail instead
};

class LineExchange {
 public:
  // Waits for this thread's turn and gives it the next line of the runner's last block. With
  // none left, runs `announce` (which tells the runner that a line is wanted) and waits for the
  // answer. `taken` runs, still in this thread's turn, for each line taken from a block whose
  // lines are echoed, so that the echoes keep the order of the reads.
  InputAnswer Request(const std::function<void()>& announce, const std::function<void(const std::string&)>& taken);

  // The runner's answer: one line, or with `block` whole lines for this and later requests
  // (echoed through `taken` when `echo`). False, and nothing kept, when no request is waiting.
  bool Answer(const char* line, size_t length, bool block = false, bool echo = false);
  // Makes the next empty answer a failed read with this message; lines answered before it are
  // still delivered as lines.
  void SetError(std::string message);

 private:
  enum State : uint32_t { kIdle, kWaiting, kAnswering, kAnswered };

  // The next line of block_, or empty when every line was taken.
  std::string TakeFromBlock();

  std::mutex turn_;  // held by the requesting thread for its whole request
  // kWaiting while a request waits; the runner's answer moves it through kAnswering, while it
  // fills answer_, to kAnswered. The waiting thread sleeps on it.
  std::atomic<uint32_t> state_{kIdle};
  InputAnswer answer_;
  bool answerIsBlock_ = false;
  bool answerEchoed_ = false;
  // The lines still to be taken and whether they are echoed; only the thread holding turn_
  // touches them.
  std::string block_;
  size_t blockNext_ = 0;
  bool blockEchoed_ = false;
  std::mutex errorLock_;
  std::optional<std::string> pendingError_;
};

}  // namespace tolvane::bridge
