// The queue of program output waiting for the runner: a bounded ring of bytes filled by any
// number of Java threads and emptied by the runner's one I/O thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace tolvane::bridge {

class OutputQueue {
 public:
  explicit OutputQueue(size_t capacity);

  // Queues all bytes as one piece that no other writer's bytes split, waiting while the queue
  // is full. `becameNonEmpty` runs (without the queue's lock) each time this call turns an
  // empty queue into a non-empty one, so that a reader can be woken before the writer waits.
  void Append(const char* data, size_t length, const std::function<void()>& becameNonEmpty);

  // Bytes queued now. Only the reader removes bytes, so the count can only grow meanwhile.
  size_t Size() const;
  // Removes up to `count` bytes into `destination` and returns how many were taken.
  size_t TakeInto(char* destination, size_t count);

  // True while bytes are queued or an Append is still under way.
  bool Pending() const;

 private:
  size_t FreeSpace() const { return capacity_ - size_; }

  const size_t capacity_;
  std::unique_ptr<char[]> ring_;
  std::mutex writerLock_;  // makes each Append one unbroken piece
  mutable std::mutex lock_;
  std::condition_variable spaceFreed_;
  size_t head_ = 0;  // where the oldest byte is
  size_t size_ = 0;
  int activeAppends_ = 0;
};

}  // namespace tolvane::bridge
