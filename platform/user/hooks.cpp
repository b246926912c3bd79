// CBT hooks. A hook set for a thread (or for every thread, with thread id 0) sees the CBT events
// of that thread, the latest hook first; each passes them on with CallNextHookEx.
#include <memory>
#include <vector>

#include "windows_internal.h"

namespace tolvane::user {
namespace {

struct Hook {
  int type;
  HOOKPROC procedure;
  DWORD threadId;
};

std::mutex hooksMutex;
// Latest first.
std::vector<std::shared_ptr<Hook>>& Hooks() {
  static std::vector<std::shared_ptr<Hook>> hooks;
  return hooks;
}

bool Applies(const Hook& hook, int type) {
  return hook.type == type && (hook.threadId == 0 || hook.threadId == GetCurrentThreadId());
}

// The first hook of the type for this thread after `after` (or the first of all).
std::shared_ptr<Hook> NextHook(int type, const Hook* after) {
  std::lock_guard guard(hooksMutex);
  auto& hooks = Hooks();
  auto it = hooks.begin();
  if (after) {
    while (it != hooks.end() && it->get() != after) ++it;
    if (it == hooks.end()) return nullptr;
    ++it;
  }
  for (; it != hooks.end(); ++it)
    if (Applies(**it, type)) return *it;
  return nullptr;
}

}  // namespace

LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam) {
  auto hook = NextHook(WH_CBT, nullptr);
  return hook ? hook->procedure(code, wParam, lParam) : 0;
}

}  // namespace tolvane::user

using namespace tolvane::user;

HHOOK SetWindowsHookExA(int type, HOOKPROC procedure, HINSTANCE, DWORD threadId) {
  if (type != WH_CBT || !procedure) {
    SetLastError(ERROR_INVALID_PARAMETER);  // only CBT hooks are kept
    return nullptr;
  }
  auto hook = std::make_shared<Hook>(Hook{type, procedure, threadId});
  std::lock_guard guard(hooksMutex);
  Hooks().insert(Hooks().begin(), hook);
  return reinterpret_cast<HHOOK>(hook.get());
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  const auto* current = reinterpret_cast<const Hook*>(hook);
  int type = WH_CBT;
  auto next = NextHook(type, current);
  return next ? next->procedure(code, wParam, lParam) : 0;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard guard(hooksMutex);
  auto& hooks = Hooks();
  for (auto it = hooks.begin(); it != hooks.end(); ++it) {
    if (reinterpret_cast<HHOOK>(it->get()) == hook) {
      hooks.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
