// Waiting until a named event is reset: the runner waits so for the IDE to take each record's
// announcement before it sets the next one.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kernel/posix.h"
#include "win32.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tolvane::kernel::WaitUntilEventReset;

class EventResetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string session = "test-" + std::to_string(getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    setenv("VOREL_SESSION", session.c_str(), 1);
    event_ = CreateEventA(nullptr, FALSE, FALSE, "Announcement");
    ASSERT_NE(event_, nullptr);
    // The setter's own handle, opened as another process opens the event.
    setter_ = OpenEventA(EVENT_ALL_ACCESS, FALSE, "Announcement");
    ASSERT_NE(setter_, nullptr);
  }
  void TearDown() override {
    CloseHandle(setter_);
    CloseHandle(event_);
    std::filesystem::remove_all(tolvane::kernel::NamedObjectDirectory());
  }
  HANDLE event_ = nullptr;
  HANDLE setter_ = nullptr;
};

// The wait sleeps until the waiter takes the event, and no longer.
TEST_F(EventResetTest, EndsWhenAWaiterTakesTheEvent) {
  ASSERT_TRUE(SetEvent(setter_));
  std::atomic<Clock::time_point> taken{};
  std::thread waiter([&] {
    std::this_thread::sleep_for(150ms);
    taken = Clock::now();
    EXPECT_EQ(WaitForSingleObject(event_, 0), WAIT_OBJECT_0);
  });
  EXPECT_TRUE(WaitUntilEventReset(setter_, nullptr, 5000));
  const auto returned = Clock::now();
  waiter.join();
  EXPECT_GE(returned, taken.load());
  EXPECT_LT(returned - taken.load(), 1s);

  // The event works as before: set again, it is taken once.
  ASSERT_TRUE(SetEvent(setter_));
  ASSERT_TRUE(SetEvent(setter_));
  EXPECT_EQ(WaitForSingleObject(event_, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event_, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(WaitUntilEventReset(setter_, nullptr, 0));  // not signalled: at once
}

TEST_F(EventResetTest, GivesUpWhenNobodyTakesTheEventOrTheStopComes) {
  ASSERT_TRUE(SetEvent(setter_));
  auto start = Clock::now();
  EXPECT_FALSE(WaitUntilEventReset(setter_, nullptr, 100));
  EXPECT_GE(Clock::now() - start, 100ms);

  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  std::thread closer([&] {
    std::this_thread::sleep_for(100ms);
    CloseHandle(writeEnd);  // the stop: readable once its other end is gone
  });
  start = Clock::now();
  EXPECT_FALSE(WaitUntilEventReset(setter_, readEnd, 5000));
  EXPECT_LT(Clock::now() - start, 2s);
  closer.join();
  CloseHandle(readEnd);
  EXPECT_EQ(WaitForSingleObject(event_, 0), WAIT_OBJECT_0);  // still signalled for its waiter

  HANDLE unnamed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_FALSE(WaitUntilEventReset(unnamed, nullptr, 0));  // only named events can be watched
  CloseHandle(unnamed);
}

}  // namespace
