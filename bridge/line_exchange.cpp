#include "line_exchange.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace tolvane::bridge {
namespace {

// The state word's address for the kernel; std::atomic<uint32_t> holds just the value.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
uint32_t* FutexWord(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

// Sleeps in the kernel while `word` holds `value` (a wake-up may come early: callers check again).
// std::atomic's own wait spins and yields first, several system calls for each answer.
void SleepWhile(std::atomic<uint32_t>& word, uint32_t value) {
  syscall(SYS_futex, FutexWord(word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void WakeSleeper(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, FutexWord(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

std::string LineExchange::TakeFromBlock() {
  if (blockNext_ >= block_.size()) return {};
  size_t end = block_.find('\n', blockNext_);
  end = end == std::string::npos ? block_.size() : end + 1;
  std::string line = block_.substr(blockNext_, end - blockNext_);
  blockNext_ = end;
  if (blockNext_ == block_.size()) {
    block_.clear();
    blockNext_ = 0;
  }
  return line;
}

InputAnswer LineExchange::Request(const std::function<void()>& announce,
                                  const std::function<void(const std::string&)>& taken) {
  std::lock_guard turn(turn_);
  if (std::string line = TakeFromBlock(); !line.empty()) {
    if (blockEchoed_) taken(line);
    return InputAnswer{std::move(line), std::nullopt};
  }
  state_.store(kWaiting);
  announce();
  for (uint32_t state; (state = state_.load(std::memory_order_acquire)) != kAnswered;) SleepWhile(state_, state);
  InputAnswer result = std::move(answer_);
  answer_ = InputAnswer{};
  state_.store(kIdle);
  if (!answerIsBlock_) return result;
  block_ = std::move(result.line);
  blockNext_ = 0;
  blockEchoed_ = answerEchoed_;
  result.line = TakeFromBlock();
  if (blockEchoed_ && !result.line.empty()) taken(result.line);
  return result;
}

bool LineExchange::Answer(const char* line, size_t length, bool block, bool echo) {
  uint32_t waiting = kWaiting;
  if (!state_.compare_exchange_strong(waiting, kAnswering, std::memory_order_acquire)) return false;
  answer_ = InputAnswer{length > 0 ? std::string(line, length) : std::string(), std::nullopt};
  answerIsBlock_ = block && length > 0;
  answerEchoed_ = echo;
  if (length == 0) {
    std::lock_guard guard(errorLock_);
    answer_.error = std::move(pendingError_);
    pendingError_.reset();
  }
  state_.store(kAnswered, std::memory_order_release);
  WakeSleeper(state_);
  return true;
}

void LineExchange::SetError(std::string message) {
  std::lock_guard guard(errorLock_);
  pendingError_ = std::move(message);
}

}  // namespace tolvane::bridge
