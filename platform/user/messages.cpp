// Message queues: sending (direct on the own thread, through the target's queue across
// threads, with the sender handling messages sent to it while it waits), notifying, posting,
// and retrieval in the documented order: sent, posted, input, paint, timer.
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "../gdi/window_drawing.h"
#include "../kernel/posix.h"
#include "../x11/events.h"
#include "paint_internal.h"
#include "thread_state.h"
#include "window_object.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

std::mutex threadsMutex;
std::unordered_map<DWORD, std::shared_ptr<ThreadState>>& Threads() {
  static std::unordered_map<DWORD, std::shared_ptr<ThreadState>> threads;
  return threads;
}

void Complete(SentMessage& message, LRESULT result) {
  auto sender = message.sender;
  {
    std::lock_guard guard(sender->mutex);
    message.result = result;
    message.done = true;
  }
  sender->Wake();
}

// Ends the window part of a thread: what others sent to it is answered with 0, its windows are
// forgotten and its connection closed (the server then destroys the X windows).
void EndThread(ThreadState& thread) {
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard guard(thread.mutex);
    thread.alive = false;
    pending.swap(thread.sent);
    thread.posted.clear();
  }
  for (auto& message : pending)
    if (message->wantsReply) Complete(*message, 0);
  for (auto& window : AllWindows())
    if (window->threadId == thread.threadId) ForgetWindow(*window);
  if (thread.connection) gdi::ForgetConnection(*thread.connection);
  thread.connection.reset();
  std::lock_guard guard(threadsMutex);
  Threads().erase(thread.threadId);
}

struct ThreadHolder {
  std::shared_ptr<ThreadState> state;
  ~ThreadHolder() {
    if (state) EndThread(*state);
  }
};
thread_local ThreadHolder holder;

bool MatchesFilter(const MSG& message, HWND window, UINT filterMin, UINT filterMax) {
  if (window == reinterpret_cast<HWND>(-1)) {
    if (message.hwnd) return false;
  } else if (window && message.hwnd != window) {
    return false;
  }
  if (message.message == WM_QUIT) return true;
  if (filterMin == 0 && filterMax == 0) return true;
  return message.message >= filterMin && message.message <= filterMax;
}

void UpdateKeyState(ThreadState& thread, const MSG& message) {
  if (message.message >= WM_KEYDOWN && message.message <= WM_SYSKEYUP && message.message != WM_CHAR &&
      message.message != WM_SYSCHAR && message.message != WM_DEADCHAR) {
    // The modifiers as the server saw them when the key went down, then the key itself.
    const unsigned modifiers = message.lPrivate;
    auto setDown = [&](int key, bool down) {
      thread.keyState[key] = static_cast<BYTE>(down ? (thread.keyState[key] | 0x80) : (thread.keyState[key] & 0x7f));
    };
    setDown(VK_SHIFT, modifiers & x11::kShiftMask);
    setDown(VK_CONTROL, modifiers & x11::kControlMask);
    setDown(VK_MENU, modifiers & x11::kAltMask);
    BYTE key = static_cast<BYTE>(message.wParam);
    bool down = (message.lParam & (1u << 31)) == 0;
    if (down) {
      if (!(thread.keyState[key] & 0x80)) thread.keyState[key] ^= 0x01;
      thread.keyState[key] |= 0x80;
    } else {
      thread.keyState[key] &= static_cast<BYTE>(~0x80);
    }
    return;
  }
  if (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST) {
    WORD buttons = LOWORD(message.wParam);
    auto set = [&](int key, bool down) {
      thread.keyState[key] = static_cast<BYTE>(down ? (thread.keyState[key] | 0x80) : (thread.keyState[key] & 0x7f));
    };
    set(VK_LBUTTON, buttons & MK_LBUTTON);
    set(VK_RBUTTON, buttons & MK_RBUTTON);
    set(VK_MBUTTON, buttons & MK_MBUTTON);
  }
}

void Deliver(ThreadState& thread, MSG* out, const MSG& message) {
  *out = message;
  thread.messageTime = message.time;
}

bool TakeFromQueue(ThreadState& thread, std::deque<MSG>& queue, MSG* out, HWND window, UINT filterMin,
                   UINT filterMax, bool remove) {
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!MatchesFilter(*it, window, filterMin, filterMax)) continue;
    Deliver(thread, out, *it);
    if (remove) queue.erase(it);
    return true;
  }
  return false;
}

