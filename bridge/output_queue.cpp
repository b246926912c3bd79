#include "output_queue.h"

#include <algorithm>
#include <cstring>

namespace tolvane::bridge {

// The ring is left uninitialised: its pages are touched only as output fills them.
OutputQueue::OutputQueue(size_t capacity)
    : capacity_(capacity), ring_(std::make_unique_for_overwrite<char[]>(capacity)) {}

void OutputQueue::Append(const char* data, size_t length, const std::function<void()>& becameNonEmpty) {
  {
    std::lock_guard guard(lock_);
    ++activeAppends_;  // counted while waiting for another writer too: its bytes are pending
  }
  std::lock_guard piece(writerLock_);
  while (length > 0) {
    bool wasEmpty;
    {
      std::unique_lock guard(lock_);
      spaceFreed_.wait(guard, [this] { return FreeSpace() > 0; });
      wasEmpty = size_ == 0;
      size_t count = std::min(length, FreeSpace());
      size_t tail = (head_ + size_) % capacity_;
      size_t first = std::min(count, capacity_ - tail);
      std::memcpy(ring_.get() + tail, data, first);
      std::memcpy(ring_.get(), data + first, count - first);
      size_ += count;
      data += count;
      length -= count;
    }
    if (wasEmpty) becameNonEmpty();
  }
  std::lock_guard guard(lock_);
  --activeAppends_;
}

size_t OutputQueue::Size() const {
  std::lock_guard guard(lock_);
  return size_;
}

size_t OutputQueue::TakeInto(char* destination, size_t count) {
  {
    std::lock_guard guard(lock_);
    count = std::min(count, size_);
    size_t first = std::min(count, capacity_ - head_);
    std::memcpy(destination, ring_.get() + head_, first);
    std::memcpy(destination + first, ring_.get(), count - first);
    head_ = (head_ + count) % capacity_;
    size_ -= count;
    if (size_ == 0) head_ = 0;
  }
  spaceFreed_.notify_all();
  return count;
}

bool OutputQueue::Pending() const {
  std::lock_guard guard(lock_);
  return size_ > 0 || activeAppends_ > 0;
}

}  // namespace tolvane::bridge
