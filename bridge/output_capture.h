// What the program's process writes to its descriptors 1 and 2, past System.out and System.err:
// FileDescriptor.out, native code, child processes that inherit them, the VM's own messages.
// Once captured, the descriptors lead into a pipe whose bytes join the output queue in the order
// they were written: a thread takes them as they arrive, and every Java write first takes what
// the pipe holds, so output written before a Java write is queued before it.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

namespace tolvane::bridge {

class OutputCapture {
 public:
  using Deliver = void (*)(const char* data, size_t length);

  // Makes descriptors 1 and 2 the pipe's write end and starts the thread; `deliver` queues the
  // bytes taken from the pipe. Returns a new descriptor of the former descriptor 2, for the
  // process's own texts, or -1 (nothing changed) when the capture cannot start.
  int Start(Deliver deliver);
  bool Active() const { return active_.load(std::memory_order_acquire); }

  // Queues what the pipe holds, then runs `write`, with no other bytes taken between the two.
  template <typename Write>
  void InOrder(Write write) {
    std::lock_guard guard(lock_);
    TakeLocked();
    write();
  }
  // Queues what the pipe holds without waiting; false when another thread is taking bytes now.
  bool TryTake();

 private:
  void TakeLocked();
  void ReadWhileOpen();

  std::mutex lock_;  // held while bytes are taken from the pipe and queued
  std::atomic<bool> active_{false};
  int pipe_ = -1;  // the read end, non-blocking
  Deliver deliver_ = nullptr;
};

}  // namespace tolvane::bridge
