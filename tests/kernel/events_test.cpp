#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kernel/posix.h"
#include "win32.h"

namespace {

// Every test gets a session of its own, so named events never meet those of other runs.
class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string session = "test-" + std::to_string(getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    setenv("VOREL_SESSION", session.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(tolvane::kernel::NamedObjectDirectory()); }
};

TEST_F(EventsTest, AutoResetEventWakesOneWaitAndResets) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(SetEvent(event));
  ASSERT_TRUE(SetEvent(event));  // setting twice still counts once
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST_F(EventsTest, ManualResetEventStaysSignalledUntilReset) {
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ResetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

// Repeated sets count once, for every kind of event: an automatic-reset event is taken by one
// wait, a manual-reset one stays until a single reset clears it, also when it was set far more
// often than its FIFO holds bytes.
TEST_F(EventsTest, EveryKindOfEventCountsRepeatedSetsOnce) {
  struct Kind {
    const char* name;
    BOOL manualReset;
    int sets;
  };
  const Kind kinds[] = {{nullptr, FALSE, 2},        {nullptr, TRUE, 2},           {"RepeatedAuto", FALSE, 2},
                        {"RepeatedManual", TRUE, 2}, {"PastCapacity", TRUE, 70000}};
  for (Kind kind : kinds) {
    SCOPED_TRACE(std::string(kind.name ? kind.name : "unnamed") + (kind.manualReset ? " manual" : " automatic"));
    HANDLE event = CreateEventA(nullptr, kind.manualReset, FALSE, kind.name);
    ASSERT_NE(event, nullptr);
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < kind.sets; ++i) ASSERT_TRUE(SetEvent(event)) << i;
      EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
      EXPECT_EQ(WaitForSingleObject(event, 0), kind.manualReset ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
      ASSERT_TRUE(ResetEvent(event));
      EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    }
    CloseHandle(event);
  }
}

// The session's directory removed behind the process's back (a host ending its session) is made
// again for the next named event.
TEST_F(EventsTest, ANamedEventIsMadeAgainAfterItsDirectoryWasRemoved) {
  HANDLE first = CreateEventA(nullptr, TRUE, FALSE, "BeforeRemoval");
  ASSERT_NE(first, nullptr);
  CloseHandle(first);
  std::filesystem::remove_all(tolvane::kernel::NamedObjectDirectory());
  HANDLE second = CreateEventA(nullptr, FALSE, FALSE, "AfterRemoval");
  ASSERT_NE(second, nullptr) << GetLastError();
  HANDLE opened = OpenEventA(EVENT_ALL_ACCESS, FALSE, "AfterRemoval");
  ASSERT_NE(opened, nullptr);
  SetEvent(opened);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  CloseHandle(opened);
  CloseHandle(second);
}

TEST_F(EventsTest, NamedEventIsSharedAcrossProcesses) {
  HANDLE toChild = CreateEventA(nullptr, TRUE, FALSE, "TestParentSaysGo");
  HANDLE toParent = CreateEventA(nullptr, FALSE, FALSE, "TestChildSaysDone");
  ASSERT_NE(toChild, nullptr);
  ASSERT_NE(toParent, nullptr);
  pid_t child = fork();
  if (child == 0) {
    HANDLE go = OpenEventA(EVENT_ALL_ACCESS, FALSE, "TestParentSaysGo");
    HANDLE done = OpenEventA(EVENT_ALL_ACCESS, FALSE, "TestChildSaysDone");
    if (!go || !done) _exit(1);
    if (WaitForSingleObject(go, 10000) != WAIT_OBJECT_0) _exit(2);
    SetEvent(done);
    _exit(0);
  }
  ASSERT_TRUE(SetEvent(toChild));
  EXPECT_EQ(WaitForSingleObject(toParent, 10000), WAIT_OBJECT_0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The child's set was taken by the wait above: an automatic-reset event is clear again.
  EXPECT_EQ(WaitForSingleObject(toParent, 0), WAIT_TIMEOUT);
  CloseHandle(toChild);
  CloseHandle(toParent);
}

TEST_F(EventsTest, OpeningAMissingNamedEventFails) {
  EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "NobodyMadeThis"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(EventsTest, CreatingAnExistingNameOpensTheSameEvent) {
  HANDLE first = CreateEventA(nullptr, TRUE, FALSE, "Shared Name/With Odd Characters");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE second = CreateEventA(nullptr, FALSE, FALSE, "Shared Name/With Odd Characters");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  SetEvent(second);
  // The first creator's reset mode holds: manual, so both handles see it and it stays.
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  CloseHandle(first);
  CloseHandle(second);
}

TEST_F(EventsTest, NamedAutoResetEventReleasesOneOfTwoWaiters) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "OneAtATime");
  std::atomic<int> woken{0};
  auto waiter = [&] {
    HANDLE own = OpenEventA(EVENT_ALL_ACCESS, FALSE, "OneAtATime");
    if (WaitForSingleObject(own, 1000) == WAIT_OBJECT_0) ++woken;
    CloseHandle(own);
  };
  std::thread a(waiter), b(waiter);
  Sleep(200);
  SetEvent(event);
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 1);
  CloseHandle(event);
}

TEST_F(EventsTest, WaitReportsTheLowestSignalledHandle) {
  HANDLE events[3] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, TRUE, nullptr),
                      CreateEventA(nullptr, TRUE, TRUE, nullptr)};
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  for (HANDLE e : events) CloseHandle(e);
}

TEST_F(EventsTest, AWaitingThreadWakesWhenItsDescriptorHangsUp) {
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE handles[2] = {never, readEnd};
  std::atomic<DWORD> result{WAIT_FAILED};
  std::thread waiter([&] { result = WaitForMultipleObjects(2, handles, FALSE, INFINITE); });
  Sleep(100);
  EXPECT_EQ(result.load(), WAIT_FAILED);  // still asleep
  CloseHandle(writeEnd);
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0 + 1);
  CloseHandle(readEnd);
  CloseHandle(never);
}

TEST_F(EventsTest, WaitTimesOutAndRejectsBadHandles) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD start = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(event, 50), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount() - start, 50u);
  CloseHandle(event);
  HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<intptr_t>(9999));
  EXPECT_EQ(WaitForSingleObject(bogus, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
