// Opening a connection, the screen's facts and colours, and the questions asked of the server.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <mutex>

#include "../win32_kernel.h"
#include "xlib.h"

namespace tolvane::x11 {
namespace {

thread_local ErrorTrap* activeTrap = nullptr;
thread_local int trappedErrors = 0;

int OnXError(Display*, XErrorEvent*) {
  // Requests on windows that other clients destroyed fail routinely; they are not fatal.
  if (activeTrap) ++trappedErrors;
  return 0;
}

void (*lostDisplayHandler)() = nullptr;

int OnLostDisplay(Display* display) {
  const char* name = display ? DisplayString(display) : "";
  fprintf(stderr, "%s: the connection to the X display %s was lost\n", program_invocation_short_name, name);
  // The first thread to meet the loss ends the session; any other one waits for the end.
  static std::atomic<bool> ending{false};
  if (ending.exchange(true)) {
    for (;;) pause();
  }
  if (lostDisplayHandler) lostDisplayHandler();
  ExitProcess(1);
}

void PrepareXlib() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnLostDisplay);
  });
}

int ReadDpi(Display* display) {
  const char* value = XGetDefault(display, "Xft", "dpi");
  if (value) {
    double dpi = atof(value);
    if (dpi >= 48 && dpi <= 480) return static_cast<int>(std::lround(dpi));
  }
  return 96;
}

ChannelMask MaskOf(unsigned long mask) {
  ChannelMask channel;
  if (!mask) return channel;
  while (!(mask & 1)) {
    mask >>= 1;
    ++channel.shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++channel.bits;
  }
  return channel;
}

void InternAtoms(Display* display, Atoms* atoms) {
  const char* names[] = {
      "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_STATE", "WM_CHANGE_STATE", "WM_CLIENT_LEADER", "_NET_WM_NAME",
      "_NET_WM_ICON_NAME", "_NET_WM_ICON", "_NET_WM_PID", "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_MODAL", "_NET_WM_STATE_HIDDEN",
      "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
      "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_ACTIVE_WINDOW",
      "_NET_WORKAREA", "_NET_CURRENT_DESKTOP", "_NET_SUPPORTING_WM_CHECK", "UTF8_STRING", "CLIPBOARD",
      "TARGETS", "MULTIPLE", "TIMESTAMP", "TEXT", "INCR", "_TOLVANE_SELECTION", "_TOLVANE_WAKE", "_MOTIF_WM_HINTS"};
  constexpr int count = sizeof names / sizeof names[0];
  static_assert(count * sizeof(Atom) == sizeof(Atoms));
  Atom values[count];
  XInternAtoms(display, const_cast<char**>(names), count, False, values);
  Atom* fields = reinterpret_cast<Atom*>(atoms);
  for (int i = 0; i < count; ++i) fields[i] = values[i];
}

}  // namespace

void SetLostDisplayHandler(void (*handler)()) { lostDisplayHandler = handler; }

std::unique_ptr<Connection> Connection::Open() {
  PrepareXlib();
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    SetLastError(EHOSTDOWN);
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->display = display;
  state->screen = DefaultScreen(display);
  state->root = RootWindow(display, state->screen);
  state->visual = DefaultVisual(display, state->screen);
  state->depth = DefaultDepth(display, state->screen);
  state->colormap = DefaultColormap(display, state->screen);
  state->red = MaskOf(state->visual->red_mask);
  state->green = MaskOf(state->visual->green_mask);
  state->blue = MaskOf(state->visual->blue_mask);
  state->dpi = ReadDpi(display);
  InternAtoms(display, &state->atoms);

  // Holding a key down then gives presses with the key already down, not release-press pairs.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display, True, &supported);
  return std::unique_ptr<Connection>(new Connection(std::move(state)));
}

Connection::Connection(std::unique_ptr<State> state) : state_(std::move(state)) {}

Connection::~Connection() {
  CloseInputMethod(*state_);
  XCloseDisplay(state_->display);
}

int Connection::Descriptor() const { return ConnectionNumber(state_->display); }
WindowId Connection::Root() const { return state_->root; }
int Connection::ScreenWidth() const { return DisplayWidth(state_->display, state_->screen); }
int Connection::ScreenHeight() const { return DisplayHeight(state_->display, state_->screen); }
int Connection::Depth() const { return state_->depth; }
int Connection::LogicalDpi() const { return state_->dpi; }
int Connection::Scaled(int pixels) const { return static_cast<int>(std::lround(pixels * state_->dpi / 96.0)); }
int Connection::LineWidth() const { return std::max(1, static_cast<int>(std::lround(state_->dpi / 96.0))); }

namespace {

unsigned long Scale(unsigned value, int bits) {
  if (bits >= 8) return static_cast<unsigned long>(value) << (bits - 8);
  return value >> (8 - bits);
}

unsigned Expand(unsigned long value, int bits) {
  if (bits >= 8) return static_cast<unsigned>(value >> (bits - 8));
  unsigned long maximum = (1ul << bits) - 1;
  return static_cast<unsigned>((value * 255 + maximum / 2) / maximum);
}

}  // namespace

