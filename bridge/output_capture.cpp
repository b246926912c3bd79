#include "output_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

namespace tolvane::bridge {

int OutputCapture::Start(Deliver deliver) {
  std::lock_guard guard(lock_);
  if (active_) return -1;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  int ownError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  // Whatever the C library buffered so far belongs to the descriptors' old destinations.
  fflush(stdout);
  fflush(stderr);
  if (ownError < 0 || fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0 || dup2(ends[1], STDOUT_FILENO) < 0 ||
      dup2(ends[1], STDERR_FILENO) < 0) {
    // dup2 onto 1 cannot fail once the pipe exists; should it, 1 and 2 are left as they are.
    if (ownError >= 0) close(ownError);
    close(ends[0]);
    close(ends[1]);
    return -1;
  }
  close(ends[1]);
  pipe_ = ends[0];
  deliver_ = deliver;
  active_.store(true, std::memory_order_release);
  std::thread([this] { ReadWhileOpen(); }).detach();
  return ownError;
}

bool OutputCapture::TryTake() {
  std::unique_lock guard(lock_, std::try_to_lock);
  if (!guard.owns_lock()) return false;
  TakeLocked();
  return true;
}

void OutputCapture::TakeLocked() {
  char buffer[65536];
  for (;;) {
    ssize_t got = read(pipe_, buffer, sizeof buffer);
    if (got > 0) {
      deliver_(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return;  // empty (EAGAIN) or, never while descriptors 1 and 2 lead here, closed
  }
}

// The process ends with this thread still waiting: the pipe has writers as long as it lives.
void OutputCapture::ReadWhileOpen() {
  for (;;) {
    pollfd readable = {pipe_, POLLIN, 0};
    if (poll(&readable, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (readable.revents & (POLLERR | POLLNVAL)) return;
    std::lock_guard guard(lock_);
    TakeLocked();
    // The program closed both descriptors: nothing can write here any more.
    if ((readable.revents & POLLHUP) && !(readable.revents & POLLIN)) return;
  }
}

}  // namespace tolvane::bridge