bool TakePosted(ThreadState& thread, MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  std::lock_guard guard(thread.mutex);
  return TakeFromQueue(thread, thread.posted, out, window, filterMin, filterMax, remove);
}

bool TakeInput(ThreadState& thread, MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  if (!TakeFromQueue(thread, thread.input, out, window, filterMin, filterMax, remove)) return false;
  if (remove) UpdateKeyState(thread, *out);
  return true;
}

bool TakeQuit(ThreadState& thread, MSG* out, bool remove) {
  if (!thread.quitPosted) return false;
  MSG quit{};
  quit.message = WM_QUIT;
  quit.wParam = static_cast<WPARAM>(thread.quitCode);
  quit.time = GetTickCount();
  Deliver(thread, out, quit);
  if (remove) thread.quitPosted = false;
  return true;
}

bool TakePaint(ThreadState& thread, MSG* out, HWND window, UINT filterMin, UINT filterMax) {
  HWND needing = WindowNeedingPaint(thread, window);
  if (!needing) return false;
  MSG paint{};
  paint.hwnd = needing;
  paint.message = WM_PAINT;
  paint.time = GetTickCount();
  if (!MatchesFilter(paint, window, filterMin, filterMax)) return false;
  Deliver(thread, out, paint);
  return true;
}

bool TakeTimer(ThreadState& thread, MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  int64_t now = NowMilliseconds();
  Timer* earliest = nullptr;
  for (auto& timer : thread.timers) {
    if (timer.due > now) continue;
    MSG probe{};
    probe.hwnd = timer.window;
    probe.message = WM_TIMER;
    if (!MatchesFilter(probe, window, filterMin, filterMax)) continue;
    if (!earliest || timer.due < earliest->due) earliest = &timer;
  }
  if (!earliest) return false;
  MSG tick{};
  tick.hwnd = earliest->window;
  tick.message = WM_TIMER;
  tick.wParam = earliest->id;
  tick.lParam = reinterpret_cast<LPARAM>(earliest->procedure);
  tick.time = GetTickCount();
  Deliver(thread, out, tick);
  if (remove) earliest->due = now + earliest->interval;  // no catching up on missed ticks
  return true;
}

void RunLayerTimers(ThreadState& thread) {
  int64_t now = NowMilliseconds();
  for (;;) {
    auto due = std::find_if(thread.layerTimers.begin(), thread.layerTimers.end(),
                            [now](const LayerTimer& timer) { return timer.due <= now; });
    if (due == thread.layerTimers.end()) return;
    auto action = std::move(due->action);
    thread.layerTimers.erase(due);
    action();
  }
}

// Milliseconds until the next timer of either kind, or -1 for none.
int NextTimeout(const ThreadState& thread) {
  int64_t next = -1;
  for (auto& timer : thread.timers)
    if (next < 0 || timer.due < next) next = timer.due;
  for (auto& timer : thread.layerTimers)
    if (next < 0 || timer.due < next) next = timer.due;
  if (next < 0) return -1;
  int64_t left = next - NowMilliseconds();
  return left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left, 0x7fffffff));
}

bool HasQueuedXEvents(ThreadState& thread) {
  return thread.connection && x11::HasQueuedEvents(*thread.connection);
}

// Sleeps until the X connection or the queue's descriptor is readable, or the time is up.
void SleepOnQueue(ThreadState& thread, int timeout) {
  if (HasQueuedXEvents(thread)) return;
  pollfd fds[2] = {{thread.WakeDescriptor(), POLLIN, 0}, {-1, POLLIN, 0}};
  if (thread.connection) fds[1].fd = thread.connection->Descriptor();
  poll(fds, thread.connection ? 2 : 1, timeout);
}

