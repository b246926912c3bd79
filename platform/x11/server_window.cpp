// Server windows: creation with the attributes the layer relies on, the ICCCM and EWMH
// properties of top-level windows, and the requests that move, stack, map and focus them.
#include "server_window.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "../common/text_encoding.h"
#include "xlib.h"

namespace tolvane::x11 {
namespace {

// Turns a shape into a glyph number of the X cursor font. The switch names every shape and has no
// default, so a compiler that checks enum switches can point out a shape added later without a
// glyph.
unsigned FontCursorShape(PointerShape cursor) {
  switch (cursor) {
    case PointerShape::kArrow:
      return XC_left_ptr;
    case PointerShape::kIBeam:
      return XC_xterm;
    case PointerShape::kWait:
      return XC_watch;
    case PointerShape::kCross:
      return XC_crosshair;
    case PointerShape::kDiagonalSize:
      return XC_sizing;
    case PointerShape::kHorizontalSize:
      return XC_sb_h_double_arrow;
    case PointerShape::kVerticalSize:
      return XC_sb_v_double_arrow;
    case PointerShape::kMove:
      return XC_fleur;
    case PointerShape::kNo:
      return XC_X_cursor;
    case PointerShape::kHand:
      return XC_hand2;
    case PointerShape::kNone:
      break;
  }
  // 0 is a real glyph, the same one as XC_X_cursor, so it cannot mean "no cursor"; CursorOf turns
  // kNone away before it calls here.
  return 0;
}

// The cursors are made once per connection and shape, and kept.
Cursor CursorOf(PointerShape cursor, Display* display) {
  if (cursor == PointerShape::kNone) return None;
  // The map is shared by all connections, so the lock covers the lookup and the creation together;
  // two threads asking for the same shape then cannot both create it. The display is part of the
  // key because a cursor belongs to the connection that made it.
  static std::mutex mutex;
  static std::map<std::pair<Display*, PointerShape>, Cursor> made;
  std::lock_guard guard(mutex);
  auto key = std::make_pair(display, cursor);
  auto it = made.find(key);
  if (it != made.end()) return it->second;
  Cursor created = XCreateFontCursor(display, FontCursorShape(cursor));
  made[key] = created;
  return created;
}

// The comparison is made while the size is still signed: a rect from 10 to 5 gives -5 and so 1,
// where casting first would give a width of over four billion. The server refuses a size of 0 with
// BadValue.
unsigned AtLeastOne(LONG size) { return static_cast<unsigned>(std::max<LONG>(size, 1)); }

// WM_CLASS: every window of the process carries the same, so that window-manager rules and
// task-bar grouping find them all. The instance is RESOURCE_NAME when set, else the program's
// name, as ICCCM asks; the class is the program's name capitalised, as is customary.
void SetClassHint(Display* display, Window window) {
  const char* resourceName = getenv("RESOURCE_NAME");
  // An empty RESOURCE_NAME counts as unset.
  std::string instance = resourceName && *resourceName ? resourceName : program_invocation_short_name;
  std::string className = program_invocation_short_name;
  if (!className.empty()) className[0] = static_cast<char>(toupper(static_cast<unsigned char>(className[0])));
  // XClassHint wants writable char pointers, so it points into the two local strings. They need to
  // live only until XSetClassHint returns, since that call copies them into the property.
  XClassHint hint{instance.data(), className.data()};
  XSetClassHint(display, window, &hint);
}

void SetPid(Display* display, Window window, Atom netWmPid) {
  // Xlib takes the items of a format 32 property as an array of long, even where long has 64 bits.
  // The pid is widened first, because passing the address of a pid_t would make Xlib read past it.
  long pid = getpid();
  XChangeProperty(display, window, netWmPid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
}

// The client leader of the process: an unmapped window on a connection that stays open until the
// process ends, so that the group outlives the windows of any one thread. 0 when there is no
// display.
Window ClientLeader() {
  static const Window leader = [] () -> Window {
    std::unique_ptr<Connection> connection = Connection::Open();
    if (!connection) return 0;
    Display* display = DisplayOf(*connection);
    Window window = XCreateWindow(display, connection->Root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                  static_cast<Visual*>(CopyFromParent), 0, nullptr);
    XSetWMProperties(display, window, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
    SetClassHint(display, window);
    SetPid(display, window, AtomsOf(*connection).netWmPid);
    XChangeProperty(display, window, AtomsOf(*connection).wmClientLeader, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&window), 1);
    XFlush(display);
    connection.release();  // its window lives as long as the process
    return window;
  }();
  return leader;
}

// Packs all images into one property, each as width, height and then its pixels, with every 32-bit
// pixel widened to a long. One 16 by 16 icon gives 2 + 256 = 258 items. The pixels are only read
// during the call.
void SetIcons(Display* display, Window window, Atom property, const std::vector<IconImage>& icons) {
  std::vector<long> data;
  for (const IconImage& icon : icons) {
    data.push_back(icon.width);
    data.push_back(icon.height);
    data.insert(data.end(), icon.argb, icon.argb + static_cast<size_t>(icon.width) * icon.height);
  }
  if (data.empty()) return;
  XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

// The Motif window manager hints, which EWMH managers still read: the functions the frame offers.
void SetAllowedActions(Display* display, Window window, Atom property, const TopLevelProperties& properties) {
  // Without the property a manager offers every function, so a window that allows all three needs
  // no hints.
  if (properties.resizable && properties.minimizable && properties.maximizable) return;
  constexpr long kFunctionsGiven = 1, kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32;
  // The flags mark only the functions field as valid, so the 0 under decorations is not read as
  // "no frame". Moving and closing are always allowed: a window that allows nothing else gets 4 |
  // 32 = 36, and one that can also be minimised 44.
  long hints[5] = {kFunctionsGiven, kMove | kClose, 0, 0, 0};  // flags, functions, decorations, input, status
  if (properties.resizable) hints[1] |= kResize;
  if (properties.minimizable) hints[1] |= kMinimize;
  if (properties.maximizable) hints[1] |= kMaximize;
  XChangeProperty(display, window, property, property, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
}

// Adds states to _NET_WM_STATE or takes them away, keeping the others: before a window is mapped
// the property is the client's to set.
void ChangeInitialState(const Connection& connection, Window window, std::initializer_list<Atom> changed, bool add) {
  const Atoms& atoms = AtomsOf(connection);
  std::vector<long> state = ReadCardinals(connection, window, atoms.netWmState, XA_ATOM);
  for (Atom atom : changed) {
    std::erase(state, static_cast<long>(atom));
    if (add) state.push_back(static_cast<long>(atom));
  }
  XChangeProperty(DisplayOf(connection), window, atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(state.data()), static_cast<int>(state.size()));
}

}  // namespace

ServerWindow ServerWindow::Create(const Connection& connection, WindowId parent, const RECT& rect, PointerShape cursor,
                                  bool topLevel) {
  const Connection::State& state = connection.state();
  XSetWindowAttributes attributes{};
  // No server-side background: the layer paints every exposed pixel itself, so nothing flashes.
  attributes.background_pixmap = None;
  attributes.bit_gravity = NorthWestGravity;
  attributes.win_gravity = NorthWestGravity;
  attributes.colormap = state.colormap;
  attributes.border_pixel = 0;
  attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                          ButtonReleaseMask | PointerMotionMask | FocusChangeMask | VisibilityChangeMask |
                          (topLevel ? PropertyChangeMask : 0);
  unsigned long mask = CWBackPixmap | CWBitGravity | CWWinGravity | CWColormap | CWBorderPixel | CWEventMask;
  if (Cursor shape = CursorOf(cursor, state.display)) {
    attributes.cursor = shape;
    mask |= CWCursor;
  }
  Window id = XCreateWindow(state.display, parent, rect.left, rect.top, AtLeastOne(rect.right - rect.left),
                            AtLeastOne(rect.bottom - rect.top), 0, state.depth, InputOutput, state.visual, mask,
                            &attributes);
  return ServerWindow(&connection, id);
}

// The server destroys the child windows too. This value and its copies keep the old id, which must
// not be used afterwards.
void ServerWindow::Destroy() const { XDestroyWindow(DisplayOf(*connection_), id_); }
void ServerWindow::Map() const { XMapWindow(DisplayOf(*connection_), id_); }
void ServerWindow::MapRaised() const { XMapRaised(DisplayOf(*connection_), id_); }
void ServerWindow::Unmap() const { XUnmapWindow(DisplayOf(*connection_), id_); }

void ServerWindow::Withdraw() const {
  // Besides unmapping, Xlib sends the root window a synthetic UnmapNotify. An iconic window is
  // already unmapped, so a plain unmap would cause no event and the manager would not notice.
  XWithdrawWindow(DisplayOf(*connection_), id_, connection_->state().screen);
}

// This is a message to the window manager, which decides whether to iconify; the state has not
// changed when the call returns.
void ServerWindow::Iconify() const { XIconifyWindow(DisplayOf(*connection_), id_, connection_->state().screen); }

void ServerWindow::MoveResize(const RECT& rect) const {
  XMoveResizeWindow(DisplayOf(*connection_), id_, rect.left, rect.top, AtLeastOne(rect.right - rect.left),
                    AtLeastOne(rect.bottom - rect.top));
}

void ServerWindow::Resize(int width, int height) const {
  XResizeWindow(DisplayOf(*connection_), id_, AtLeastOne(width), AtLeastOne(height));
}

void ServerWindow::Raise() const { XRaiseWindow(DisplayOf(*connection_), id_); }
void ServerWindow::Lower() const { XLowerWindow(DisplayOf(*connection_), id_); }

void ServerWindow::StackBelow(WindowId sibling) const {
  // Only the fields named in the mask below are used, so the zeros left in the position and size
  // do not move the window.
  XWindowChanges changes{};
  changes.sibling = sibling;
  changes.stack_mode = Below;
  XConfigureWindow(DisplayOf(*connection_), id_, CWSibling | CWStackMode, &changes);
}

void ServerWindow::SetTopLevelProperties(const TopLevelProperties& properties) const {
  Display* display = DisplayOf(*connection_);
  const Atoms& atoms = AtomsOf(*connection_);
  // The ping lets the window manager tell a hung window from a busy program.
  Atom protocols[] = {atoms.wmDeleteWindow, atoms.netWmPing};
  XSetWMProtocols(display, id_, protocols, 2);

  const Window leader = ClientLeader();
  XWMHints hints{};
  hints.flags = InputHint | StateHint | (leader ? WindowGroupHint : 0);
  hints.input = True;
  hints.initial_state = properties.startIconic ? IconicState : NormalState;
  hints.window_group = leader;
  XSizeHints size{};
  // Without a position flag the window manager chooses where a new window goes.
  size.flags = properties.explicitPosition ? (USPosition | USSize) : PSize;
  size.x = properties.rect.left;
  size.y = properties.rect.top;
  size.width = properties.rect.right - properties.rect.left;
  size.height = properties.rect.bottom - properties.rect.top;
  if (!properties.resizable) {
    size.flags |= PMinSize | PMaxSize;
    size.min_width = size.max_width = AtLeastOne(size.width);
    size.min_height = size.max_height = AtLeastOne(size.height);
  }
  XSetWMProperties(display, id_, nullptr, nullptr, nullptr, 0, &size, &hints, nullptr);
  SetClassHint(display, id_);
  if (leader)
    XChangeProperty(display, id_, atoms.wmClientLeader, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&leader), 1);

  SetPid(display, id_, atoms.netWmPid);
  long type = static_cast<long>(properties.dialog ? atoms.netWmWindowTypeDialog : atoms.netWmWindowTypeNormal);
  XChangeProperty(display, id_, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  if (properties.transientFor) XSetTransientForHint(display, id_, properties.transientFor);
  SetAllowedActions(display, id_, atoms.motifWmHints, properties);
  SetIcons(display, id_, atoms.netWmIcon, properties.icons);
}

// Reads the present hints first and changes only the limits, since writing a fresh structure would
// drop the position flags set earlier. If there are none yet, the zeroed structure serves as the
// start. The window itself is not resized here.
void ServerWindow::SetFixedSize(int width, int height) const {
  Display* display = DisplayOf(*connection_);
  XSizeHints hints{};
  long supplied = 0;
  XGetWMNormalHints(display, id_, &hints, &supplied);
  hints.flags |= PMinSize | PMaxSize;
  hints.min_width = hints.max_width = AtLeastOne(width);
  hints.min_height = hints.max_height = AtLeastOne(height);
  XSetWMNormalHints(display, id_, &hints);
}

void ServerWindow::KeepPosition(const RECT& rect) const {
  Display* display = DisplayOf(*connection_);
  XSizeHints hints{};
  long supplied = 0;
  XGetWMNormalHints(display, id_, &hints, &supplied);
  // Program-specified, as ICCCM asks: the window manager may still keep the frame on the screen.
  hints.flags |= PPosition;
  hints.x = rect.left;
  hints.y = rect.top;
  XSetWMNormalHints(display, id_, &hints);
}

void ServerWindow::SetModal() const { ChangeInitialState(*connection_, id_, {AtomsOf(*connection_).netWmStateModal}, true); }

void ServerWindow::SetInitiallyMaximized(bool maximized) const {
  const Atoms& atoms = AtomsOf(*connection_);
  ChangeInitialState(*connection_, id_, {atoms.netWmStateMaximizedVert, atoms.netWmStateMaximizedHorz}, maximized);
}

void ServerWindow::RequestMaximized(bool maximized) const {
  const Atoms& atoms = AtomsOf(*connection_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id_;
  event.xclient.message_type = atoms.netWmState;
  event.xclient.format = 32;
  event.xclient.data.l[0] = maximized ? 1 : 0;  // add or remove
  event.xclient.data.l[1] = static_cast<long>(atoms.netWmStateMaximizedVert);
  event.xclient.data.l[2] = static_cast<long>(atoms.netWmStateMaximizedHorz);
  event.xclient.data.l[3] = 1;  // a request from an application
  XSendEvent(DisplayOf(*connection_), connection_->state().root, False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
}

void ServerWindow::SetTitle(std::string_view text) const {
  Display* display = DisplayOf(*connection_);
  const Atoms& atoms = AtomsOf(*connection_);
  std::string utf8 = Cp1252ToUtf8(text);
  // WM_NAME is Latin-1 text when the title fits Latin-1, as ICCCM wants; otherwise UTF-8.
  bool latin1 = true;
  std::string latin;
  for (unsigned char byte : text) {
    char32_t codePoint = Cp1252ToCodePoint(byte);
    // One character outside Latin-1 decides for the whole title: 0xE9 maps to U+00E9 and fits,
    // while the euro sign 0x80 maps to U+20AC and switches both ICCCM names to UTF-8. The cut-off
    // characters then in latin are not used.
    if (codePoint > 0xff || codePoint == 0) latin1 = false;
    latin += static_cast<char>(codePoint);
  }
  for (Atom property : {static_cast<Atom>(XA_WM_NAME), static_cast<Atom>(XA_WM_ICON_NAME)}) {
    if (latin1)
      XChangeProperty(display, id_, property, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(latin.data()), static_cast<int>(latin.size()));
    else
      XChangeProperty(display, id_, property, atoms.utf8String, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  }
  for (Atom property : {atoms.netWmName, atoms.netWmIconName})
    XChangeProperty(display, id_, property, atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

// Leaves a maximum set by SetFixedSize or SetTopLevelProperties in place, as only the minimum is
// changed.
void ServerWindow::SetMinimumSize(int width, int height) const {
  Display* display = DisplayOf(*connection_);
  XSizeHints hints{};
  long supplied = 0;
  XGetWMNormalHints(display, id_, &hints, &supplied);
  hints.flags |= PMinSize;
  hints.min_width = std::max(width, 1);
  hints.min_height = std::max(height, 1);
  XSetWMNormalHints(display, id_, &hints);
}

void ServerWindow::GrabPointer() const {
  // With owner_events False, pointer events are reported to this window in its own coordinates
  // even over other windows of the program. The call waits for the server's reply, so it also
  // sends out whatever is buffered.
  XGrabPointer(DisplayOf(*connection_), id_, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
               GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
}

void ServerWindow::RequestActivation() const {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id_;
  event.xclient.message_type = AtomsOf(*connection_).netActiveWindow;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // a request from an application
  event.xclient.data.l[1] = CurrentTime;
  // The message names this window but goes to the root, with the two substructure masks, because
  // that is where a window manager listens. The manager may decline it.
  XSendEvent(DisplayOf(*connection_), connection_->state().root, False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
}

void ServerWindow::TakeFocus() const {
  Display* display = DisplayOf(*connection_);
  XRaiseWindow(display, id_);
  // The server refuses focus for a window that is not viewable. If the window stops being viewable
  // later, the focus goes to its parent.
  XSetInputFocus(display, id_, RevertToParent, CurrentTime);
}

bool ServerWindow::TakeFocusChecked() const {
  // The trap must stand before the requests are made, and Succeeded waits for the server, so that
  // errors from both raising and focusing are counted.
  ErrorTrap trap(DisplayOf(*connection_));
  TakeFocus();
  return trap.Succeeded();
}

std::optional<POINT> ServerWindow::PositionOnScreen() const {
  int x = 0, y = 0;
  Window child;
  // Translating the window's own origin gives the right place even when a manager has put the
  // window inside a frame, where its x and y are relative to that frame.
  if (!XTranslateCoordinates(DisplayOf(*connection_), id_, connection_->state().root, 0, 0, &x, &y, &child))
    return std::nullopt;
  return POINT{x, y};
}

bool ServerWindow::ReadMaximized() const {
  const Atoms& atoms = AtomsOf(*connection_);
  auto state = ReadCardinals(*connection_, id_, atoms.netWmState, XA_ATOM);
  auto has = [&](Atom atom) { return std::find(state.begin(), state.end(), static_cast<long>(atom)) != state.end(); };
  return has(atoms.netWmStateMaximizedVert) && has(atoms.netWmStateMaximizedHorz);
}

ManagedState ServerWindow::ReadManagedState() const {
  const Atom wmState = AtomsOf(*connection_).wmState;
  // WM_STATE is both the name and the type of the property, hence the atom twice. A missing
  // property and the withdrawn state both end as kUnknown.
  auto state = ReadCardinals(*connection_, id_, wmState, wmState);
  if (state.empty()) return ManagedState::kUnknown;
  if (state[0] == IconicState) return ManagedState::kIconic;
  if (state[0] == NormalState) return ManagedState::kNormal;
  return ManagedState::kUnknown;
}

void ServerWindow::InvertArea(const RECT& clip, const RECT& area) const {
  Display* display = DisplayOf(*connection_);
  XGCValues values{};
  values.function = GXxor;
  constexpr COLORREF kWhite = 0xffffff, kBlack = 0;
  // Where white is 0xffffff and black 0, the mask is 0xffffff: a pixel 0x123456 becomes 0xedcba9,
  // and the same call again restores it. That holds only if nothing repaints the area in between.
  values.foreground = connection_->PixelOf(kWhite) ^ connection_->PixelOf(kBlack);
  values.graphics_exposures = False;
  GC gc = XCreateGC(display, id_, GCFunction | GCForeground | GCGraphicsExposures, &values);
  // XRectangle has 16-bit fields, so the clip must fit them and must not be inverted: a width of
  // -1 would become 65535.
  XRectangle clipBox{static_cast<short>(clip.left), static_cast<short>(clip.top),
                     static_cast<unsigned short>(clip.right - clip.left), static_cast<unsigned short>(clip.bottom - clip.top)};
  XSetClipRectangles(display, gc, 0, 0, &clipBox, 1, Unsorted);
  XFillRectangle(display, id_, gc, area.left, area.top, static_cast<unsigned>(area.right - area.left),
                 static_cast<unsigned>(area.bottom - area.top));
  XFreeGC(display, gc);
}

}  // namespace tolvane::x11
