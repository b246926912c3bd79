// What an X desktop expects of every window: one WM_CLASS for the whole process, a client leader
// that groups the windows, answers to the window manager's ping, places left to the window
// manager, and maximising by the window manager and by the program.
#include "window_test_support.h"

#include "process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <future>
#include <set>
#include <thread>

namespace window_test {
namespace {

using namespace std::chrono_literals;

class Desktop : public WindowTest {};

Window Xid(HWND window) { return static_cast<Window>(reinterpret_cast<uintptr_t>(window)); }

// The instance and class of WM_CLASS, read from the server.
std::pair<std::string, std::string> ClassOf(Display* display, Window window) {
  XClassHint hint{};
  std::pair<std::string, std::string> names;
  if (XGetClassHint(display, window, &hint)) {
    names = {hint.res_name, hint.res_class};
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  return names;
}

// The top-level window of that title, 0 when there is none (yet).
Window TopLevelTitled(Display* display, const std::string& title) {
  Window root, parent, *children = nullptr, found = 0;
  unsigned count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// Where a window is on the screen.
RECT PlaceOf(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return RECT{x, y, x + attributes.width, y + attributes.height};
}

// Shows a message box from the calling thread and, while it is up, reads where the server shows
// it and the sizes of its buttons (child windows), then cancels it.
struct BoxSeen {
  RECT place{};
  std::vector<RECT> buttons;
};

BoxSeen ShowAndMeasureBox(HWND owner, const char* title) {
  BoxSeen seen;
  auto looker = std::async(std::launch::async, [&] {
    User other;
    Window box = 0;
    for (int tries = 0; tries < 250 && !box; ++tries) {
      std::this_thread::sleep_for(20ms);
      box = TopLevelTitled(other.display(), title);
      if (box) {
        // Shown: mapped, with its buttons.
        XWindowAttributes attributes{};
        XGetWindowAttributes(other.display(), box, &attributes);
        if (attributes.map_state != IsViewable) box = 0;
      }
    }
    if (box) {
      seen.place = PlaceOf(other.display(), box);
      Window root, parent, *children = nullptr;
      unsigned count = 0;
      XQueryTree(other.display(), box, &root, &parent, &children, &count);
      for (unsigned i = 0; i < count; ++i) seen.buttons.push_back(PlaceOf(other.display(), children[i]));
      if (children) XFree(children);
    }
    // Cancel, as the box's button sends it (the keyboard may not be the box's yet).
    if (box) PostMessageA(reinterpret_cast<HWND>(box), WM_COMMAND, IDCANCEL, 0);
  });
  MessageBoxA(owner, "A box that shows where it is", title, MB_OKCANCEL);
  looker.get();
  return seen;
}

struct Identity {
  std::pair<std::string, std::string> wmClass;
  std::vector<long> leader;
  Window group = 0;
};

Identity IdentityOf(Display* display, Window window, User& user) {
  Identity identity;
  identity.wmClass = ClassOf(display, window);
  identity.leader = user.Cardinals(reinterpret_cast<HWND>(window), "WM_CLIENT_LEADER");
  if (XWMHints* hints = XGetWMHints(display, window)) {
    if (hints->flags & WindowGroupHint) identity.group = hints->window_group;
    XFree(hints);
  }
  return identity;
}

TEST_F(Desktop, EveryWindowOfTheProcessHasOneClassAndOneLeader) {
  HWND frame = CreateTopLevel("frame");
  WaitUntilShown(frame);
  std::string className = program_invocation_short_name;
  className[0] = static_cast<char>(toupper(className[0]));
  const std::pair<std::string, std::string> expected{program_invocation_short_name, className};
  EXPECT_EQ(expected.second, "Window_tests");
  Identity own = IdentityOf(user().display(), Xid(frame), user());
  EXPECT_EQ(own.wmClass, expected);
  ASSERT_EQ(own.leader.size(), 1u);
  EXPECT_NE(own.leader[0], static_cast<long>(Xid(frame)));
  EXPECT_EQ(static_cast<long>(own.group), own.leader[0]);
  // The leader itself names the process and leads itself.
  const Window leader = static_cast<Window>(own.leader[0]);
  EXPECT_EQ(ClassOf(user().display(), leader), expected);
  EXPECT_EQ(user().Cardinals(reinterpret_cast<HWND>(leader), "WM_CLIENT_LEADER"), own.leader);
  EXPECT_EQ(user().Cardinals(reinterpret_cast<HWND>(leader), "_NET_WM_PID"), std::vector<long>{getpid()});

  // A message box and a window of another thread belong to the same group.
  HWND box = nullptr;
  Identity boxIdentity;
  auto helper = std::async(std::launch::async, [&] {
    User other;
    Window found = 0;
    for (int tries = 0; tries < 200 && !found; ++tries) {
      std::this_thread::sleep_for(20ms);
      found = TopLevelTitled(other.display(), "Identity");
    }
    box = reinterpret_cast<HWND>(found);
    if (found) boxIdentity = IdentityOf(other.display(), found, other);
    other.Tap(XK_Return);
  });
  MessageBoxA(frame, "A box", "Identity", MB_OK);
  helper.wait();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(boxIdentity.wmClass, expected);
  EXPECT_EQ(boxIdentity.leader, own.leader);
  EXPECT_EQ(boxIdentity.group, leader);

  std::promise<Identity> fromThread;
  std::thread([&] {
    HWND window = CreateWindowExA(0, RecordingClass(), "other thread", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    User other;
    fromThread.set_value(IdentityOf(other.display(), Xid(window), other));
    DestroyWindow(window);
  }).join();
  Identity threadIdentity = fromThread.get_future().get();
  EXPECT_EQ(threadIdentity.wmClass, expected);
  EXPECT_EQ(threadIdentity.leader, own.leader);
}

// The window manager's ping, sent as EWMH describes it; the answer comes back on the root.
bool PingAnswered(Display* display, Window window, Time stamp) {
  XEvent answer;
  while (XCheckTypedWindowEvent(display, DefaultRootWindow(display), ClientMessage, &answer))
    if (answer.xclient.message_type == XInternAtom(display, "WM_PROTOCOLS", False) &&
        static_cast<Atom>(answer.xclient.data.l[0]) == XInternAtom(display, "_NET_WM_PING", False) &&
        static_cast<Time>(answer.xclient.data.l[1]) == stamp && static_cast<Window>(answer.xclient.data.l[2]) == window)
      return true;
  return false;
}

void SendPing(Display* display, Window window, Time stamp) {
  XEvent ping{};
  ping.xclient.type = ClientMessage;
  ping.xclient.window = window;
  ping.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  ping.xclient.format = 32;
  ping.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "_NET_WM_PING", False));
  ping.xclient.data.l[1] = static_cast<long>(stamp);
  ping.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(display, window, False, NoEventMask, &ping);
  XSync(display, False);
}

TEST_F(Desktop, TheWindowsThreadAnswersThePingWhileItReadsItsMessages) {
  HWND window = CreateTopLevel("ping");
  WaitUntilShown(window);
  Display* display = user().display();
  auto protocols = user().Cardinals(window, "WM_PROTOCOLS");
  EXPECT_NE(std::find(protocols.begin(), protocols.end(), static_cast<long>(XInternAtom(display, "_NET_WM_PING", False))),
            protocols.end());
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

  // While the thread does not read its messages, nothing answers.
  SendPing(display, Xid(window), 1234);
  XSync(display, False);
  EXPECT_FALSE(PingAnswered(display, Xid(window), 1234));
  EXPECT_TRUE(PumpUntil([&] {
    XSync(display, False);
    return PingAnswered(display, Xid(window), 1234);
  }));
  XSelectInput(display, DefaultRootWindow(display), NoEventMask);
}

TEST_F(Desktop, DeadKeysAndComposeTypeThroughTheInputMethod) {
  HWND window = CreateTopLevel("typing");
  WaitUntilShown(window);
  ASSERT_TRUE(PumpUntil([&] { return user().KeyboardFocus() == Xid(window); }));
  recorder().Clear();
  user().Tap(XK_dead_acute);
  user().Tap(XK_e);
  user().Tap(XK_dead_grave);
  user().Tap(XK_A, {XK_Shift_L});
  user().Tap(XK_Multi_key);
  user().Tap(XK_e);
  user().Tap(XK_apostrophe);
  user().Tap(XK_x);
  ASSERT_TRUE(PumpUntil([&] { return recorder().Find(window, WM_CHAR).size() >= 4; }));
  PumpFor(50);
  std::vector<WPARAM> characters;
  for (auto& message : recorder().Find(window, WM_CHAR)) characters.push_back(message.wParam);
  EXPECT_EQ(characters, (std::vector<WPARAM>{0xE9, 0xC0, 0xE9, 'x'}));
}

// What a thread that opens its connection now measures: scroll bars, a window's client area
// beside them, and a message box's buttons.
struct Measured {
  int scrollBar = 0;
  SIZE client{};
  int buttonHeight = 0;
  int buttonWidth = 0;
};

// The thread stays until the test ends: the server would give the identifiers of its windows to
// the next connection.
Measured MeasureOnNewConnection(std::vector<std::thread>& threads, std::shared_future<void> end) {
  std::promise<Measured> result;
  threads.emplace_back([&result, end] {
    Measured measured;
    measured.scrollBar = GetSystemMetrics(SM_CXVSCROLL);
    HWND window = CreateWindowExA(0, RecordingClass(), "measured", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 50, 50,
                                  400, 300, nullptr, nullptr, nullptr, nullptr);
    RECT client{};
    GetClientRect(window, &client);
    measured.client = SIZE{client.right, client.bottom};
    BoxSeen box = ShowAndMeasureBox(nullptr, "Measured");
    if (!box.buttons.empty()) {
      measured.buttonHeight = box.buttons[0].bottom - box.buttons[0].top;
      measured.buttonWidth = box.buttons[0].right - box.buttons[0].left;
    }
    DestroyWindow(window);
    result.set_value(measured);
    end.wait();
  });
  return result.get_future().get();
}

TEST_F(Desktop, TheLayersOwnMeasuresGrowWithTheDisplaysResolution) {
  struct Case {
    const char* resources;
    int scrollBar;
    int buttonHeight;
  } cases[] = {
      {"", 16, 23},
      {"Xft.dpi:\t96\n", 16, 23},
      {"Xft.dpi:\t192\n", 32, 46},
      {"Xft.antialias:\t1\nXft.dpi:\t144\n", 24, 35},
  };
  std::promise<void> end;
  std::shared_future<void> ended = end.get_future().share();
  std::vector<std::thread> threads;
  for (const Case& c : cases) {
    SetResources(user().display(), c.resources);
    Measured measured = MeasureOnNewConnection(threads, ended);
    EXPECT_EQ(measured.scrollBar, c.scrollBar) << c.resources;
    EXPECT_EQ(measured.client.cx, 400 - c.scrollBar) << c.resources;
    EXPECT_EQ(measured.client.cy, 300 - c.scrollBar) << c.resources;
    EXPECT_EQ(measured.buttonHeight, c.buttonHeight) << c.resources;
    // The buttons are at least 75 pixels wide at 96 dots per inch, and grow alike.
    EXPECT_GE(measured.buttonWidth, 75 * c.scrollBar / 16) << c.resources;
  }
  SetResources(user().display(), "");
  end.set_value();
  for (auto& thread : threads) thread.join();
}

std::string Text(const RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
         std::to_string(rect.bottom);
}

// Xvfb shows one monitor, told through Xinerama (the choice among several is tested without a
// server): the work area is the window manager's part of it, and a box is centred on that part.
TEST_F(Desktop, BoxesAreCentredOnTheWorkAreaOfTheOwnersMonitor) {
  Display* display = user().display();
  const Atom workArea = XInternAtom(display, "_NET_WORKAREA", False);
  // A panel of 40 pixels along the top and one of 100 at the left, as a window manager tells it.
  const long area[4] = {100, 40, 924, 728};
  XChangeProperty(display, DefaultRootWindow(display), workArea, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(area), 4);
  XSync(display, False);
  const RECT expected{100, 40, 1024, 768};
  RECT got{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &got, 0));
  EXPECT_EQ(Text(got), Text(expected));
  for (POINT at : {POINT{150, 100}, POINT{800, 600}, POINT{-200, -100}}) {
    HWND owner = CreateTopLevel("owner", at.x, at.y, 300, 200);
    WaitUntilShown(owner);
    BoxSeen box = ShowAndMeasureBox(owner, "Where");
    EXPECT_NEAR((box.place.left + box.place.right) / 2.0, (expected.left + expected.right) / 2.0, 1) << Text(box.place);
    EXPECT_NEAR((box.place.top + box.place.bottom) / 2.0, (expected.top + expected.bottom) / 2.0, 1) << Text(box.place);
    DestroyWindow(owner);
  }
  XDeleteProperty(display, DefaultRootWindow(display), workArea);
  XSync(display, False);
}

// The same desktop with openbox managing the windows, started for the test and stopped after it.
class ManagedDesktop : public Desktop {
 protected:
  void SetUp() override {
    Desktop::SetUp();
    windowManager_ = std::make_unique<testing_support::RunningProcess>(std::vector<std::string>{"openbox", "--sm-disable"});
    ASSERT_TRUE(testing_support::WaitFor([&] { return ManagerRuns(); }, 20s)) << "openbox did not start";
    ASSERT_TRUE(ManagerTakesWindows()) << "openbox manages no window";
  }
  void TearDown() override {
    Desktop::TearDown();
    windowManager_.reset();
  }

