// Messages and threads: sending across threads (with answers, without deadlocks, to threads
// that end), notifying, posting, the order of retrieval, typed characters, accelerators,
// timers and the quit message.
#include "window_test_support.h"

#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace window_test {
namespace {

using namespace std::chrono_literals;

// A thread with a window of its own that handles messages until it is told to stop.
class WindowThread {
 public:
  explicit WindowThread(bool pump = true) {
    thread_ = std::thread([this, pump] {
      HWND window = CreateWindowExA(0, RecordingClass(), "worker", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                    nullptr, nullptr, nullptr);
      threadId_ = GetCurrentThreadId();
      window_.set_value(window);
      if (!pump) {
        release_.get_future().wait();
        return;
      }
      MSG message;
      while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    });
    handle_ = window_.get_future().get();
  }
  ~WindowThread() {
    Stop();
    thread_.join();
  }
  HWND window() const { return handle_; }
  DWORD threadId() const { return threadId_; }
  // A pumping thread leaves its loop; a waiting one ends without pumping.
  void Stop() {
    if (stopped_) return;
    stopped_ = true;
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    release_.set_value();
  }

 private:
  std::thread thread_;
  std::promise<HWND> window_;
  std::promise<void> release_;
  HWND handle_ = nullptr;
  std::atomic<DWORD> threadId_{0};
  bool stopped_ = false;
};

class Messages : public WindowTest {};

TEST_F(Messages, ASentMessageRunsOnTheWindowsThreadAndReturnsItsAnswer) {
  recorder().answer = [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_USER) return static_cast<LRESULT>(wParam * 2);
    return std::nullopt;
  };
  WindowThread worker;
  EXPECT_EQ(SendMessageA(worker.window(), WM_USER, 21, 0), 42);
  auto handled = recorder().Find(worker.window(), WM_USER);
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].thread, worker.threadId());
  EXPECT_NE(handled[0].thread, GetCurrentThreadId());
}

TEST_F(Messages, SendingBackToAWaitingSenderDoesNotDeadlock) {
  HWND mine = CreateTopLevel("main", 0, 0, 100, 100, WS_OVERLAPPEDWINDOW);
  recorder().answer = [mine](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_USER + 1) return SendMessageA(mine, WM_USER + 2, 0, 0) + 1;
    if (message == WM_USER + 2) return 41;
    return std::nullopt;
  };
  WindowThread worker;
  EXPECT_EQ(SendMessageA(worker.window(), WM_USER + 1, 0, 0), 42);
  EXPECT_EQ(recorder().Find(mine, WM_USER + 2)[0].thread, GetCurrentThreadId());
}

