#include "runner_events.h"

#include <cstring>

#include "contract/tldll.h"

namespace tolvane::bridge {
namespace {

using tldll::kHaveALine;
using tldll::kNeedALine;

std::string OpenFailure(const char* name) {
  DWORD code = GetLastError();
  return std::string("Unable to open the event \"") + name + "\": " + std::strerror(static_cast<int>(code)) +
         " (" + std::to_string(code) + ")";
}

}  // namespace

bool RunnerEvents::Open(std::string& problem) {
  std::lock_guard guard(openLock_);
  if (IsOpen()) return true;
  HANDLE need = OpenEventA(EVENT_ALL_ACCESS, FALSE, kNeedALine);
  if (!need) {
    problem = OpenFailure(kNeedALine);
    return false;
  }
  HANDLE have = OpenEventA(EVENT_ALL_ACCESS, FALSE, kHaveALine);
  if (!have) {
    problem = OpenFailure(kHaveALine);
    CloseHandle(need);
    return false;
  }
  needALine_ = need;
  haveALine_ = have;
  return true;
}

void RunnerEvents::SignalOutputAvailable() { SetEvent(haveALine_.load()); }

void RunnerEvents::SignalLineWanted() { SetEvent(needALine_.load()); }

}  // namespace tolvane::bridge
