// Threads over pthreads. A thread handle is an eventfd that becomes readable when the thread ends.
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>

#include "kernel_internal.h"

namespace tolvane::kernel {
namespace {

class ThreadObject final : public Waitable {
 public:
  ThreadObject(int fd, LPTHREAD_START_ROUTINE start, LPVOID parameter)
      : fd_(fd), start_(start), parameter_(parameter) {}
  ~ThreadObject() override { close(fd_); }
  int PollDescriptor() const override { return fd_; }
  bool TryAcquire() override { return ended_.load(); }

  void Run() {
    DWORD code = start_(parameter_);
    End(code);
  }

  void End(DWORD code) {
    exitCode_.store(code);
    ended_.store(true);
    uint64_t one = 1;
    ssize_t written = write(fd_, &one, sizeof one);
    (void)written;
  }

  bool Ended() const { return ended_.load(); }
  DWORD ExitCode() const { return exitCode_.load(); }

 private:
  int fd_;
  LPTHREAD_START_ROUTINE start_;
  LPVOID parameter_;
  std::atomic<bool> ended_{false};
  std::atomic<DWORD> exitCode_{STILL_ACTIVE};
};

// The object of the calling thread, kept alive until the thread ends, so that ExitThread can
// record its code and a closed handle never cuts the thread's own reference.
thread_local std::shared_ptr<ThreadObject> currentThread;

struct StartCell {
  std::shared_ptr<ThreadObject> object;
  std::promise<DWORD> threadId;
};

void* ThreadMain(void* argument) {
  std::unique_ptr<StartCell> cell(static_cast<StartCell*>(argument));
  currentThread = std::move(cell->object);
  cell->threadId.set_value(GetCurrentThreadId());
  cell.reset();
  currentThread->Run();
  currentThread.reset();
  return nullptr;
}

}  // namespace
}  // namespace tolvane::kernel

using namespace tolvane::kernel;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
  if (!start || (creationFlags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return FailWithErrno<HANDLE>(nullptr);
  auto object = std::make_shared<ThreadObject>(fd, start, parameter);
  HANDLE handle = RegisterHandle(object);
  if (!handle) return nullptr;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (stackSize > 0) pthread_attr_setstacksize(&attributes, std::max<SIZE_T>(stackSize, PTHREAD_STACK_MIN));
  // The new thread takes over the cell, and with it its own reference to the object.
  auto cell = std::make_unique<StartCell>(StartCell{object, {}});
  std::future<DWORD> newThreadId = cell->threadId.get_future();
  pthread_t thread;
  int error = pthread_create(&thread, &attributes, ThreadMain, cell.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    CloseHandle(handle);
    SetLastError(static_cast<DWORD>(error));
    return nullptr;
  }
  cell.release();
  if (threadId) *threadId = newThreadId.get();
  return handle;
}

void ExitThread(DWORD exitCode) {
  if (currentThread) {
    currentThread->End(exitCode);
    currentThread.reset();
  }
  pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  auto* object = dynamic_cast<ThreadObject*>(LookupHandle(thread).get());
  if (!object || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = object->Ended() ? object->ExitCode() : STILL_ACTIVE;
  return TRUE;
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

void ExitProcess(UINT exitCode) {
  // What is owed to others goes first: the work before the end may take a while.
  RemoveCreatedNamedObjects();
  fflush(stdout);
  fflush(stderr);
  RunWorkBeforeProcessExit();
  // No static destructors or exit handlers: other threads (and a Java VM) may still be running.
  _exit(static_cast<int>(exitCode));
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  if (milliseconds == INFINITE) {
    for (;;) pause();
  }
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

DWORD GetTickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

void DebugBreak() { raise(SIGTRAP); }