TEST_F(Messages, AThreadInAModalLoopAnswersWhatOthersSend) {
  std::atomic<bool> modalDone{false};
  recorder().answer = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_USER + 3) {
      // A modal loop inside a sent message, as a message box runs one.
      MSG loop;
      while (!modalDone && GetMessageA(&loop, nullptr, 0, 0) > 0) DispatchMessageA(&loop);
      return 3;
    }
    if (message == WM_USER + 4) {
      modalDone = true;
      return 7;
    }
    return std::nullopt;
  };
  WindowThread worker;
  auto outer = std::async(std::launch::async, [&] { return SendMessageA(worker.window(), WM_USER + 3, 0, 0); });
  std::this_thread::sleep_for(100ms);
  auto inner = std::async(std::launch::async, [&] { return SendMessageA(worker.window(), WM_USER + 4, 0, 0); });
  ASSERT_EQ(inner.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(inner.get(), 7);
  PostMessageA(worker.window(), WM_NULL, 0, 0);  // lets the modal loop see its end
  ASSERT_EQ(outer.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(outer.get(), 3);
}

TEST_F(Messages, SendingToAThreadThatEndsReturnsZero) {
  // The target ends while the sender waits for it.
  auto silent = std::make_unique<WindowThread>(false);
  HWND window = silent->window();
  auto sender = std::async(std::launch::async, [window] { return SendMessageA(window, WM_USER, 1, 0); });
  EXPECT_EQ(sender.wait_for(200ms), std::future_status::timeout);
  silent.reset();
  ASSERT_EQ(sender.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(sender.get(), 0);
  // Its windows went with it.
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(SendMessageA(window, WM_USER, 1, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(PostMessageA(window, WM_USER, 1, 0));
}

TEST_F(Messages, NotifiedMessagesDoNotWaitAndKeepTheirOrderWithSentOnes) {
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  recorder().answer = [opened](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_USER + 5) opened.wait();
    return std::nullopt;
  };
  WindowThread worker;
  EXPECT_TRUE(SendNotifyMessageA(worker.window(), WM_USER + 5, 1, 0));
  EXPECT_TRUE(SendNotifyMessageA(worker.window(), WM_USER + 6, 2, 0));  // the worker is still busy
  gate.set_value();
  SendMessageA(worker.window(), WM_USER + 6, 3, 0);
  std::vector<WPARAM> order;
  for (auto& message : recorder().All())
    if (message.message == WM_USER + 5 || message.message == WM_USER + 6) order.push_back(message.wParam);
  EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 3}));

  // To a window of the calling thread the message is handled before the call returns.
  HWND mine = CreateTopLevel("main", 0, 0, 100, 100, WS_OVERLAPPEDWINDOW);
  SendNotifyMessageA(mine, WM_USER + 6, 4, 0);
  EXPECT_EQ(recorder().Find(mine, WM_USER + 6).size(), 1u);
}

TEST_F(Messages, MessagesComeInTheDocumentedOrder) {
  HWND window = CreateTopLevel("order");
  WaitUntilShown(window);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == window; }));
  PumpFor(50);
  recorder().Clear();

  auto sender = std::async(std::launch::async, [window] { return SendMessageA(window, WM_USER + 8, 0, 0); });
  std::this_thread::sleep_for(100ms);
  PostMessageA(window, WM_USER + 7, 0, 0);
  user().Tap('k');
  std::this_thread::sleep_for(100ms);
  InvalidateRect(window, nullptr, FALSE);
  SetTimer(window, 1, 10, nullptr);
  Sleep(50);

  std::vector<UINT> retrieved;
  MSG message;
  while (retrieved.size() < 5 && GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == window) retrieved.push_back(message.message);
    DispatchMessageA(&message);
  }
  KillTimer(window, 1);
  // The sent message was handled before anything was retrieved.
  EXPECT_EQ(recorder().All().front().message, static_cast<UINT>(WM_USER + 8));
  EXPECT_EQ(retrieved, (std::vector<UINT>{WM_USER + 7, WM_KEYDOWN, WM_KEYUP, WM_PAINT, WM_TIMER}));
  EXPECT_EQ(sender.get(), 0);
}

TEST_F(Messages, PostedMessagesOfADestroyedWindowAreDropped) {
  HWND window = CreateTopLevel("gone", 0, 0, 100, 100, WS_OVERLAPPEDWINDOW);
  PostMessageA(window, WM_USER + 9, 0, 0);
  DestroyWindow(window);
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_USER + 9, WM_USER + 9, PM_REMOVE));
  EXPECT_FALSE(PostMessageA(window, WM_USER + 9, 0, 0));
}

