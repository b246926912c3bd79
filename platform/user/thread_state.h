// The message queue and window state of one thread. Other threads add sent, notified and posted
// messages under the queue's lock and wake the thread through its descriptor; everything else
// is touched by the thread itself only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "../win32.h"
#include "../x11/connection.h"

namespace tolvane::user {

class ThreadState;

// A message sent from another thread. A notified message wants no reply.
struct SentMessage {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool wantsReply = true;
  std::function<LRESULT()> task;  // runs instead of the window procedure when set
  LRESULT result = 0;
  bool done = false;  // guarded by the sender's queue lock
  std::shared_ptr<ThreadState> sender;
};

struct Timer {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT interval = 0;
  TIMERPROC procedure = nullptr;
  int64_t due = 0;
};

// A timer of the layer itself (caret blink, scroll-bar repeat): runs an action, posts nothing.
struct LayerTimer {
  const void* owner = nullptr;
  int64_t due = 0;
  std::function<void()> action;
};

struct CaretState {
  HWND window = nullptr;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int hideLevel = 1;
  bool drawn = false;
};

class ThreadState : public std::enable_shared_from_this<ThreadState> {
 public:
  ThreadState();
  ~ThreadState();

  const DWORD threadId;

  // ---- Shared with other threads.
  std::mutex mutex;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<MSG> posted;
  bool alive = true;
  void Wake();
  void DrainWake();
  int WakeDescriptor() const { return wakeFd_; }

  // ---- Own thread.
  std::unique_ptr<x11::Connection> connection;
  bool connectionFailed = false;
  std::deque<MSG> input;
  bool quitPosted = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  std::vector<LayerTimer> layerTimers;
  CaretState caret;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  BYTE keyState[256] = {};      // as of the last message taken from the queue
  BYTE physicalKeys[256] = {};  // as of the last key event read from the server
  DWORD messageTime = 0;
  unsigned long focusRequestSerial = 0;
  // What the input method typed with key presses, code page 1252, until TranslateMessage posts
  // it; a press's message carries its number in the high word of lPrivate.
  std::deque<std::pair<WORD, std::string>> typed;
  WORD lastTyped = 0;
  // The last press, for double clicks.
  HWND lastClickWindow = nullptr;
  UINT lastClickMessage = 0;
  DWORD lastClickTime = 0;
  POINT lastClickPoint{0, 0};

 private:
  int wakeFd_;
};

// The calling thread's state, made on first use.
ThreadState& CurrentThread();
std::shared_ptr<ThreadState> CurrentThreadShared();
std::shared_ptr<ThreadState> ThreadById(DWORD threadId);
// The calling thread's X connection, opened on first use; none without a display.
x11::Connection* ThreadConnection();

int64_t NowMilliseconds();

// Handles the messages other threads sent to this thread's windows.
void HandleSentMessages(ThreadState& thread);
// Reads and translates the X events waiting on the thread's connection.
void ReadXEvents(ThreadState& thread);

void AddLayerTimer(const void* owner, int64_t delay, std::function<void()> action);
void RemoveLayerTimers(const void* owner);

// Drops what the queues hold for a window that is going away.
void ForgetWindowMessages(ThreadState& thread, HWND window);

}  // namespace tolvane::user
