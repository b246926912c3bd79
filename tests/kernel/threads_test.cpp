#include <atomic>

#include <gtest/gtest.h>

#include "win32.h"

namespace {

DWORD WINAPI ReturnsSeven(LPVOID parameter) {
  static_cast<std::atomic<int>*>(parameter)->store(1);
  return 7;
}

DWORD WINAPI EndsThroughExitThread(LPVOID) {
  ExitThread(42);
}

DWORD WINAPI WaitsForEvent(LPVOID parameter) {
  return WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE) == WAIT_OBJECT_0 ? 5 : 6;
}

TEST(Threads, HandleSignalsWhenTheThreadEndsWithItsCode) {
  std::atomic<int> ran{0};
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, ReturnsSeven, &ran, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(ran.load(), 1);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  // A finished thread stays signalled.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  CloseHandle(thread);
}

TEST(Threads, ExitThreadSetsTheExitCode) {
  HANDLE thread = CreateThread(nullptr, 0, EndsThroughExitThread, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 42u);
  CloseHandle(thread);
}

TEST(Threads, ClosingTheHandleLeavesTheThreadRunning) {
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, WaitsForEvent, go, 0, nullptr);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  CloseHandle(thread);
  HANDLE second = CreateThread(nullptr, 0, WaitsForEvent, go, 0, nullptr);
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(second, 10000), WAIT_OBJECT_0);
  CloseHandle(second);
  CloseHandle(go);
}

TEST(Threads, CriticalSectionIsRecursive) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  DeleteCriticalSection(&section);
}

}  // namespace