bool NextMessage(ThreadState& thread, MSG* out, HWND window, UINT filterMin, UINT filterMax, UINT flags, bool wait) {
  const bool remove = (flags & PM_REMOVE) != 0;
  for (;;) {
    thread.DrainWake();
    HandleSentMessages(thread);
    if (TakePosted(thread, out, window, filterMin, filterMax, remove)) return true;
    ReadXEvents(thread);
    HandleSentMessages(thread);
    if (TakePosted(thread, out, window, filterMin, filterMax, remove)) return true;
    if (TakeQuit(thread, out, remove)) return true;
    if (TakeInput(thread, out, window, filterMin, filterMax, remove)) return true;
    HandleSentMessages(thread);
    if (TakePaint(thread, out, window, filterMin, filterMax)) return true;
    RunLayerTimers(thread);
    if (TakeTimer(thread, out, window, filterMin, filterMax, remove)) return true;
    if (!wait) return false;
    SleepOnQueue(thread, NextTimeout(thread));
  }
}

bool ValidFilterWindow(HWND window) {
  if (!window || window == reinterpret_cast<HWND>(-1)) return true;
  if (FindOwnWindow(window)) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

// Adds a message for another thread's (or this thread's) window to its thread's queue.
bool QueueSent(const std::shared_ptr<ThreadState>& target, const std::shared_ptr<SentMessage>& message) {
  {
    std::lock_guard guard(target->mutex);
    if (!target->alive) return false;
    target->sent.push_back(message);
  }
  target->Wake();
  return true;
}

bool QueuePosted(const std::shared_ptr<ThreadState>& target, const MSG& message) {
  {
    std::lock_guard guard(target->mutex);
    if (!target->alive) return false;
    target->posted.push_back(message);
  }
  target->Wake();
  return true;
}

std::shared_ptr<ThreadState> ThreadOfWindow(HWND window) {
  auto object = FindWindowObject(window);
  if (!object) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto thread = object->thread.lock();
  if (!thread) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return thread;
}

// Sends to another thread and waits for the answer. While waiting, this thread answers what
// others send to it, so that two threads sending to each other, or to a thread in a modal
// loop, never wait for each other.
LRESULT SendAndWait(const WindowObject& window, const std::shared_ptr<SentMessage>& sent) {
  ThreadState& self = CurrentThread();
  sent->sender = self.shared_from_this();
  auto target = window.thread.lock();
  if (!target || !QueueSent(target, sent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  for (;;) {
    self.DrainWake();
    HandleSentMessages(self);
    {
      std::lock_guard guard(self.mutex);
      if (sent->done) return sent->result;
    }
    pollfd wake{self.WakeDescriptor(), POLLIN, 0};
    poll(&wake, 1, -1);
  }
}

}  // namespace

LRESULT RunOnOwnerThread(HWND window, const std::function<LRESULT()>& task) {
  auto object = FindWindowObject(window);
  if (!object) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (object->threadId == GetCurrentThreadId()) return task();
  auto sent = std::make_shared<SentMessage>();
  sent->window = window;
  sent->task = task;
  return SendAndWait(*object, sent);
}

ThreadState::ThreadState() : threadId(GetCurrentThreadId()), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ThreadState::~ThreadState() {
  if (wakeFd_ >= 0) close(wakeFd_);
}

void ThreadState::Wake() {
  uint64_t one = 1;
  ssize_t written = write(wakeFd_, &one, sizeof one);
  (void)written;
}

void ThreadState::DrainWake() {
  uint64_t count;
  ssize_t got = read(wakeFd_, &count, sizeof count);
  (void)got;
}

std::shared_ptr<ThreadState> CurrentThreadShared() {
  if (!holder.state) {
    holder.state = std::make_shared<ThreadState>();
    std::lock_guard guard(threadsMutex);
    Threads()[holder.state->threadId] = holder.state;
  }
  return holder.state;
}

ThreadState& CurrentThread() { return *CurrentThreadShared(); }

std::shared_ptr<ThreadState> ThreadById(DWORD threadId) {
  std::lock_guard guard(threadsMutex);
  auto it = Threads().find(threadId);
  return it == Threads().end() ? nullptr : it->second;
}

x11::Connection* ThreadConnection() {
  ThreadState& thread = CurrentThread();
  if (!thread.connection && !thread.connectionFailed) {
    static std::once_flag handlerSet;
    std::call_once(handlerSet, [] { x11::SetLostDisplayHandler(EndSessionForLostDisplay); });
    thread.connection = x11::Connection::Open();
    thread.connectionFailed = !thread.connection;
    // A changed work area reaches the thread's windows as WM_SETTINGCHANGE.
    if (thread.connection) x11::WatchWorkArea(*thread.connection);
  }
  if (!thread.connection) SetLastError(ERROR_NO_DISPLAY);
  return thread.connection.get();
}

int64_t NowMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void HandleSentMessages(ThreadState& thread) {
  for (;;) {
    std::shared_ptr<SentMessage> message;
    {
      std::lock_guard guard(thread.mutex);
      if (thread.sent.empty()) return;
      message = thread.sent.front();
      thread.sent.pop_front();
    }
    LRESULT result = 0;
    auto window = FindWindowObject(message->window);
    if (message->task) {
      result = message->task();
    } else if (window && window->threadId == thread.threadId) {
      result = CallProcedure(window, message->message, message->wParam, message->lParam);
    }
    if (message->wantsReply) Complete(*message, result);
  }
}

void AddLayerTimer(const void* owner, int64_t delay, std::function<void()> action) {
  CurrentThread().layerTimers.push_back(LayerTimer{owner, NowMilliseconds() + delay, std::move(action)});
}

void RemoveLayerTimers(const void* owner) {
  std::erase_if(CurrentThread().layerTimers, [owner](const LayerTimer& timer) { return timer.owner == owner; });
}

void ForgetWindowMessages(ThreadState& thread, HWND window) {
  {
    std::lock_guard guard(thread.mutex);
    std::erase_if(thread.posted, [window](const MSG& message) { return message.hwnd == window; });
  }
  std::erase_if(thread.input, [window](const MSG& message) { return message.hwnd == window; });
  std::erase_if(thread.timers, [window](const Timer& timer) { return timer.window == window; });
}

}  // namespace tolvane::user

using namespace tolvane::user;

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == HWND_BROADCAST) {
    for (auto& top : AllWindows(true)) SendMessageA(top->handle, message, wParam, lParam);
    return 0;
  }
  auto object = FindWindowObject(window);
  if (!object) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (object->threadId == GetCurrentThreadId()) return CallProcedure(object, message, wParam, lParam);

  auto sent = std::make_shared<SentMessage>();
  sent->window = window;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  return SendAndWait(*object, sent);
}

BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == HWND_BROADCAST) {
    for (auto& top : AllWindows(true)) SendNotifyMessageA(top->handle, message, wParam, lParam);
    return TRUE;
  }
  auto object = FindWindowObject(window);
  if (!object) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (object->threadId == GetCurrentThreadId()) {
    CallProcedure(object, message, wParam, lParam);
    return TRUE;
  }
  auto target = object->thread.lock();
  auto sent = std::make_shared<SentMessage>();
  sent->window = window;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->wantsReply = false;
  if (!target || !QueueSent(target, sent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window) return PostThreadMessageA(GetCurrentThreadId(), message, wParam, lParam);
  if (window == HWND_BROADCAST) {
    for (auto& top : AllWindows(true)) PostMessageA(top->handle, message, wParam, lParam);
    return TRUE;
  }
  auto target = ThreadOfWindow(window);
  if (!target) return FALSE;
  MSG posted{};
  posted.hwnd = window;
  posted.message = message;
  posted.wParam = wParam;
  posted.lParam = lParam;
  posted.time = GetTickCount();
  if (!QueuePosted(target, posted)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  auto target = threadId == GetCurrentThreadId() ? CurrentThreadShared() : ThreadById(threadId);
  MSG posted{};
  posted.message = message;
  posted.wParam = wParam;
  posted.lParam = lParam;
  posted.time = GetTickCount();
  if (!target || !QueuePosted(target, posted)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  ThreadState& thread = CurrentThread();
  thread.quitPosted = true;
  thread.quitCode = exitCode;
}

BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
  if (!message || !ValidFilterWindow(window)) return -1;
  NextMessage(CurrentThread(), message, window, filterMin, filterMax, PM_REMOVE, true);
  return message->message != WM_QUIT;
}

BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
  if (!message || !ValidFilterWindow(window)) return FALSE;
  return NextMessage(CurrentThread(), message, window, filterMin, filterMax, removeMessage, false);
}