TEST_F(Messages, TypedKeysBecomeWindowsKeysAndCharacters) {
  HWND window = CreateTopLevel("typing");
  WaitUntilShown(window);
  ASSERT_TRUE(PumpUntil([&] { return user().KeyboardFocus() == reinterpret_cast<uintptr_t>(window); }));
  SHORT shiftDuringB = 0;
  recorder().answer = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_KEYDOWN && wParam == 'B') shiftDuringB = GetKeyState(VK_SHIFT);
    return std::nullopt;
  };
  recorder().Clear();
  user().Type("aB");
  user().Tap(XK_Return);
  user().Tap(XK_BackSpace);
  user().Tap('c', {XK_Control_L});
  user().Tap(XK_eacute);
  user().Tap(XK_EuroSign);
  user().Tap('x', {XK_Alt_L});
  ASSERT_TRUE(PumpUntil([&] { return !recorder().Find(window, WM_SYSCHAR).empty(); }));
  std::vector<WPARAM> characters, keys;
  for (auto& message : recorder().Find(window, WM_CHAR)) characters.push_back(message.wParam);
  for (auto& message : recorder().Find(window, WM_KEYDOWN)) keys.push_back(message.wParam);
  EXPECT_EQ(characters, (std::vector<WPARAM>{'a', 'B', 13, 8, 3, 0xE9, 0x80}));
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 'A'), 1);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), VK_RETURN), 1);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), VK_BACK), 1);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), VK_SHIFT), 1);
  EXPECT_LT(shiftDuringB, 0);
  EXPECT_EQ(recorder().Find(window, WM_SYSKEYDOWN).back().wParam, static_cast<WPARAM>('X'));
  EXPECT_EQ(recorder().Find(window, WM_SYSCHAR)[0].wParam, static_cast<WPARAM>('x'));
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(Messages, TheAcceleratorTableTurnsKeysIntoCommands) {
  HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(500));
  ASSERT_NE(table, nullptr);
  HWND window = CreateTopLevel("accelerators");
  WaitUntilShown(window);
  ASSERT_TRUE(PumpUntil([&] { return user().KeyboardFocus() == reinterpret_cast<uintptr_t>(window); }));
  recorder().Clear();
  user().Tap('s', {XK_Control_L});
  user().Tap('x', {XK_Alt_L});
  user().Tap('s', {XK_Control_L, XK_Shift_L});
  user().Tap('s');
  MSG message;
  DWORD deadline = GetTickCount() + 5000;
  while (recorder().Find(window, WM_CHAR).size() < 2 && GetTickCount() < deadline) {
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      continue;
    }
    if (TranslateAcceleratorA(window, table, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  std::vector<WPARAM> commands;
  for (auto& command : recorder().Find(window, WM_COMMAND)) commands.push_back(command.wParam);
  EXPECT_EQ(commands, (std::vector<WPARAM>{MAKEWPARAM(104, 1), MAKEWPARAM(108, 1)}));
  // Ctrl+Shift+S is no accelerator: it types its control character, and S its letter.
  std::vector<WPARAM> characters;
  for (auto& character : recorder().Find(window, WM_CHAR)) characters.push_back(character.wParam);
  EXPECT_EQ(characters, (std::vector<WPARAM>{19, 's'}));
}

TEST_F(Messages, TimersTickUntilKilled) {
  HWND window = CreateTopLevel("timer", 0, 0, 100, 100, WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(SetTimer(window, 1, 1, nullptr), 1u);
  ASSERT_TRUE(PumpUntil([&] { return recorder().Find(window, WM_TIMER).size() >= 5; }, 2000));
  EXPECT_EQ(recorder().Find(window, WM_TIMER)[0].wParam, 1u);
  EXPECT_TRUE(KillTimer(window, 1));
  PumpFor(30);
  size_t ticks = recorder().Find(window, WM_TIMER).size();
  PumpFor(100);
  EXPECT_EQ(recorder().Find(window, WM_TIMER).size(), ticks);
  EXPECT_FALSE(KillTimer(window, 1));

  static std::atomic<int> calls{0};
  UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(PumpUntil([] { return calls >= 2; }, 2000));
  KillTimer(nullptr, id);
}

TEST_F(Messages, QuitEndsTheLoopWithItsCodeAndMessagesCarryTheirTime) {
  HWND window = CreateTopLevel("quit", 0, 0, 100, 100, WS_OVERLAPPEDWINDOW);
  PostMessageA(window, WM_USER, 0, 0);
  PostQuitMessage(3);
  MSG message;
  ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(static_cast<DWORD>(GetMessageTime()), message.time);
  EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 3u);
}

}  // namespace
}  // namespace window_test