unsigned long Connection::PixelOf(COLORREF colour) const {
  const State& s = *state_;
  if (s.visual->c_class != TrueColor && s.visual->c_class != DirectColor) {
    XColor cell{};
    cell.red = static_cast<unsigned short>((colour & 0xff) * 257);
    cell.green = static_cast<unsigned short>(((colour >> 8) & 0xff) * 257);
    cell.blue = static_cast<unsigned short>(((colour >> 16) & 0xff) * 257);
    cell.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(s.display, s.colormap, &cell)) return cell.pixel;
    return (colour & 0xffffff) ? WhitePixel(s.display, s.screen) : BlackPixel(s.display, s.screen);
  }
  return (Scale(colour & 0xff, s.red.bits) << s.red.shift) | (Scale((colour >> 8) & 0xff, s.green.bits) << s.green.shift) |
         (Scale((colour >> 16) & 0xff, s.blue.bits) << s.blue.shift);
}

COLORREF Connection::NearestColour(COLORREF colour) const {
  const State& s = *state_;
  if (s.visual->c_class != TrueColor && s.visual->c_class != DirectColor) return colour & 0xffffff;
  unsigned long pixel = PixelOf(colour);
  auto channel = [pixel](const ChannelMask& mask) {
    return Expand((pixel >> mask.shift) & ((1ul << mask.bits) - 1), mask.bits);
  };
  return static_cast<COLORREF>(channel(s.red) | (channel(s.green) << 8) | (channel(s.blue) << 16));
}

std::vector<long> ReadCardinals(const Connection& connection, Window window, Atom property, Atom type) {
  Display* display = DisplayOf(connection);
  std::vector<long> values;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ErrorTrap trap(display);
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count, &after,
                         &data) == Success &&
      data) {
    // Format 32 items arrive as longs, whatever the size of a long.
    if (format == 32 && actualType == type) {
      const long* items = reinterpret_cast<const long*>(data);
      values.assign(items, items + count);
    }
    XFree(data);
  }
  if (!trap.Succeeded()) values.clear();
  return values;
}

bool Connection::HasWindowManager() const {
  const Atom supporting = state_->atoms.netSupportingWmCheck;
  auto check = ReadCardinals(*this, state_->root, supporting, XA_WINDOW);
  if (check.empty() || check[0] == 0) return false;
  auto self = ReadCardinals(*this, static_cast<Window>(check[0]), supporting, XA_WINDOW);
  return !self.empty() && self[0] == check[0];
}

RECT Connection::WorkArea() const {
  RECT screen{0, 0, ScreenWidth(), ScreenHeight()};
  auto areas = ReadCardinals(*this, state_->root, state_->atoms.netWorkarea, XA_CARDINAL);
  if (areas.size() < 4) return screen;
  size_t desktop = 0;
  auto current = ReadCardinals(*this, state_->root, state_->atoms.netCurrentDesktop, XA_CARDINAL);
  if (!current.empty() && current[0] >= 0 && (static_cast<size_t>(current[0]) + 1) * 4 <= areas.size())
    desktop = static_cast<size_t>(current[0]);
  const long* area = &areas[desktop * 4];
  if (area[2] <= 0 || area[3] <= 0) return screen;
  return RECT{static_cast<LONG>(area[0]), static_cast<LONG>(area[1]), static_cast<LONG>(area[0] + area[2]),
              static_cast<LONG>(area[1] + area[3])};
}

std::vector<RECT> Connection::Monitors() const {
  std::vector<RECT> monitors;
  Display* display = state_->display;
  int eventBase = 0, errorBase = 0, count = 0;
  if (XineramaQueryExtension(display, &eventBase, &errorBase) && XineramaIsActive(display)) {
    if (XineramaScreenInfo* screens = XineramaQueryScreens(display, &count)) {
      for (int i = 0; i < count; ++i)
        monitors.push_back(RECT{screens[i].x_org, screens[i].y_org, screens[i].x_org + screens[i].width,
                                screens[i].y_org + screens[i].height});
      XFree(screens);
    }
  }
  if (monitors.empty()) monitors.push_back(RECT{0, 0, ScreenWidth(), ScreenHeight()});
  return monitors;
}

std::optional<RECT> Connection::ActiveWindowArea() const {
  auto active = ReadCardinals(*this, state_->root, state_->atoms.netActiveWindow, XA_WINDOW);
  if (active.empty() || active[0] == 0) return std::nullopt;
  const auto window = static_cast<Window>(active[0]);
  ErrorTrap trap(state_->display);
  XWindowAttributes attributes{};
  int x = 0, y = 0;
  Window child;
  if (!XGetWindowAttributes(state_->display, window, &attributes) ||
      !XTranslateCoordinates(state_->display, window, state_->root, 0, 0, &x, &y, &child) || !trap.Succeeded())
    return std::nullopt;
  return RECT{x, y, x + attributes.width, y + attributes.height};
}

bool Connection::QueryPointer(int* rootX, int* rootY) const {
  Window rootReturn, child;
  int winX, winY;
  unsigned buttons = 0;
  return XQueryPointer(state_->display, state_->root, &rootReturn, &child, rootX, rootY, &winX, &winY, &buttons);
}

unsigned long Connection::NextRequestSerial() const { return NextRequest(state_->display); }

void Connection::Flush() const { XFlush(state_->display); }

void Connection::Beep() const {
  XBell(state_->display, 0);
  XFlush(state_->display);
}

void Connection::UngrabPointer() const {
  XUngrabPointer(state_->display, CurrentTime);
  XFlush(state_->display);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(activeTrap) {
  XSync(display_, False);
  activeTrap = this;
  trappedErrors = 0;
}

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);
  activeTrap = outer_;
  trappedErrors = 0;
}

bool ErrorTrap::Succeeded() {
  XSync(display_, False);
  bool ok = trappedErrors == 0;
  trappedErrors = 0;
  return ok;
}

}  // namespace tolvane::x11