namespace {

bool QueueHasInput(ThreadState& thread, DWORD wakeMask) {
  {
    std::lock_guard guard(thread.mutex);
    if ((wakeMask & QS_SENDMESSAGE) && !thread.sent.empty()) return true;
    if ((wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && !thread.posted.empty()) return true;
  }
  if ((wakeMask & QS_POSTMESSAGE) && thread.quitPosted) return true;
  for (auto& message : thread.input) {
    bool key = message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST;
    bool move = message.message == WM_MOUSEMOVE;
    if ((key && (wakeMask & QS_KEY)) || (move && (wakeMask & QS_MOUSEMOVE)) ||
        (!key && !move && (wakeMask & QS_MOUSEBUTTON)))
      return true;
  }
  if ((wakeMask & QS_PAINT) && WindowNeedingPaint(thread, nullptr)) return true;
  if (wakeMask & QS_TIMER) {
    int64_t now = NowMilliseconds();
    for (auto& timer : thread.timers)
      if (timer.due <= now) return true;
  }
  return false;
}

// One descriptor that is readable when the X connection or the queue's descriptor is.
class QueueDescriptor {
 public:
  explicit QueueDescriptor(ThreadState& thread) : fd_(epoll_create1(EPOLL_CLOEXEC)) {
    epoll_event event{};
    event.events = EPOLLIN;
    epoll_ctl(fd_, EPOLL_CTL_ADD, thread.WakeDescriptor(), &event);
    if (thread.connection) epoll_ctl(fd_, EPOLL_CTL_ADD, thread.connection->Descriptor(), &event);
  }
  ~QueueDescriptor() { close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask) {
  ThreadState& thread = CurrentThread();
  QueueDescriptor queue(thread);
  const int64_t deadline = milliseconds == INFINITE ? -1 : NowMilliseconds() + milliseconds;
  for (;;) {
    thread.DrainWake();
    ReadXEvents(thread);
    RunLayerTimers(thread);
    if (QueueHasInput(thread, wakeMask)) return WAIT_OBJECT_0 + count;
    int64_t wait = NextTimeout(thread);
    if (deadline >= 0) {
      int64_t left = std::max<int64_t>(0, deadline - NowMilliseconds());
      wait = wait < 0 ? left : std::min(wait, left);
    }
    if (HasQueuedXEvents(thread)) wait = 0;
    DWORD result = tolvane::kernel::WaitForHandles(count, handles, waitAll != 0,
                                                   wait < 0 ? INFINITE : static_cast<DWORD>(wait), queue.fd());
    if (result == WAIT_FAILED || result < WAIT_OBJECT_0 + count) return result;
    if (result == WAIT_TIMEOUT && deadline >= 0 && NowMilliseconds() >= deadline) {
      thread.DrainWake();
      ReadXEvents(thread);
      return QueueHasInput(thread, wakeMask) ? WAIT_OBJECT_0 + count : WAIT_TIMEOUT;
    }
  }
}

LRESULT DispatchMessageA(const MSG* message) {
  if (!message) return 0;
  if (message->message == WM_TIMER && message->lParam) {
    reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
    return 0;
  }
  if (!message->hwnd) return 0;
  auto window = FindOwnWindow(message->hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CallProcedure(window, message->message, message->wParam, message->lParam);
}

LONG GetMessageTime() { return static_cast<LONG>(CurrentThread().messageTime); }

UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static std::mutex mutex;
  static std::map<std::string, UINT> registered;
  std::string key(name);
  for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  std::lock_guard guard(mutex);
  auto [it, added] = registered.emplace(key, 0);
  if (added) it->second = 0xC000 + static_cast<UINT>(registered.size() - 1);
  return it->second;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
  if (window && !FindOwnWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  ThreadState& thread = CurrentThread();
  if (!window) {
    // A timer without a window gets a fresh identifier unless it replaces one of its own.
    bool replaces = std::any_of(thread.timers.begin(), thread.timers.end(),
                                [id](const Timer& timer) { return !timer.window && timer.id == id && id != 0; });
    if (!replaces) {
      static std::atomic<UINT_PTR> next{0x7fff};
      id = ++next;
    }
  }
  elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  std::erase_if(thread.timers, [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  thread.timers.push_back(Timer{window, id, elapse, timerProc, NowMilliseconds() + elapse});
  return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  ThreadState& thread = CurrentThread();
  auto removed = std::erase_if(thread.timers, [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  if (removed == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
