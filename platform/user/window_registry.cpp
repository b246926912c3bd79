// The registry of live windows, shared by all threads, and the geometry read from a record.
#include <unordered_map>

#include "thread_state.h"
#include "window_object.h"

namespace tolvane::user {
namespace {

struct Registry {
  std::unordered_map<HWND, std::shared_ptr<WindowObject>> byHandle;
  std::vector<HWND> order;  // creation order
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

std::mutex& WindowsMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<WindowObject> FindWindowObject(HWND window) {
  if (!window) return nullptr;
  std::lock_guard guard(WindowsMutex());
  auto& registry = TheRegistry();
  auto it = registry.byHandle.find(window);
  return it == registry.byHandle.end() ? nullptr : it->second;
}

WindowObject* FindWindowObjectLocked(HWND window) {
  auto& registry = TheRegistry();
  auto it = registry.byHandle.find(window);
  return it == registry.byHandle.end() ? nullptr : it->second.get();
}

std::shared_ptr<WindowObject> FindOwnWindow(HWND window) {
  auto object = FindWindowObject(window);
  if (!object || object->threadId != GetCurrentThreadId()) return nullptr;
  return object;
}

void RegisterWindowObject(const std::shared_ptr<WindowObject>& window) {
  std::lock_guard guard(WindowsMutex());
  auto& registry = TheRegistry();
  registry.byHandle[window->handle] = window;
  registry.order.push_back(window->handle);
}

void UnregisterWindowObject(HWND window) {
  std::lock_guard guard(WindowsMutex());
  auto& registry = TheRegistry();
  auto it = registry.byHandle.find(window);
  if (it == registry.byHandle.end()) return;
  it->second->destroyed = true;
  if (auto parent = registry.byHandle.find(it->second->parent); parent != registry.byHandle.end()) {
    auto& siblings = parent->second->children;
    std::erase(siblings, window);
  }
  registry.byHandle.erase(it);
  std::erase(registry.order, window);
}

std::vector<std::shared_ptr<WindowObject>> AllWindows(bool topLevelOnly) {
  std::lock_guard guard(WindowsMutex());
  auto& registry = TheRegistry();
  std::vector<std::shared_ptr<WindowObject>> windows;
  for (HWND handle : registry.order) {
    auto& window = registry.byHandle[handle];
    if (!topLevelOnly || !window->IsChild()) windows.push_back(window);
  }
  return windows;
}

int ScrollBarWidth(const WindowObject& window) {
  const x11::Connection* connection = window.server.connection();
  return connection ? connection->Scaled(kScrollBarWidth) : kScrollBarWidth;
}

RECT ClientRectOf(const WindowObject& window) {
  if (window.iconic) return RECT{0, 0, 0, 0};
  LONG width = window.rect.right - window.rect.left;
  LONG height = window.rect.bottom - window.rect.top;
  if (window.vertical.shown) width -= ScrollBarWidth(window);
  if (window.horizontal.shown) height -= ScrollBarWidth(window);
  return RECT{0, 0, width > 0 ? width : 0, height > 0 ? height : 0};
}

WPARAM SizeKindOf(const WindowObject& window) {
  if (window.iconic) return SIZE_MINIMIZED;
  return window.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

HWND TopLevelOf(HWND window) {
  std::lock_guard guard(WindowsMutex());
  auto& byHandle = TheRegistry().byHandle;
  for (;;) {
    auto it = byHandle.find(window);
    if (it == byHandle.end()) return nullptr;
    if (!it->second->IsChild() || !it->second->parent) return window;
    window = it->second->parent;
  }
}

POINT ClientOriginOnScreen(HWND window) {
  std::lock_guard guard(WindowsMutex());
  auto& byHandle = TheRegistry().byHandle;
  POINT origin{0, 0};
  for (;;) {
    auto it = byHandle.find(window);
    if (it == byHandle.end()) return origin;
    origin.x += it->second->rect.left;
    origin.y += it->second->rect.top;
    if (!it->second->IsChild() || !it->second->parent) return origin;
    window = it->second->parent;
  }
}

LRESULT CallProcedure(const std::shared_ptr<WindowObject>& window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC procedure;
  {
    std::lock_guard guard(WindowsMutex());
    procedure = window->procedure;
  }
  if (!procedure) return DefWindowProcA(window->handle, message, wParam, lParam);
  return procedure(window->handle, message, wParam, lParam);
}

}  // namespace tolvane::user
