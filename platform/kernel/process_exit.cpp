// The work registered to run before the process ends.
#include "process_exit.h"

#include <atomic>

#include "kernel_internal.h"

namespace tolvane::kernel {
namespace {

constexpr int kMaxWork = 4;
std::atomic<void (*)()> registered[kMaxWork];
std::atomic<int> registeredCount;

}  // namespace

void CallBeforeProcessExit(void (*work)()) {
  const int slot = registeredCount.fetch_add(1);
  if (slot < kMaxWork) registered[slot] = work;
}

void RunWorkBeforeProcessExit() {
  for (auto& work : registered)
    if (auto run = work.exchange(nullptr)) run();
}

}  // namespace tolvane::kernel
