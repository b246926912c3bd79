#include "line_exchange.h"

namespace tolvane::bridge {

InputAnswer LineExchange::Request(const std::function<void()>& announce) {
  std::lock_guard turn(turn_);
  {
    std::lock_guard guard(lock_);
    waiting_ = true;
    answer_.reset();
  }
  announce();
  std::unique_lock guard(lock_);
  answered_.wait(guard, [this] { return answer_.has_value(); });
  waiting_ = false;
  InputAnswer result = std::move(*answer_);
  answer_.reset();
  return result;
}

bool LineExchange::Answer(const char* line, size_t length) {
  {
    std::lock_guard guard(lock_);
    if (!waiting_ || answer_) return false;
    InputAnswer answer{std::string(line, length), std::nullopt};
    if (length == 0 && pendingError_) {
      answer.error = std::move(pendingError_);
      pendingError_.reset();
    }
    answer_ = std::move(answer);
  }
  answered_.notify_all();
  return true;
}

void LineExchange::SetError(std::string message) {
  std::lock_guard guard(lock_);
  pendingError_ = std::move(message);
}

}  // namespace tolvane::bridge
