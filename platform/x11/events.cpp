// Decoding the events of a connection: what each carries that the window part needs, and the
// focus changes that report something (not the pointer's, not those inside a window).
#include "events.h"

#include <X11/XKBlib.h>

#include "xlib.h"

namespace tolvane::x11 {
namespace {

static_assert(kShiftMask == ShiftMask && kControlMask == ControlMask && kAltMask == Mod1Mask);
static_assert(kLeftButtonMask == Button1Mask && kMiddleButtonMask == Button2Mask && kRightButtonMask == Button3Mask);
static_assert(kLeftButton == Button1 && kMiddleButton == Button2 && kRightButton == Button3 && kWheelUp == Button4 &&
              kWheelDown == Button5);

bool ReportsFocusChange(const XFocusChangeEvent& event) {
  return (event.mode == NotifyNormal || event.mode == NotifyWhileGrabbed) && event.detail != NotifyPointer &&
         event.detail != NotifyPointerRoot && event.detail != NotifyDetailNone && event.detail != NotifyInferior;
}

void DecodeKey(const Connection& connection, XKeyEvent& key, Event* event) {
  event->kind = Event::Kind::kKey;
  event->press = key.type == KeyPress;
  event->keycode = key.keycode;
  event->state = key.state;
  event->rootPoint = POINT{key.x_root, key.y_root};
  event->baseKeysym = XkbKeycodeToKeysym(key.display, static_cast<KeyCode>(key.keycode), 0, 0);
  KeySym effective = NoSymbol;
  unsigned int consumed = 0;
  XkbLookupKeySym(key.display, static_cast<KeyCode>(key.keycode), key.state, &consumed, &effective);
  event->effectiveKeysym = effective;
  if (auto typed = TypedText(connection, key)) event->text = std::move(*typed);
}

// The window's thread answers while it reads its events: a thread that stopped reading stays
// silent, and the window manager can say so.
void AnswerPing(const Connection& connection, XEvent& ping) {
  const Window root = connection.state().root;
  if (ping.xclient.window == root) return;
  ping.xclient.window = root;
  XSendEvent(DisplayOf(connection), root, False, SubstructureNotifyMask | SubstructureRedirectMask, &ping);
}

void DecodeProperty(const Connection& connection, const XPropertyEvent& property, Event* event) {
  const Atoms& atoms = AtomsOf(connection);
  if (property.window == connection.state().root) {
    if (property.atom == atoms.netWorkarea) event->kind = Event::Kind::kWorkAreaChanged;
  } else if (property.atom == atoms.wmState || property.atom == atoms.netWmState) {
    event->kind = Event::Kind::kManagedStateChanged;
  }
}

void Decode(const Connection& connection, XEvent& x, Event* event) {
  *event = Event{};
  event->window = x.xany.window;
  switch (x.type) {
    case Expose:
      event->kind = Event::Kind::kExpose;
      event->area = RECT{x.xexpose.x, x.xexpose.y, x.xexpose.x + x.xexpose.width, x.xexpose.y + x.xexpose.height};
      break;
    case ConfigureNotify: {
      const XConfigureEvent& configure = x.xconfigure;
      event->kind = Event::Kind::kConfigure;
      event->window = configure.window;
      event->area = RECT{configure.x, configure.y, configure.x + configure.width, configure.y + configure.height};
      event->synthetic = configure.send_event;
      break;
    }
    case MapNotify:
      event->kind = Event::Kind::kMap;
      event->window = x.xmap.window;
      break;
    case UnmapNotify:
      event->kind = Event::Kind::kUnmap;
      event->window = x.xunmap.window;
      break;
    case VisibilityNotify:
      event->kind = Event::Kind::kVisibility;
      event->fullyObscured = x.xvisibility.state == VisibilityFullyObscured;
      break;
    case PropertyNotify:
      DecodeProperty(connection, x.xproperty, event);
      break;
    case ClientMessage:
      if (x.xclient.message_type == AtomsOf(connection).wmProtocols) {
        const auto protocol = static_cast<Atom>(x.xclient.data.l[0]);
        if (protocol == AtomsOf(connection).wmDeleteWindow) event->kind = Event::Kind::kCloseRequest;
        if (protocol == AtomsOf(connection).netWmPing) AnswerPing(connection, x);
      }
      break;
    case FocusIn:
    case FocusOut:
      if (ReportsFocusChange(x.xfocus)) {
        event->kind = x.type == FocusIn ? Event::Kind::kFocusIn : Event::Kind::kFocusOut;
        event->serial = x.xfocus.serial;
      }
      break;
    case KeyPress:
    case KeyRelease:
      DecodeKey(connection, x.xkey, event);
      break;
    case ButtonPress:
    case ButtonRelease:
      event->kind = Event::Kind::kButton;
      event->press = x.type == ButtonPress;
      event->button = x.xbutton.button;
      event->state = x.xbutton.state;
      event->point = POINT{x.xbutton.x, x.xbutton.y};
      event->rootPoint = POINT{x.xbutton.x_root, x.xbutton.y_root};
      break;
    case MotionNotify:
      event->kind = Event::Kind::kMotion;
      event->state = x.xmotion.state;
      event->point = POINT{x.xmotion.x, x.xmotion.y};
      event->rootPoint = POINT{x.xmotion.x_root, x.xmotion.y_root};
      break;
    case MappingNotify:
      XRefreshKeyboardMapping(&x.xmapping);
      break;
    default:
      break;
  }
}

}  // namespace

void WatchWorkArea(const Connection& connection) {
  XSelectInput(DisplayOf(connection), connection.state().root, PropertyChangeMask);
}

bool HasQueuedEvents(const Connection& connection) {
  return XEventsQueued(DisplayOf(connection), QueuedAfterFlush) > 0;
}

bool NextEvent(const Connection& connection, Event* event) {
  Display* display = DisplayOf(connection);
  if (!XPending(display)) return false;
  XEvent x;
  XNextEvent(display, &x);
  if (FilterThroughInputMethod(connection, x)) {
    *event = Event{};
    return true;
  }
  Decode(connection, x, event);
  return true;
}

unsigned long EffectiveKeysym(const Connection& connection, unsigned keycode, unsigned state) {
  KeySym keysym = NoSymbol;
  unsigned int consumed = 0;
  XkbLookupKeySym(DisplayOf(connection), static_cast<KeyCode>(keycode), state, &consumed, &keysym);
  return keysym;
}

}  // namespace tolvane::x11
