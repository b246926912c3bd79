// The hand-over of input lines: a Java thread asks for a line and waits; the runner answers once
// per request. Requests are served one at a time, whatever the number of reading threads.
#pragma once

#include <condition_variable>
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
  // Waits for this thread's turn, runs `announce` (which tells the runner that a line is
  // wanted) and waits for the answer.
  InputAnswer Request(const std::function<void()>& announce);

  // The runner's answer. False, and nothing kept, when no request is waiting.
  bool Answer(const char* line, size_t length);
  // Makes the next empty answer a failed read with this message; lines answered before it are
  // still delivered as lines.
  void SetError(std::string message);

 private:
  std::mutex turn_;  // held by the requesting thread for its whole request
  std::mutex lock_;
  std::condition_variable answered_;
  bool waiting_ = false;
  std::optional<InputAnswer> answer_;
  std::optional<std::string> pendingError_;
};

}  // namespace tolvane::bridge