 private:
  // The check window of a running EWMH manager names itself (an ended one leaves a stale name).
  bool ManagerRuns() {
    const HWND root = reinterpret_cast<HWND>(DefaultRootWindow(user().display()));
    auto check = user().Cardinals(root, "_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && user().Cardinals(reinterpret_cast<HWND>(check[0]), "_NET_SUPPORTING_WM_CHECK") == check;
  }
  // A manager that is still starting may drop the requests of windows mapped meanwhile: a window
  // of the test's own is mapped until the manager takes it.
  bool ManagerTakesWindows() {
    Display* display = user().display();
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    int ticks = 0;
    const bool taken = testing_support::WaitFor(
        [&] {
          if (ticks++ % 25 == 0) XMapWindow(display, probe);
          XSync(display, False);
          return !user().Cardinals(reinterpret_cast<HWND>(probe), "WM_STATE").empty();
        },
        20s);
    XDestroyWindow(display, probe);
    XSync(display, False);
    return taken;
  }
  std::unique_ptr<testing_support::RunningProcess> windowManager_;
};

// The managed window of that title, once the manager has placed it and shows it; 0 before.
Window ManagedTitled(User& user, const std::string& title) {
  Display* display = user.display();
  for (long client : user.Cardinals(reinterpret_cast<HWND>(DefaultRootWindow(display)), "_NET_CLIENT_LIST")) {
    const Window window = static_cast<Window>(client);
    char* name = nullptr;
    const bool named = XFetchName(display, window, &name) && name && title == name;
    if (name) XFree(name);
    XWindowAttributes attributes{};
    if (named && !user.Cardinals(reinterpret_cast<HWND>(window), "WM_STATE").empty() &&
        XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
      return window;
  }
  return 0;
}

// The window manager's frame around a client window.
Window FrameOf(Display* display, Window window) {
  for (;;) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
    if (children) XFree(children);
    if (parent == root) return window;
    window = parent;
  }
}

std::string Origin(POINT point) { return std::to_string(point.x) + "," + std::to_string(point.y); }
std::string Origin(const RECT& rect) { return Origin(POINT{rect.left, rect.top}); }

TEST_F(ManagedDesktop, TwoRunsOfAWindowLeftToTheManagerOpenApart) {
  std::vector<std::unique_ptr<testing_support::RunningProcess>> runs;
  std::vector<RECT> frames;
  for (const char* title : {"first run", "second run"}) {
    runs.push_back(std::make_unique<testing_support::RunningProcess>(
        std::vector<std::string>{TOLVANE_DEFAULT_PLACED_WINDOW, title}));
    Window window = 0;
    ASSERT_TRUE(testing_support::WaitFor([&] { return (window = ManagedTitled(user(), title)) != 0; }, 10s))
        << runs.back()->ErrorSoFar();
    frames.push_back(PlaceOf(user().display(), FrameOf(user().display(), window)));
  }
  EXPECT_NE(Origin(frames[0]), Origin(frames[1]));
  for (auto& run : runs) EXPECT_EQ(run->Finish(10s).exitCode, 0);
}

// A place the program chose is kept, whether given at creation or by a move before the window
// shows (as the console places itself); any other is the manager's. Either way GetWindowRect
// follows where the window is.
TEST_F(ManagedDesktop, ChosenPlacesAreKeptAndTheWindowRectFollowsTheManager) {
  struct Case {
    const char* title;
    int x, y;
    std::optional<POINT> moveBeforeShowing;
    std::optional<POINT> frameAt;
  } cases[] = {
      {"asked when made", 200, 150, std::nullopt, POINT{200, 150}},
      {"moved before it shows", CW_USEDEFAULT, 0, POINT{420, 260}, POINT{420, 260}},
      {"left to the manager", CW_USEDEFAULT, 0, std::nullopt, std::nullopt},
  };
  Display* display = user().display();
  for (const Case& c : cases) {
    HWND window = CreateTopLevel(c.title, c.x, c.y, 300, 200, WS_OVERLAPPEDWINDOW);
    if (c.moveBeforeShowing)
      SetWindowPos(window, nullptr, c.moveBeforeShowing->x, c.moveBeforeShowing->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(window, SW_SHOWNORMAL);
    ASSERT_TRUE(PumpUntil([&] { return ManagedTitled(user(), c.title) == Xid(window); })) << c.title;
    RECT reported{};
    EXPECT_TRUE(PumpUntil([&] {
      GetWindowRect(window, &reported);
      return Text(reported) == Text(PlaceOf(display, Xid(window)));
    })) << c.title << ": " << Text(reported) << " against " << Text(PlaceOf(display, Xid(window)));
    if (c.frameAt) {
      EXPECT_EQ(Origin(PlaceOf(display, FrameOf(display, Xid(window)))), Origin(*c.frameAt)) << c.title;
    }
    DestroyWindow(window);
  }
}

TEST_F(Desktop, AWindowLeftToTheManagerShowsOnTheScreenWithoutOne) {
  HWND window = CreateTopLevel("no manager", CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
  WaitUntilShown(window);
  const RECT place = PlaceOf(user().display(), Xid(window));
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT visible{};
  IntersectRect(&visible, &place, &screen);
  EXPECT_EQ(Text(visible), Text(place));
  EXPECT_FALSE(IsRectEmpty(&place));
  RECT reported{};
  GetWindowRect(window, &reported);
  EXPECT_EQ(Text(reported), Text(place));
}

// What the window is told and reports after each step of the user or the program.
struct SizeStep {
  const char* what;
  std::function<void(HWND)> act;
  WPARAM kind;  // of the last WM_SIZE
  bool zoomed;
  bool iconic;
};

void ShowAs(HWND window, int command) { ShowWindow(window, command); }

// EWMH's request to the manager, as a double click on the title bar makes it.
void AskManagerToMaximize(Display* display, HWND window, bool maximize) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = Xid(window);
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = maximize ? 1 : 0;
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  event.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  event.xclient.data.l[3] = 2;  // from the user, through a pager or the frame
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display, False);
}

// Runs the steps on a shown window of a 300 by 200 client area. A maximised window is larger, a
// restored one has its size back; no WM_SIZE of a step says another state with the step's size.
void RunSizeSteps(Recorder& recorder, HWND window, const std::vector<SizeStep>& steps) {
  for (const SizeStep& step : steps) {
    recorder.Clear();
    step.act(window);
    const bool reached = PumpUntil([&] {
      auto sizes = recorder.Find(window, WM_SIZE);
      return !sizes.empty() && sizes.back().wParam == step.kind && !!IsZoomed(window) == step.zoomed &&
             !!IsIconic(window) == step.iconic;
    });
    ASSERT_TRUE(reached) << step.what;
    PumpFor(100);
    auto sizes = recorder.Find(window, WM_SIZE);
    EXPECT_EQ(sizes.back().wParam, step.kind) << step.what;
    EXPECT_EQ(!!(GetWindowLongA(window, GWL_STYLE) & WS_MAXIMIZE), step.zoomed) << step.what;
    if (step.iconic) continue;
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(sizes.back().lParam, MAKELPARAM(client.right, client.bottom)) << step.what;
    for (auto& size : sizes) {
      if (size.lParam == sizes.back().lParam) {
        EXPECT_EQ(size.wParam, step.kind) << step.what;
      }
    }
    if (step.zoomed) {
      EXPECT_GT(client.right, 300) << step.what;
      EXPECT_GT(client.bottom, 200) << step.what;
    } else {
      EXPECT_EQ(client.right, 300) << step.what;
      EXPECT_EQ(client.bottom, 200) << step.what;
    }
  }
}

const std::vector<SizeStep>& ProgramSizeSteps() {
  static const std::vector<SizeStep> steps = {
      {"ShowWindow maximises", [](HWND w) { ShowAs(w, SW_MAXIMIZE); }, SIZE_MAXIMIZED, true, false},
      {"minimised while maximised", [](HWND w) { ShowAs(w, SW_MINIMIZE); }, SIZE_MINIMIZED, false, true},
      {"restored from the icon, maximised", [](HWND w) { ShowAs(w, SW_RESTORE); }, SIZE_MAXIMIZED, true, false},
      {"restored", [](HWND w) { ShowAs(w, SW_RESTORE); }, SIZE_RESTORED, false, false},
      {"shown maximised", [](HWND w) { ShowAs(w, SW_SHOWMAXIMIZED); }, SIZE_MAXIMIZED, true, false},
      {"shown normally", [](HWND w) { ShowAs(w, SW_SHOWNORMAL); }, SIZE_RESTORED, false, false},
  };
  return steps;
}

TEST_F(ManagedDesktop, MaximisingByTheManagerOrTheProgramIsToldAndReported) {
  HWND window = CreateTopLevel("maximised", 100, 100, 300, 200);
  ASSERT_TRUE(PumpUntil([&] { return ManagedTitled(user(), "maximised") == Xid(window); }));
  Display* display = user().display();
  std::vector<SizeStep> steps = {
      {"the manager maximises", [&](HWND w) { AskManagerToMaximize(display, w, true); }, SIZE_MAXIMIZED, true, false},
      {"the manager restores", [&](HWND w) { AskManagerToMaximize(display, w, false); }, SIZE_RESTORED, false, false},
  };
  steps.insert(steps.end(), ProgramSizeSteps().begin(), ProgramSizeSteps().end());
  RunSizeSteps(recorder(), window, steps);
}

// What the manager lets the user do to a window (EWMH _NET_WM_ALLOWED_ACTIONS), by action name.
std::set<std::string> AllowedActions(User& user, Window window) {
  std::set<std::string> actions;
  for (long atom : user.Cardinals(reinterpret_cast<HWND>(window), "_NET_WM_ALLOWED_ACTIONS")) {
    char* name = XGetAtomName(user.display(), static_cast<Atom>(atom));
    if (name) actions.insert(name);
    XFree(name);
  }
  return actions;
}

// A message box is a dialog over its owner that the manager lets the user move and close, never
// resize or maximise (which would strand its buttons); the owner keeps both. Whether a dialog
// may be minimised is the manager's choice: openbox offers it whatever the hints say.
TEST_F(ManagedDesktop, AMessageBoxCanBeNeitherResizedNorMaximised) {
  HWND owner = CreateTopLevel("owner", 100, 100, 400, 300);
  ASSERT_TRUE(PumpUntil([&] { return ManagedTitled(user(), "owner") == Xid(owner); }));
  const std::set<std::string> sizing = {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                        "_NET_WM_ACTION_MAXIMIZE_VERT"};
  const std::set<std::string> ownerActions = AllowedActions(user(), Xid(owner));
  for (const std::string& action : sizing) EXPECT_TRUE(ownerActions.count(action)) << action;
  std::set<std::string> boxActions;
  Window transientFor = 0;
  auto looker = std::async(std::launch::async, [&] {
    User other;
    Window box = 0;
    testing_support::WaitFor([&] { return (box = ManagedTitled(other, "Halt Program")) != 0; }, 10s);
    if (!box) return;
    // The manager sets the actions as it takes the window: wait until it has.
    testing_support::WaitFor([&] { return !(boxActions = AllowedActions(other, box)).empty(); }, 5s);
    XGetTransientForHint(other.display(), box, &transientFor);
    PostMessageA(reinterpret_cast<HWND>(box), WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(MessageBoxA(owner, "Closing the window will halt\nthe program.", "Halt Program", MB_OKCANCEL), IDCANCEL);
  looker.get();
  EXPECT_EQ(transientFor, Xid(owner));
  EXPECT_TRUE(boxActions.count("_NET_WM_ACTION_MOVE"));
  EXPECT_TRUE(boxActions.count("_NET_WM_ACTION_CLOSE"));
  for (const std::string& action : sizing) EXPECT_FALSE(boxActions.count(action)) << action;
}

// Without a manager the layer maximises over the work area and gives the former place back.
TEST_F(Desktop, MaximisingWithoutAManagerCoversTheWorkArea) {
  HWND window = CreateTopLevel("maximised alone", 100, 100, 300, 200);
  WaitUntilShown(window);
  RunSizeSteps(recorder(), window, ProgramSizeSteps());
  ShowWindow(window, SW_MAXIMIZE);
  RECT rect{};
  GetWindowRect(window, &rect);
  EXPECT_EQ(Text(rect), Text(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
  ShowWindow(window, SW_RESTORE);
  GetWindowRect(window, &rect);
  EXPECT_EQ(Text(rect), Text(RECT{100, 100, 400, 300}));
}

}  // namespace
}  // namespace window_test
