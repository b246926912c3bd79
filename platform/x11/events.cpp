// Translation of the X events of a thread's connection into the window part's messages and
// state: exposures into update regions, geometry and map state, focus into activation, the
// close box into WM_SYSCOMMAND, keys and the pointer into input messages.
#include <X11/Xatom.h>

#include "../user/paint_internal.h"
#include "../user/windows_internal.h"

namespace tolvane::user {
namespace {

void OnExpose(const XExposeEvent& event) {
  auto window = FindOwnWindow(HandleOfXid(event.window));
  if (!window) return;
  RECT exposed{event.x, event.y, event.x + event.width, event.y + event.height};
  RECT client;
  {
    std::lock_guard guard(WindowsMutex());
    client = ClientRectOf(*window);
  }
  RECT inside;
  if (IntersectRect(&inside, &exposed, &client)) AddExposure(*window, inside);
  if (exposed.right > client.right || exposed.bottom > client.bottom) PaintScrollBars(*window);
}

void OnConfigure(const x11::Connection& connection, const XConfigureEvent& event) {
  auto window = FindOwnWindow(HandleOfXid(event.window));
  if (!window || window->IsChild()) return;
  int x = event.x, y = event.y;
  // Under a reparenting window manager a real event is relative to the frame; a synthetic one,
  // and the translation, give the position on the screen.
  if (!event.send_event) {
    Window child;
    XTranslateCoordinates(connection.display(), window->xid, connection.root(), 0, 0, &x, &y, &child);
  }
  ApplyServerGeometry(*window, RECT{x, y, x + event.width, y + event.height});
}

void OnMap(const XMapEvent& event) {
  auto window = FindOwnWindow(HandleOfXid(event.window));
  if (!window) return;
  window->viewable = true;
  if (!window->IsChild() && window->iconic) SetIconic(*window, false, false);
  if (window->focusWhenMapped) RequestServerFocus(*window);
}

void OnUnmap(const XUnmapEvent& event) {
  if (auto window = FindOwnWindow(HandleOfXid(event.window))) window->viewable = false;
}

void OnProperty(ThreadState& thread, const x11::Connection& connection, const XPropertyEvent& event) {
  if (event.window == connection.root()) {
    if (event.atom == connection.atoms().netWorkarea)
      for (auto& window : AllWindows(true))
        if (window->threadId == thread.threadId) SendMessageA(window->handle, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    return;
  }
  if (event.atom != connection.atoms().wmState) return;
  auto window = FindOwnWindow(HandleOfXid(event.window));
  if (!window || window->IsChild()) return;
  auto state = connection.ReadCardinals(window->xid, connection.atoms().wmState, connection.atoms().wmState);
  if (state.empty()) return;
  if (state[0] == IconicState) SetIconic(*window, true, false);
  else if (state[0] == NormalState) SetIconic(*window, false, false);
}

void OnClientMessage(const x11::Connection& connection, const XClientMessageEvent& event) {
  if (event.message_type != connection.atoms().wmProtocols ||
      static_cast<Atom>(event.data.l[0]) != connection.atoms().wmDeleteWindow)
    return;
  auto window = FindOwnWindow(HandleOfXid(event.window));
  if (!window || (window->style & WS_DISABLED) || (window->windowClass->style & CS_NOCLOSE)) return;
  SendMessageA(window->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool ReportsFocusChange(const XFocusChangeEvent& event) {
  return (event.mode == NotifyNormal || event.mode == NotifyWhileGrabbed) && event.detail != NotifyPointer &&
         event.detail != NotifyPointerRoot && event.detail != NotifyDetailNone;
}

void Translate(ThreadState& thread, const x11::Connection& connection, XEvent& event) {
  switch (event.type) {
    case Expose:
      OnExpose(event.xexpose);
      break;
    case ConfigureNotify:
      OnConfigure(connection, event.xconfigure);
      break;
    case MapNotify:
      OnMap(event.xmap);
      break;
    case UnmapNotify:
      OnUnmap(event.xunmap);
      break;
    case PropertyNotify:
      OnProperty(thread, connection, event.xproperty);
      break;
    case ClientMessage:
      OnClientMessage(connection, event.xclient);
      break;
    case FocusIn:
      if (ReportsFocusChange(event.xfocus) && event.xfocus.detail != NotifyInferior)
        NoteFocusIn(thread, HandleOfXid(event.xfocus.window), event.xfocus.serial);
      break;
    case FocusOut:
      if (ReportsFocusChange(event.xfocus) && event.xfocus.detail != NotifyInferior)
        NoteFocusOut(thread, HandleOfXid(event.xfocus.window), event.xfocus.serial);
      break;
    case KeyPress:
    case KeyRelease:
      QueueKeyEvent(thread, event.xkey);
      break;
    case ButtonPress:
    case ButtonRelease:
      HandleButtonEvent(thread, event.xbutton);
      break;
    case MotionNotify:
      HandleMotionEvent(thread, event.xmotion);
      break;
    case MappingNotify:
      XRefreshKeyboardMapping(&event.xmapping);
      break;
    default:
      break;
  }
}

}  // namespace

void ReadXEvents(ThreadState& thread) {
  if (!thread.connection) return;
  const x11::Connection& connection = *thread.connection;
  Display* display = connection.display();
  while (XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
    Translate(thread, connection, event);
    if (!thread.connection) return;
  }
}

}  // namespace tolvane::user
