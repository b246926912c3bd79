// The events of a thread's X connection turned into the window part's messages and state:
// exposures into update regions, geometry and map state, focus into activation, the close box
// into WM_SYSCOMMAND, keys and the pointer into input messages.
#include <utility>

#include "paint_internal.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

void OnExpose(const x11::Event& event) {
  auto window = FindOwnWindow(HandleOfXid(event.window));
  if (!window) return;
  const RECT& exposed = event.area;
  RECT client;
  {
    std::lock_guard guard(WindowsMutex());
    client = ClientRectOf(*window);
  }
  RECT inside;
  if (IntersectRect(&inside, &exposed, &client)) AddExposure(*window, inside);
  if (exposed.right > client.right || exposed.bottom > client.bottom) PaintScrollBars(*window);
}

void OnConfigure(const x11::Event& event) {
  auto window = FindOwnWindow(HandleOfXid(event.window));
  if (!window || window->IsChild()) return;
  RECT rect = event.area;
  // Under a reparenting window manager a real event is relative to the frame; a synthetic one,
  // and the translation, give the position on the screen.
  if (!event.synthetic)
    if (auto onScreen = window->server.PositionOnScreen())
      OffsetRect(&rect, onScreen->x - rect.left, onScreen->y - rect.top);
  ApplyServerGeometry(*window, rect);
}

void OnMap(const x11::Event& event) {
  auto window = FindOwnWindow(HandleOfXid(event.window));
  if (!window) return;
  window->viewable = true;
  if (!window->IsChild() && window->iconic) SetIconic(*window, false, false);
  if (window->focusWhenMapped) RequestServerFocus(*window);
}

void OnUnmap(const x11::Event& event) {
  if (auto window = FindOwnWindow(HandleOfXid(event.window))) window->viewable = false;
}

// Nothing is painted into a window that is wholly covered; when it shows again it is painted
// whole, since the server may restore what it kept of it (backing store) rather than expose it.
void OnVisibility(const x11::Event& event) {
  auto window = FindOwnWindow(HandleOfXid(event.window));
  if (!window) return;
  bool wasObscured;
  {
    std::lock_guard guard(WindowsMutex());
    wasObscured = std::exchange(window->obscured, event.fullyObscured);
  }
  if (!wasObscured || event.fullyObscured) return;
  InvalidateClient(*window, nullptr, true);
  PaintScrollBars(*window);
}

void OnWorkAreaChanged(ThreadState& thread) {
  for (auto& window : AllWindows(true))
    if (window->threadId == thread.threadId) SendMessageA(window->handle, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
}

// The window manager minimised, maximised or restored the window. Before it manages the window
// the states are the layer's own requests, not yet granted.
void OnManagedStateChanged(const x11::Event& event) {
  auto window = FindOwnWindow(HandleOfXid(event.window));
  if (!window || window->IsChild()) return;
  const x11::ManagedState managed = window->server.ReadManagedState();
  if (managed == x11::ManagedState::kUnknown) return;
  const bool iconic = managed == x11::ManagedState::kIconic;
  // A window coming back from its icon says at once whether it is maximised.
  const bool maximizedChanged = RecordMaximized(*window, window->server.ReadMaximized());
  if (iconic != window->iconic) SetIconic(*window, iconic, false);
  else if (maximizedChanged && !iconic) NotifyClientResized(*window);
}

void OnCloseRequest(const x11::Event& event) {
  auto window = FindOwnWindow(HandleOfXid(event.window));
  if (!window || (window->style & WS_DISABLED) || (window->windowClass->style & CS_NOCLOSE)) return;
  SendMessageA(window->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void Translate(ThreadState& thread, const x11::Event& event) {
  using Kind = x11::Event::Kind;
  switch (event.kind) {
    case Kind::kExpose:
      OnExpose(event);
      break;
    case Kind::kConfigure:
      OnConfigure(event);
      break;
    case Kind::kMap:
      OnMap(event);
      break;
    case Kind::kUnmap:
      OnUnmap(event);
      break;
    case Kind::kVisibility:
      OnVisibility(event);
      break;
    case Kind::kWorkAreaChanged:
      OnWorkAreaChanged(thread);
      break;
    case Kind::kManagedStateChanged:
      OnManagedStateChanged(event);
      break;
    case Kind::kCloseRequest:
      OnCloseRequest(event);
      break;
    case Kind::kFocusIn:
      NoteFocusIn(thread, HandleOfXid(event.window), event.serial);
      break;
    case Kind::kFocusOut:
      NoteFocusOut(thread, HandleOfXid(event.window), event.serial);
      break;
    case Kind::kKey:
      QueueKeyEvent(thread, event);
      break;
    case Kind::kButton:
      HandleButtonEvent(thread, event);
      break;
    case Kind::kMotion:
      HandleMotionEvent(thread, event);
      break;
    case Kind::kIgnored:
      break;
  }
}

}  // namespace

void ReadXEvents(ThreadState& thread) {
  x11::Event event;
  while (thread.connection && x11::NextEvent(*thread.connection, &event)) Translate(thread, event);
}

}  // namespace tolvane::user
