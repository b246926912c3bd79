// The console window of real runs: the IDE host, the runner and real Java programs on a private
// Xvfb server with a real EWMH window manager (openbox). The user's side acts through XTEST and
// the window manager's own requests; titles, activation and size hints are read from the server.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "screen_text.h"
#include "window_test_support.h"

// The X headers come last: their macros clash with GoogleTest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using testing_support::BinaryDirectory;
using testing_support::ProcessOptions;
using testing_support::RunningProcess;
using testing_support::WaitFor;
namespace fs = std::filesystem;

const char kTail[] = " - Standard Input/Output - Vorel";

// An X connection of the test's own, with the requests a user and a window manager make.
class Screen {
 public:
  explicit Screen(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (!display_) throw std::runtime_error("no display " + display);
    // Windows come and go while the test looks at them: a request on one that is gone fails.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Screen() { XCloseDisplay(display_); }
  Display* display() const { return display_; }
  Window Root() const { return DefaultRootWindow(display_); }

  std::optional<std::string> Text(Window window, const char* property) {
    Atom atom = XInternAtom(display_, property, False), type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, atom, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success ||
        type == None) {
      if (data) XFree(data);
      return std::nullopt;
    }
    std::string value(reinterpret_cast<char*>(data), count * static_cast<unsigned long>(format) / 8);
    XFree(data);
    return value;
  }
  std::vector<long> Cardinals(Window window, const char* property) {
    Atom atom = XInternAtom(display_, property, False), type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display_, window, atom, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32)
      values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    return values;
  }
  std::vector<Window> Children(Window parent) {
    Window root, up, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    if (XQueryTree(display_, parent, &root, &up, &children, &count)) found.assign(children, children + count);
    if (children) XFree(children);
    return found;
  }
  // The first window (depth first) whose _NET_WM_NAME satisfies the test.
  Window FindTitled(const std::function<bool(const std::string&)>& test, Window from = 0) {
    if (!from) from = Root();
    for (Window child : Children(from)) {
      auto title = Text(child, "_NET_WM_NAME");
      if (title && test(*title)) return child;
      if (Window inner = FindTitled(test, child)) return inner;
    }
    return 0;
  }
  Window WaitForTitle(const std::function<bool(const std::string&)>& test, std::chrono::milliseconds limit = 60s) {
    Window found = 0;
    WaitFor([&] { return (found = FindTitled(test)) != 0; }, limit);
    return found;
  }
  bool Viewable(Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
  }
  std::vector<Window> MappedChildren(Window parent) {
    std::vector<Window> mapped;
    for (Window child : Children(parent))
      if (Viewable(child)) mapped.push_back(child);
    return mapped;
  }
  RECT Place(Window window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window, &attributes);
    int x, y;
    Window child;
    XTranslateCoordinates(display_, window, Root(), 0, 0, &x, &y, &child);
    return RECT{x, y, x + attributes.width, y + attributes.height};
  }
  // A request to the window manager, as pagers and task bars send them.
  void AskWindowManager(Window window, const char* message, long first = 0, long second = 0) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    XSendEvent(display_, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
  }
  void Activate(Window window) {
    AskWindowManager(window, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    WaitFor([&] { return ActiveWindow() == window; }, 5s);
  }
  Window ActiveWindow() {
    auto active = Cardinals(Root(), "_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : static_cast<Window>(active[0]);
  }
  // A press and release in the middle of the window; buttons 4 and 5 turn the wheel.
  void Click(Window window, unsigned button = Button1) {
    RECT place = Place(window);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), (place.left + place.right) / 2,
                         (place.top + place.bottom) / 2, CurrentTime);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
  }
  void Tap(KeySym key, std::initializer_list<KeySym> modifiers = {}) {
    for (KeySym modifier : modifiers) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, modifier), True, 0);
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, 0);
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), False, 0);
    for (KeySym modifier : modifiers) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, modifier), False, 0);
    XSync(display_, False);
  }

 private:
  Display* display_;
};

// Counts the drawing requests one client sends to the server (X RECORD), wherever they land.
class DrawingRecorder {
 public:
  // `resource`: any window of the client to watch.
  DrawingRecorder(const std::string& display, XID resource)
      : control_(XOpenDisplay(display.c_str())), data_(XOpenDisplay(display.c_str())) {
    int event, error;
    XQueryExtension(control_, "RENDER", &renderMajor_, &event, &error);
    XRecordRange* core = XRecordAllocRange();
    core->core_requests = {kClearArea, kImageText16};
    XRecordRange* render = XRecordAllocRange();
    render->ext_requests.ext_major = {static_cast<unsigned char>(renderMajor_),
                                      static_cast<unsigned char>(renderMajor_)};
    render->ext_requests.ext_minor = {0, 255};
    XRecordRange* ranges[] = {core, render};
    XRecordClientSpec client = resource;
    context_ = XRecordCreateContext(control_, 0, &client, 1, ranges, 2);
    XFree(core);
    XFree(render);
    XSync(control_, False);
    XRecordEnableContextAsync(data_, context_, &DrawingRecorder::Intercept, reinterpret_cast<XPointer>(this));
  }
  ~DrawingRecorder() {
    XRecordDisableContext(control_, context_);
    XRecordFreeContext(control_, context_);
    XSync(control_, False);
    XCloseDisplay(data_);
    XCloseDisplay(control_);
  }
  int Count() {
    XRecordProcessReplies(data_);
    return count_;
  }

 private:
  // Core requests from ClearArea to ImageText16 but GetImage; of RENDER the compositing, the
  // glyphs and the filled rectangles.
  static constexpr unsigned char kClearArea = 61, kGetImage = 73, kImageText16 = 77;
  static bool Draws(int renderMajor, const unsigned char* request) {
    if (request[0] != renderMajor) return request[0] != kGetImage;
    const unsigned char minor = request[1];
    return (minor >= 8 && minor <= 13) || (minor >= 23 && minor <= 26);
  }
  static void Intercept(XPointer self, XRecordInterceptData* data) {
    auto* recorder = reinterpret_cast<DrawingRecorder*>(self);
    if (data->category == XRecordFromClient && data->data_len > 0 && Draws(recorder->renderMajor_, data->data))
      ++recorder->count_;
    XRecordFreeData(data);
  }

  Display* control_;
  Display* data_;
  XRecordContext context_ = 0;
  int renderMajor_ = -1;
  int count_ = 0;
};

// A clipboard manager reduced to what a program's hand-over needs, on a connection of its own:
// it owns CLIPBOARD_MANAGER; asked for SAVE_TARGETS, it converts CLIPBOARD to the targets named
// in the request's property with MULTIPLE, takes CLIPBOARD over, answers, and from then on serves
// what it saved. One that does not answer only counts the requests.
class StandInClipboardManager {
 public:
  explicit StandInClipboardManager(bool answers)
      : answers_(answers), display_(XOpenDisplay(window_test::Server().display().c_str())) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, Atom("CLIPBOARD_MANAGER"), window_, CurrentTime);
    XSync(display_, False);
    thread_ = std::thread([this] { Serve(); });
  }
  ~StandInClipboardManager() {
    stop_ = true;
    thread_.join();
    XCloseDisplay(display_);
  }
  int SaveRequests() const { return saveRequests_; }

 private:
  ::Atom Atom(const char* name) { return XInternAtom(display_, name, False); }
  std::vector<long> Longs(Window window, ::Atom property) {
    ::Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display_, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success && data && format == 32)
      values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    return values;
  }
  std::string Bytes(::Atom property) {
    ::Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string bytes;
    if (XGetWindowProperty(display_, window_, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success && data && format == 8)
      bytes.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return bytes;
  }
  void Serve() {
    while (!stop_) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == SelectionRequest) Answer(event.xselectionrequest);
      }
      pollfd descriptor{ConnectionNumber(display_), POLLIN, 0};
      poll(&descriptor, 1, 50);
    }
  }
  void Answer(const XSelectionRequestEvent& request) {
    bool done = false;
    if (request.selection == Atom("CLIPBOARD_MANAGER") && request.target == Atom("SAVE_TARGETS")) {
      ++saveRequests_;
      if (!answers_) return;
      done = Save(request);
    } else if (request.selection == Atom("CLIPBOARD") && saved_.count(request.target)) {
      const std::string& data = saved_[request.target];
      XChangeProperty(display_, request.requestor, request.property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
      done = true;
    }
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = done ? request.property : None;
    reply.xselection.time = request.time;
    XSendEvent(display_, request.requestor, False, 0, &reply);
    XFlush(display_);
  }
  bool Save(const XSelectionRequestEvent& request) {
    std::vector<long> pairs;
    for (long target : Longs(request.requestor, request.property)) {
      pairs.push_back(target);
      pairs.push_back(static_cast<long>(Atom(("SAVED_" + std::to_string(pairs.size())).c_str())));
    }
    const ::Atom multiple = Atom("SAVED_MULTIPLE");
    XChangeProperty(display_, window_, multiple, Atom("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
    XConvertSelection(display_, Atom("CLIPBOARD"), Atom("MULTIPLE"), multiple, window_, request.time);
    XEvent notify;
    const bool answered = WaitFor(
        [&] { return XCheckTypedWindowEvent(display_, window_, SelectionNotify, &notify) == True; }, 5s);
    if (!answered || notify.xselection.property == None) return false;
    pairs = Longs(window_, multiple);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
      if (pairs[i + 1] != None) saved_[static_cast<::Atom>(pairs[i])] = Bytes(static_cast<::Atom>(pairs[i + 1]));
    XSetSelectionOwner(display_, Atom("CLIPBOARD"), window_, request.time);
    return !saved_.empty();
  }

  const bool answers_;
  Display* display_;
  Window window_;
  std::map<::Atom, std::string> saved_;
  std::atomic<int> saveRequests_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Xvfb with openbox, and the programs compiled once per test process.
class ConsoleRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window_test::Server();
    windowManager_ = new RunningProcess({"openbox", "--sm-disable"});
    Screen screen(window_test::Server().display());
    ASSERT_TRUE(WaitFor([&] { return !screen.Cardinals(screen.Root(), "_NET_SUPPORTING_WM_CHECK").empty(); }, 20s))
        << "openbox did not start";
    classes_ = fs::temp_directory_path() / ("tolvane-console-run-" + std::to_string(getpid()));
    fs::create_directories(classes_);
    auto compiled = testing_support::RunProcess(
        {"javac", "-encoding", "UTF-8", "-d", classes_.string(), std::string(TOLVANE_EXAMPLES) + "/Hello.java",
         std::string(TOLVANE_EXAMPLES) + "/ManyLines.java", std::string(TOLVANE_EXAMPLES) + "/Greeter.java",
         std::string(TOLVANE_EXAMPLES) + "/Survey.java", std::string(TOLVANE_TEST_PROGRAMS) + "/Silent.java",
         std::string(TOLVANE_TEST_PROGRAMS) + "/TwoReaders.java", std::string(TOLVANE_TEST_PROGRAMS) + "/ReadAll.java",
         std::string(TOLVANE_TEST_PROGRAMS) + "/ReadBytes.java", std::string(TOLVANE_TEST_PROGRAMS) + "/Gated.java",
         std::string(TOLVANE_TEST_PROGRAMS) + "/Lines.java",
         std::string(TOLVANE_RUNNER_PROGRAMS) + "/Ticker.java"});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
  }
  static void TearDownTestSuite() {
    delete windowManager_;
    windowManager_ = nullptr;
    fs::remove_all(classes_);
  }
  void SetUp() override { screen_ = std::make_unique<Screen>(window_test::Server().display()); }

  std::unique_ptr<RunningProcess> Start(const std::vector<std::string>& program, std::vector<std::string> options = {},
                                        const std::string& display = "") {
    std::vector<std::string> command = {BinaryDirectory() + "/vorel", "--trace", "run", "--classpath",
                                        classes_.string()};
    command.insert(command.end(), options.begin(), options.end());
    command.insert(command.end(), program.begin(), program.end());
    ProcessOptions processOptions;
    processOptions.environment = {{"DISPLAY", display.empty() ? window_test::Server().display() : display}};
    return std::make_unique<RunningProcess>(command, processOptions);
  }
  Window WaitForConsole(const std::string& program, const char* status) {
    const std::string title = program + " - " + status + kTail;
    return screen().WaitForTitle([&](const std::string& t) { return t == title; });
  }
  // The button bar's visible buttons, left to right. The bar is the child that holds the raised
  // frame and the buttons; the raised frame starts left of the first button.
  std::vector<Window> VisibleButtons(Window console) {
    std::vector<Window> mapped;
    for (Window child : screen().Children(console))
      if (screen().Children(child).size() == 13) mapped = screen().MappedChildren(child);
    std::sort(mapped.begin(), mapped.end(),
              [&](Window a, Window b) { return screen().Place(a).left < screen().Place(b).left; });
    if (!mapped.empty()) mapped.erase(mapped.begin());
    return mapped;
  }
  std::vector<Window> WaitForButtons(Window console) {
    std::vector<Window> buttons;
    WaitFor([&] { return (buttons = VisibleButtons(console)).size() == 6; }, 10s);
    return buttons;
  }
  // The window manager's frame around a top-level window.
  Window FrameOf(Window window) {
    for (;;) {
      Window root, parent, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(screen().display(), window, &root, &parent, &children, &count)) return window;
      if (children) XFree(children);
      if (parent == root) return window;
      window = parent;
    }
  }
  static bool Traced(const std::string& trace, const std::string& line) {
    return trace.find(line + "\n") != std::string::npos;
  }
  static bool TracedBefore(const std::string& trace, const std::string& first, const std::string& second) {
    size_t a = trace.find(first + "\n"), b = trace.find(second + "\n");
    return a != std::string::npos && b != std::string::npos && a < b;
  }
  // The pixels of a window as the screen shows them.
  std::string Pixels(Window window) {
    RECT place = screen().Place(window);
    XImage* image = XGetImage(screen().display(), window, 0, 0, static_cast<unsigned>(place.right - place.left),
                              static_cast<unsigned>(place.bottom - place.top), AllPlanes, ZPixmap);
    if (!image) return "";
    std::string pixels(image->data, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height));
    XDestroyImage(image);
    return pixels;
  }
  // The pixels once two looks a moment apart agree: what the window shows when its painting is done.
  std::string SettledPixels(Window window) {
    std::string last = Pixels(window);
    for (int look = 0; look < 50; ++look) {
      usleep(150000);
      std::string now = Pixels(window);
      if (now == last) break;
      last = std::move(now);
    }
    return last;
  }
  // A window of the screen's size above all others, outside the window manager's care.
  Window Cover() {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(screen().display(), DefaultScreen(screen().display()));
    Window cover = XCreateWindow(screen().display(), screen().Root(), 0, 0,
                                 static_cast<unsigned>(DisplayWidth(screen().display(), 0)),
                                 static_cast<unsigned>(DisplayHeight(screen().display(), 0)), 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(screen().display(), cover);
    XSync(screen().display(), False);
    return cover;
  }
  // Waits until the server tells that nothing of `window` shows, or that it shows again.
  bool WaitForVisibility(Window window, bool fullyObscured) {
    return WaitFor(
        [&] {
          XEvent event;
          while (XCheckTypedWindowEvent(screen().display(), window, VisibilityNotify, &event))
            if ((event.xvisibility.state == VisibilityFullyObscured) == fullyObscured) return true;
          return false;
        },
        10s);
  }
  Screen& screen() { return *screen_; }
  // The keyboard focus on the console, then the keys, as the user types them.
  void TypeInto(Window console, const std::string& text) {
    screen().Activate(console);
    window_test::User user;
    user.Type(text);
  }
  static std::string FileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  static bool FileHolds(const fs::path& path, const std::string& piece) {
    return WaitFor([&] { return FileText(path).find(piece) != std::string::npos; }, 60s);
  }
  // A run of `program` whose output goes to the console and to a file, once it waits for a line.
  struct ReadingRun {
    std::unique_ptr<RunningProcess> host;
    fs::path output;
    std::string program;
    Window console = 0;
  };
  ReadingRun StartReading(const std::string& program, const std::string& outputName) {
    ReadingRun run{nullptr, classes_ / outputName, program};
    run.host = Start({program}, {"--output-and-console", run.output.string()});
    run.console = WaitForConsole(program, "Waiting for Input ");
    return run;
  }
  // Once the program has finished, the user closes the console and the run ends in order.
  void CloseOnceFinished(ReadingRun& run) {
    EXPECT_NE(WaitForConsole(run.program, "Finished "), 0u) << run.host->ErrorSoFar();
    screen().AskWindowManager(run.console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
    EXPECT_EQ(run.host->Finish(30s).exitCode, 0);
  }
  // The Pause button (Resume while paused), pressed; waits until the title shows `status`.
  bool PressPauseButton(const ReadingRun& run, const char* status) {
    auto buttons = WaitForButtons(run.console);
    if (buttons.size() != 6u) return false;
    screen().Click(buttons[0]);
    return WaitForConsole(run.program, status) != 0;
  }
  // Ctrl+V in the console, as the user presses it.
  void PasteInto(Window console) {
    screen().Activate(console);
    screen().Tap(XK_v, {XK_Control_L});
  }
  // The console's text window: the frame's child that is not the button bar.
  Window TextWindowOf(Window console) {
    for (Window child : screen().Children(console))
      if (screen().Children(child).size() != 13) return child;
    return 0;
  }

  static fs::path classes_;
  static RunningProcess* windowManager_;

 private:
  std::unique_ptr<Screen> screen_;
};

fs::path ConsoleRun::classes_;
RunningProcess* ConsoleRun::windowManager_;

TEST_F(ConsoleRun, HelloOpensTheConsoleAtTheTopRightAndStaysUntilClosed) {
  auto host = Start({"Hello"});
  Window console = WaitForConsole("Hello", "Finished ");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  EXPECT_TRUE(WaitFor([&] { return screen().ActiveWindow() == console; }, 10s)) << screen().ActiveWindow();
  auto work = screen().Cardinals(screen().Root(), "_NET_WORKAREA");
  ASSERT_GE(work.size(), 4u);
  RECT place = screen().Place(FrameOf(console));
  EXPECT_EQ(place.right, work[0] + work[2]);
  EXPECT_EQ(place.top, work[1]);
  // The window stays after the program finished, until the user closes it.
  usleep(500000);
  EXPECT_NE(screen().FindTitled([](const std::string& t) { return t == std::string("Hello - Finished ") + kTail; }),
            0u);
  screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
  auto result = host->Finish(30s);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(TracedBefore(result.err, "event: VorelNotifyJavaProgramFinished", "event: VorelNotifyJavaProgramHalted"))
      << result.err;
  EXPECT_TRUE(Traced(result.err, "exit: 0")) << result.err;
  EXPECT_EQ(result.out, "");  // the output went to the window, not to the terminal
}

TEST_F(ConsoleRun, TheCloseBoxAsksWhileTheProgramRuns) {
  auto host = Start({"Ticker"});
  Window console = WaitForConsole("Ticker", "Running");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  auto askToClose = [&] {
    screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
    Window box = screen().WaitForTitle([](const std::string& t) { return t == "Halt Program"; }, 20s);
    EXPECT_NE(box, 0u);
    if (box) screen().Activate(box);
    return box;
  };
  Window box = askToClose();
  ASSERT_NE(box, 0u);
  screen().Tap(XK_n);
  EXPECT_TRUE(
      WaitFor([&] { return !screen().FindTitled([](const std::string& t) { return t == "Halt Program"; }); }, 10s));
  usleep(300000);
  EXPECT_FALSE(Traced(host->ErrorSoFar(), "event: VorelNotifyJavaProgramHalted"));
  EXPECT_NE(WaitForConsole("Ticker", "Running"), 0u);  // everything as it was

  ASSERT_NE(askToClose(), 0u);
  screen().Tap(XK_y);
  auto result = host->Finish(30s);
  EXPECT_TRUE(Traced(result.err, "event: VorelNotifyJavaProgramHalted")) << result.err;
  EXPECT_TRUE(Traced(result.err, "exit: 0")) << result.err;
  EXPECT_FALSE(Traced(result.err, "event: VorelNotifyJavaProgramFinished"));
}

TEST_F(ConsoleRun, TheBarsCloseButtonEndsTheRunWithoutAQuestion) {
  auto host = Start({"Ticker"});
  Window console = WaitForConsole("Ticker", "Running");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  auto buttons = WaitForButtons(console);
  ASSERT_EQ(buttons.size(), 6u);
  screen().Click(buttons[1]);
  auto result = host->Finish(30s);
  EXPECT_TRUE(Traced(result.err, "event: VorelNotifyJavaProgramHalted")) << result.err;
  EXPECT_TRUE(Traced(result.err, "exit: 0")) << result.err;
}

TEST_F(ConsoleRun, CtrlQAndAltXTellTheIdeToTerminateThenHalt) {
  for (auto [key, modifier] : {std::pair<KeySym, KeySym>{XK_q, XK_Control_L}, {XK_x, XK_Alt_L}}) {
    auto host = Start({"Ticker"});
    Window console = WaitForConsole("Ticker", "Running");
    ASSERT_NE(console, 0u) << host->ErrorSoFar();
    screen().Activate(console);
    // A key pressed while the focus is still on its way goes nowhere: the user presses again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      screen().Tap(key, {modifier});
      if (WaitFor([&] { return Traced(host->ErrorSoFar(), "event: VorelNotifyTerminate"); }, 5s)) break;
    }
    auto result = host->Finish(30s);
    // (The host takes notices set together in its own order.)
    EXPECT_TRUE(Traced(result.err, "event: VorelNotifyTerminate")) << result.err;
    EXPECT_TRUE(Traced(result.err, "event: VorelNotifyJavaProgramHalted")) << result.err;
    EXPECT_EQ(result.exitCode, 3) << result.err;
  }
}

// The button only tells the IDE; the host pauses the program and the title follows its notice.
// A paused program's window closes without a question.
TEST_F(ConsoleRun, PauseAndResumeFromTheConsoleGoThroughTheIde) {
  auto host = Start({"Ticker"});
  Window console = WaitForConsole("Ticker", "Running");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  auto buttons = WaitForButtons(console);
  ASSERT_EQ(buttons.size(), 6u);
  screen().Click(buttons[0]);
  EXPECT_NE(WaitForConsole("Ticker", "Paused "), 0u) << host->ErrorSoFar();
  std::string trace = host->ErrorSoFar();
  EXPECT_TRUE(TracedBefore(trace, "event: VorelNotifyJavaProgramPaused", "set: VorelMainSaysPause")) << trace;
  screen().Click(buttons[0]);
  EXPECT_NE(WaitForConsole("Ticker", "Running"), 0u) << host->ErrorSoFar();
  EXPECT_TRUE(Traced(host->ErrorSoFar(), "set: VorelMainSaysResume"));
  screen().Click(buttons[0]);
  ASSERT_NE(WaitForConsole("Ticker", "Paused "), 0u) << host->ErrorSoFar();
  screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
  auto result = host->Finish(30s);
  EXPECT_TRUE(Traced(result.err, "event: VorelNotifyJavaProgramHalted")) << result.err;
  EXPECT_EQ(screen().FindTitled([](const std::string& t) { return t == "Halt Program"; }), 0u);
}

TEST_F(ConsoleRun, TheWindowManagerKeepsTheMinimumSize) {
  auto host = Start({"Hello"});
  Window console = WaitForConsole("Hello", "Finished ");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(screen().display(), console, &hints, &supplied));
  ASSERT_TRUE(hints.flags & PMinSize);
  XResizeWindow(screen().display(), console, 40, 40);
  XSync(screen().display(), False);
  usleep(500000);
  RECT place = screen().Place(console);
  EXPECT_GE(place.right - place.left, hints.min_width);
  EXPECT_GE(place.bottom - place.top, hints.min_height);
  screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
  EXPECT_EQ(host->Finish(30s).exitCode, 0);
}

TEST_F(ConsoleRun, TooManyRowsGiveTheWorkAreasHeight) {
  auto host = Start({"Hello"}, {"--rows", "100000", "--cols", "100000"});
  Window console = WaitForConsole("Hello", "Finished ");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  auto work = screen().Cardinals(screen().Root(), "_NET_WORKAREA");
  ASSERT_GE(work.size(), 4u);
  // The window manager keeps the whole frame, its title bar included, on the screen.
  RECT place{};
  WaitFor(
      [&] {
        place = screen().Place(FrameOf(console));
        return place.bottom - place.top == work[3] && place.right - place.left == work[2];
      },
      5s);
  EXPECT_EQ(place.bottom - place.top, work[3]);
  EXPECT_EQ(place.right - place.left, work[2]);
  EXPECT_EQ(place.top, 0);
  screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
  EXPECT_EQ(host->Finish(30s).exitCode, 0);
}

TEST_F(ConsoleRun, AHundredThousandLinesEndInTheWindow) {
  auto host = Start({"ManyLines", "100000"});
  Window console = WaitForConsole("ManyLines", "Finished ");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
  auto result = host->Finish(30s);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
}

// Output that streams while another window covers the console, or while it is minimised, paints
// nothing; shown again, the console shows what it paints afresh for the same view (a wheel turn up
// and back down). A run never covered is no measure: where the view stops after the last line
// depends on how the output happened to be split into blocks. Several rounds in one run, as a
// fault once showed in one of ten.
TEST_F(ConsoleRun, AHiddenConsolePaintsNothingAndShowsTheWholeTextAgain) {
  constexpr int kRounds = 8;
  const fs::path gate = classes_ / "gate";
  auto host = Start({"Gated", gate.string(), "1500", std::to_string(kRounds)});
  Window console = WaitForConsole("Gated", "Running");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  Window text = TextWindowOf(console);
  ASSERT_NE(text, 0u);
  ASSERT_TRUE(WaitFor([&] { return screen().Viewable(text); }, 10s));
  // The window manager takes requests about a window only once it manages it.
  ASSERT_TRUE(WaitFor([&] {
    auto state = screen().Cardinals(console, "WM_STATE");
    return !state.empty() && state[0] == NormalState;
  }, 10s));
  XSelectInput(screen().display(), text, VisibilityChangeMask);
  Window cover = 0;
  struct Hiding {
    const char* name;
    std::function<bool()> hide, show;
  };
  const Hiding hidings[] = {
      {"covered",
       [&] {
         cover = Cover();
         return WaitForVisibility(text, true);
       },
       [&] {
         XDestroyWindow(screen().display(), cover);
         XSync(screen().display(), False);
         return WaitForVisibility(text, false);
       }},
      {"minimised",
       [&] {
         XIconifyWindow(screen().display(), console, DefaultScreen(screen().display()));
         XSync(screen().display(), False);
         return WaitFor([&] {
           auto state = screen().Cardinals(console, "WM_STATE");
           return !state.empty() && state[0] == IconicState && !screen().Viewable(text);
         }, 10s);
       },
       [&] {
         screen().Activate(console);
         return WaitFor([&] { return screen().Viewable(text); }, 10s);
       }},
  };
  for (int round = 1; round <= kRounds; ++round) {
    const Hiding& hiding = hidings[round % 2];
    SCOPED_TRACE(std::string(hiding.name) + ", round " + std::to_string(round));
    const std::string open = gate.string() + "-" + std::to_string(round);
    ASSERT_TRUE(hiding.hide());
    {
      DrawingRecorder recorder(window_test::Server().display(), console);
      std::ofstream(open).put('\n');
      if (round == kRounds) {
        ASSERT_NE(WaitForConsole("Gated", "Finished "), 0u) << host->ErrorSoFar();
      } else {
        ASSERT_TRUE(WaitFor([&] { return fs::exists(open + "-printed"); }, 10s));
      }
      usleep(150000);  // the output reaches the console, and the paint that would follow it
      EXPECT_EQ(recorder.Count(), 0);
      ASSERT_TRUE(hiding.show());
      EXPECT_TRUE(WaitFor([&] { return recorder.Count() > 0; }, 10s));  // the recorder sees the repaint
    }
    const std::string shown = SettledPixels(text);
    screen().Click(text, Button4);
    ASSERT_TRUE(WaitFor([&] { return Pixels(text) != shown; }, 10s));
    screen().Click(text, Button5);
    EXPECT_TRUE(WaitFor([&] { return Pixels(text) == shown; }, 10s));
  }
  screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
  EXPECT_EQ(host->Finish(30s).exitCode, 0);
}

TEST_F(ConsoleRun, ARunThatNeverWritesShowsNoWindow) {
  fs::path log = classes_ / "silent.log";
  auto host = Start({"Silent"}, {"--log", log.string()});
  auto result = host->Finish(60s);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::ifstream file(log);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[117] From Tolvane: Console visibility = 0"), std::string::npos) << text;
  EXPECT_EQ(screen().FindTitled([](const std::string& t) { return t.find("Silent") != std::string::npos; }), 0u);
}

// Ctrl+P hands the whole text to the IDE as a print job whose origin is the console's frame; the
// host saves it as it saves the job of a -p run.
TEST_F(ConsoleRun, PrintSendsTheTextToTheIdeWithTheFrameAsOrigin) {
  const fs::path printed = classes_ / "printed";
  fs::create_directories(printed);
  auto host = Start({"Hello"}, {"--print-dir", printed.string()});
  Window console = WaitForConsole("Hello", "Finished ");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  screen().Activate(console);
  // A key pressed while the focus is still on its way goes nowhere: the user presses again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    screen().Tap(XK_p, {XK_Control_L});
    if (WaitFor([&] { return host->ErrorSoFar().find("print: origin=") != std::string::npos; }, 5s)) break;
  }
  EXPECT_TRUE(Traced(host->ErrorSoFar(), "print: origin=" + std::to_string(console) + " length=14"))
      << host->ErrorSoFar();
  const fs::path job = printed / "Hello-print.txt";
  EXPECT_TRUE(WaitFor([&] { return fs::exists(job) && fs::file_size(job) == 14; }, 10s));
  std::ifstream file(job, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()), "Hello, world!\n");
  screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
  auto result = host->Finish(30s);
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

// The run is ended while the console is in the middle of sending a long print job: the job
// reaches the host whole, not cut off by the runner's end. The host stops reading until the
// runner waits in the middle of the job's record.
TEST_F(ConsoleRun, APrintJobUnderWayGoesOutWholeWhenTheRunIsTerminated) {
  const int count = 200000;
  size_t textLength = 0;
  for (int i = 1; i <= count; ++i)
    textLength += ("Line " + std::to_string(i) + " of " + std::to_string(count) + "\n").size();
  const fs::path printed = classes_ / "printed-terminated";
  fs::create_directories(printed);
  auto host = Start({"ManyLines", std::to_string(count)}, {"--print-dir", printed.string()});
  Window console = WaitForConsole("ManyLines", "Finished ");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  std::vector<Window> buttons = WaitForButtons(console);
  ASSERT_EQ(buttons.size(), 6u);
  const int runner = testing_support::RunnerOf(host->Pid());
  ASSERT_GT(runner, 0);
  host->Signal(SIGSTOP);
  screen().Click(buttons[2]);  // Print
  const bool midRecord = WaitFor([&] { return testing_support::WaitsWritingToAPipe(runner); }, 20s);
  host->Signal(SIGTERM);
  host->Signal(SIGCONT);
  ASSERT_TRUE(midRecord);
  auto result = host->Finish(60s);
  EXPECT_TRUE(Traced(result.err, "event: VorelNotifyJavaProgramHalted")) << result.err.substr(0, 4000);
  EXPECT_TRUE(Traced(result.err, "print: origin=" + std::to_string(console) + " length=" + std::to_string(textLength)))
      << result.err.substr(0, 4000);
  std::error_code error;
  EXPECT_EQ(fs::file_size(printed / "ManyLines-print.txt", error), textLength);
}

// The console and its boxes are one program to the window manager: one WM_CLASS, one leader.
TEST_F(ConsoleRun, TheConsoleAndItsBoxesCarryTheRunnersClassAndLeader) {
  auto host = Start({"Ticker"});
  Window console = WaitForConsole("Ticker", "Running");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  const std::string runnerClass{"tolvane\0Tolvane\0", 16};
  EXPECT_EQ(screen().Text(console, "WM_CLASS"), runnerClass);
  const std::vector<long> leader = screen().Cardinals(console, "WM_CLIENT_LEADER");
  ASSERT_EQ(leader.size(), 1u);
  EXPECT_EQ(screen().Text(static_cast<Window>(leader[0]), "WM_CLASS"), runnerClass);

  screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
  Window box = screen().WaitForTitle([](const std::string& t) { return t == "Halt Program"; }, 20s);
  ASSERT_NE(box, 0u) << host->ErrorSoFar();
  EXPECT_EQ(screen().Text(box, "WM_CLASS"), runnerClass);
  EXPECT_EQ(screen().Cardinals(box, "WM_CLIENT_LEADER"), leader);
  screen().Activate(box);
  screen().Tap(XK_y);
  auto result = host->Finish(30s);
  EXPECT_TRUE(Traced(result.err, "event: VorelNotifyJavaProgramHalted")) << result.err;
}

// How many pixels of the window's right edge, on its middle row, are not the text's white
// background: the vertical scroll bar.
int RightBarWidth(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  XImage* row = XGetImage(display, window, 0, attributes.height / 2, attributes.width, 1, AllPlanes, ZPixmap);
  if (!row) return -1;
  int x = attributes.width - 1;
  while (x >= 0 && (XGetPixel(row, x, 0) & 0xffffff) != 0xffffff) --x;
  XDestroyImage(row);
  return attributes.width - 1 - x;
}

// The desktop's Xft.dpi (as xrdb sets it) sizes the console: fonts, buttons, bar and scroll bars.
TEST_F(ConsoleRun, AConsoleAt192DotsPerInchIsTwiceAsLarge) {
  struct Seen {
    int buttonHeight = 0, buttonLeft = 0, buttonTop = 0, barHeight = 0, scrollBar = 0;
  };
  auto look = [&](const char* resources) {
    Display* display = screen().display();
    const Atom manager = XInternAtom(display, "RESOURCE_MANAGER", False);
    XChangeProperty(display, screen().Root(), manager, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources), static_cast<int>(strlen(resources)));
    XSync(display, False);
    auto host = Start({"ManyLines", "300"});
    Window console = WaitForConsole("ManyLines", "Finished ");
    Seen seen;
    EXPECT_NE(console, 0u) << host->ErrorSoFar();
    if (console) {
      auto buttons = WaitForButtons(console);
      const RECT frame = screen().Place(console);
      if (!buttons.empty()) {
        const RECT first = screen().Place(buttons[0]);
        seen.buttonHeight = first.bottom - first.top;
        seen.buttonLeft = first.left - frame.left;
        seen.buttonTop = first.top - frame.top;
      }
      for (Window child : screen().Children(console)) {
        const RECT place = screen().Place(child);
        if (screen().Children(child).size() == 13)
          seen.barHeight = place.bottom - place.top;
        else  // once painted: white text background left of the bar
          WaitFor([&] { return (seen.scrollBar = RightBarWidth(display, child)) > 0 && seen.scrollBar < 100; }, 10s);
      }
      screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
    }
    host->Finish(30s);
    XDeleteProperty(display, screen().Root(), manager);
    XSync(display, False);
    return seen;
  };
  const Seen normal = look("Xft.dpi:\t96\n");
  const Seen doubled = look("Xft.dpi:\t192\n");
  EXPECT_EQ(normal.scrollBar, 16);
  EXPECT_EQ(doubled.scrollBar, 32);
  // The bar's margins are its own: exactly twice. The buttons follow their font, whose faces
  // round their heights: twice within a few pixels, and the bar with them.
  EXPECT_EQ(normal.buttonLeft, 8);
  EXPECT_EQ(doubled.buttonLeft, 16);
  EXPECT_EQ(normal.buttonTop, 8);
  EXPECT_EQ(doubled.buttonTop, 16);
  EXPECT_EQ(doubled.barHeight - doubled.buttonHeight, 2 * (normal.barHeight - normal.buttonHeight));
  EXPECT_NEAR(doubled.buttonHeight, 2 * normal.buttonHeight, 6) << normal.buttonHeight << " " << doubled.buttonHeight;
  EXPECT_NEAR(doubled.barHeight, 2 * normal.barHeight, 6) << normal.barHeight << " " << doubled.barHeight;
}

// The display goes away while the window is open: the run ends in order, nothing hangs.
TEST_F(ConsoleRun, ALostDisplayEndsTheRunWithTheHaltNotice) {
  const std::string display = window_test::Server().display();
  window_test::XvfbServer doomed;  // (points DISPLAY at itself)
  setenv("DISPLAY", display.c_str(), 1);
  auto host = Start({"Hello"}, {}, doomed.display());
  ASSERT_TRUE(WaitFor([&] { return Traced(host->ErrorSoFar(), "event: VorelNotifyJavaProgramFinished"); }, 60s))
      << host->ErrorSoFar();
  usleep(1000000);  // the window is up
  kill(doomed.pid(), SIGKILL);
  auto result = host->Finish(30s);
  EXPECT_FALSE(result.timedOut);
  EXPECT_TRUE(Traced(result.err, "event: VorelNotifyJavaProgramHalted")) << result.err;
  EXPECT_TRUE(Traced(result.err, "exit: 0")) << result.err;
}

// A Scanner program that asks three questions, answered in the window: its output file holds
// what java writes for the same answers from a file.
TEST_F(ConsoleRun, ASurveyAnsweredInTheWindowWritesWhatJavaWrites) {
  const fs::path output = classes_ / "survey.txt";
  auto host = Start({"Survey"}, {"--output-and-console", output.string()});
  Window console = WaitForConsole("Survey", "Waiting for Input ");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  ASSERT_TRUE(FileHolds(output, "What is your name? "));
  TypeInto(console, "Ada Lovelace\n");
  ASSERT_TRUE(FileHolds(output, "How old are you? "));
  TypeInto(console, "thirty six\n36\n");
  ASSERT_TRUE(FileHolds(output, "like best? "));
  TypeInto(console, "Java\n");
  ASSERT_NE(WaitForConsole("Survey", "Finished "), 0u) << host->ErrorSoFar();
  ProcessOptions answers;
  answers.input = "Ada Lovelace\nthirty six\n36\nJava\n";
  auto java = testing_support::RunProcess({"java", "-cp", classes_.string(), "Survey"}, answers);
  ASSERT_EQ(java.exitCode, 0) << java.err;
  EXPECT_EQ(FileText(output), java.out);
  screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
  EXPECT_EQ(host->Finish(30s).exitCode, 0);
}

// System.in.read, a byte at a time: a line edited with a tab and a Backspace, then Ctrl+Z, gives
// the bytes and the end of input that java gives for the same line from a file, twice.
TEST_F(ConsoleRun, SystemInReadGetsTheEditedLineThenTheEnd) {
  const fs::path output = classes_ / "bytes.txt";
  auto host = Start({"ReadBytes"}, {"--output-and-console", output.string()});
  Window console = WaitForConsole("ReadBytes", "Waiting for Input ");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  screen().Activate(console);
  window_test::User user;
  user.Type("ab");
  user.Tap(XK_Tab);
  user.Type("cx");
  user.Tap(XK_BackSpace);
  user.Type("\n");
  user.Tap(XK_z, {XK_Control_L});
  ASSERT_NE(WaitForConsole("ReadBytes", "Finished "), 0u) << host->ErrorSoFar();
  ProcessOptions line;
  line.input = "ab\tc\n";
  auto java = testing_support::RunProcess({"java", "-cp", classes_.string(), "ReadBytes"}, line);
  ASSERT_EQ(java.exitCode, 0) << java.err;
  EXPECT_EQ(java.out, "97 98 9 99 10 -1 -1\n");
  EXPECT_EQ(FileText(output), java.out);
  screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
  EXPECT_EQ(host->Finish(30s).exitCode, 0);
}

// The IDE pauses the program while it waits for a line: the title and the button keep saying
// Paused, typed keys wait, and the resume hands the line over.
TEST_F(ConsoleRun, APauseWhileALineIsWantedHoldsUntilTheResume) {
  const fs::path output = classes_ / "greeter.txt";
  auto host = Start({"Greeter"}, {"--output-and-console", output.string()});
  Window console = WaitForConsole("Greeter", "Waiting for Input ");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  auto buttons = WaitForButtons(console);
  ASSERT_EQ(buttons.size(), 6u);
  screen().Click(buttons[0]);
  ASSERT_NE(WaitForConsole("Greeter", "Paused "), 0u) << host->ErrorSoFar();
  TypeInto(console, "Grace\n");
  usleep(500000);
  EXPECT_NE(screen().FindTitled([](const std::string& t) { return t == std::string("Greeter - Paused ") + kTail; }),
            0u);
  EXPECT_EQ(FileText(output).find("Hello"), std::string::npos);
  screen().Click(buttons[0]);
  ASSERT_TRUE(FileHolds(output, "Hello, Grace!\n")) << host->ErrorSoFar();
  ASSERT_NE(WaitForConsole("Greeter", "Finished "), 0u);
  screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
  EXPECT_EQ(host->Finish(30s).exitCode, 0);
}

// The window closed, or the IDE's terminate, while the program waits for a line: the run ends
// in order, with the halt notice.
TEST_F(ConsoleRun, ClosingOrTerminatingWhileALineIsWantedEndsTheRun) {
  {
    auto host = Start({"Greeter"});
    Window console = WaitForConsole("Greeter", "Waiting for Input ");
    ASSERT_NE(console, 0u) << host->ErrorSoFar();
    screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
    Window box = screen().WaitForTitle([](const std::string& t) { return t == "Halt Program"; }, 20s);
    ASSERT_NE(box, 0u);
    screen().Activate(box);
    screen().Tap(XK_y);
    auto result = host->Finish(30s);
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(Traced(result.err, "event: VorelNotifyJavaProgramHalted")) << result.err;
    EXPECT_TRUE(Traced(result.err, "exit: 0")) << result.err;
  }
  {
    auto host = Start({"Greeter"});
    ASSERT_NE(WaitForConsole("Greeter", "Waiting for Input "), 0u) << host->ErrorSoFar();
    host->Signal(SIGTERM);
    auto result = host->Finish(30s);
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(Traced(result.err, "set: VorelMainSaysTerminate")) << result.err;
    EXPECT_TRUE(Traced(result.err, "event: VorelNotifyJavaProgramHalted")) << result.err;
    EXPECT_EQ(result.exitCode, 3) << result.err;
  }
}

// Two threads read at once: one line request at a time, and each thread gets whole lines.
TEST_F(ConsoleRun, TwoThreadsReadingAtOnceEachGetWholeLines) {
  const fs::path output = classes_ / "readers.txt";
  auto host = Start({"TwoReaders"}, {"--output-and-console", output.string()});
  Window console = WaitForConsole("TwoReaders", "Waiting for Input ");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  const std::vector<std::string> lines = {"alpha one", "bravo two", "charlie three", "delta four", "echo five",
                                          "foxtrot six"};
  for (const std::string& line : lines) TypeInto(console, line + "\n");
  ASSERT_TRUE(FileHolds(output, "done\n")) << host->ErrorSoFar();
  const std::string text = FileText(output);
  for (const std::string& line : lines)
    EXPECT_TRUE(text.find("first read: " + line + "\n") != std::string::npos ||
                text.find("second read: " + line + "\n") != std::string::npos)
        << line << " in:\n" << text;
  ASSERT_NE(WaitForConsole("TwoReaders", "Finished "), 0u) << host->ErrorSoFar();
  screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
  EXPECT_EQ(host->Finish(30s).exitCode, 0);
}

// Ctrl+V while the program reads lines: each line break of the clipboard's text (CR LF, a lone
// LF) ends one line for the program; the text after the last one waits for the user's Enter.
TEST_F(ConsoleRun, APastedTextGivesTheProgramOneLinePerLineBreak) {
  window_test::XclipOwner clipboard("x\r\ny\nz", screen().display());
  ReadingRun run = StartReading("Lines", "pasted-lines.txt");
  ASSERT_NE(run.console, 0u) << run.host->ErrorSoFar();
  PasteInto(run.console);
  ASSERT_TRUE(FileHolds(run.output, "[x]\n[y]\n")) << run.host->ErrorSoFar();
  usleep(300000);
  EXPECT_EQ(FileText(run.output), "[x]\n[y]\n");
  TypeInto(run.console, "\n");
  ASSERT_TRUE(FileHolds(run.output, "[z]\n")) << run.host->ErrorSoFar();
  screen().Tap(XK_z, {XK_Control_L});
  CloseOnceFinished(run);
  EXPECT_EQ(FileText(run.output), "[x]\n[y]\n[z]\nend\n");
}

// A paste while the program is paused waits in the type-ahead; the resume hands the line over.
TEST_F(ConsoleRun, APasteWhilePausedReachesTheProgramAfterTheResume) {
  window_test::XclipOwner clipboard("Grace\n", screen().display());
  ReadingRun run = StartReading("Greeter", "pasted-paused.txt");
  ASSERT_NE(run.console, 0u) << run.host->ErrorSoFar();
  ASSERT_TRUE(PressPauseButton(run, "Paused ")) << run.host->ErrorSoFar();
  PasteInto(run.console);
  usleep(500000);
  EXPECT_EQ(FileText(run.output).find("Hello"), std::string::npos);
  ASSERT_TRUE(PressPauseButton(run, "Finished ")) << run.host->ErrorSoFar();
  EXPECT_EQ(FileText(run.output), "What is your name?\nHello, Grace!\n");
  CloseOnceFinished(run);
}

// A Ctrl+Z in the middle of the pasted text ends the input there: the program reads the line
// before it and then the end; the rest is dropped with one beep.
TEST_F(ConsoleRun, APasteWithCtrlZInTheMiddleEndsTheProgramsInput) {
  window_test::XclipOwner clipboard("ab\x1a" "cd\n", screen().display());
  ReadingRun run = StartReading("ReadBytes", "pasted-end.txt");
  ASSERT_NE(run.console, 0u) << run.host->ErrorSoFar();
  window_test::BellCounter bells;
  const int rung = bells.Count();
  PasteInto(run.console);
  CloseOnceFinished(run);
  EXPECT_EQ(FileText(run.output), "97 98 10 -1 -1\n");
  EXPECT_TRUE(bells.RangOnceSince(rung));
}

// A paste larger than the type-ahead, made while the program is paused: the 1023 characters
// that fit are kept with one beep, a second paste into the full ring takes nothing and beeps
// again, and after the resume the program reads exactly the lines that fitted.
TEST_F(ConsoleRun, APasteIntoAFullRingBeepsOnceAndKeepsWhatFits) {
  std::string text;
  for (int i = 0; i < 200; ++i) {
    char line[16];
    snprintf(line, sizeof line, "line %04d\n", i);
    text += line;
  }
  std::string expected;
  for (int i = 0; i < 102; ++i) expected += "[" + text.substr(static_cast<size_t>(i) * 10, 9) + "]\n";
  window_test::XclipOwner clipboard(text, screen().display());
  ReadingRun run = StartReading("Lines", "pasted-full.txt");
  ASSERT_NE(run.console, 0u) << run.host->ErrorSoFar();
  ASSERT_TRUE(PressPauseButton(run, "Paused ")) << run.host->ErrorSoFar();
  window_test::BellCounter bells;
  const int rung = bells.Count();
  PasteInto(run.console);
  EXPECT_TRUE(bells.RangOnceSince(rung));
  screen().Tap(XK_v, {XK_Control_L});
  EXPECT_TRUE(bells.RangOnceSince(rung + 1));
  ASSERT_TRUE(PressPauseButton(run, "Waiting for Input ")) << run.host->ErrorSoFar();
  ASSERT_TRUE(FileHolds(run.output, "[line 0101]\n")) << run.host->ErrorSoFar();
  // 1023 = 102 lines of 10 and "lin", which the next line begins with.
  TypeInto(run.console, "e\n");
  screen().Tap(XK_z, {XK_Control_L});
  CloseOnceFinished(run);
  EXPECT_EQ(FileText(run.output), expected + "[line]\nend\n");
}

// A dead key typed in the console makes one accented letter: the program reads it and writes it
// as the byte of code page 1252.
TEST_F(ConsoleRun, ADeadKeySequenceReachesTheProgramAsOneAccentedLetter) {
  ReadingRun run = StartReading("Greeter", "dead-key.txt");
  ASSERT_NE(run.console, 0u) << run.host->ErrorSoFar();
  screen().Activate(run.console);
  window_test::User user;
  user.Type("Ren");
  user.Tap(XK_dead_acute);
  user.Tap(XK_e);
  user.Type("\n");
  CloseOnceFinished(run);
  EXPECT_EQ(FileText(run.output), "What is your name?\nHello, Ren\xe9!\n");
}

// The text copied in the console outlives the runner when a clipboard manager runs: the runner
// hands it over as it ends. A manager that never answers holds the end up for a bounded wait.
TEST_F(ConsoleRun, ACopiedTextOutlivesTheRunnerThroughTheClipboardManager) {
  for (bool answers : {true, false}) {
    StandInClipboardManager manager(answers);
    auto host = Start({"Hello"});
    Window console = WaitForConsole("Hello", "Finished ");
    ASSERT_NE(console, 0u) << host->ErrorSoFar();
    screen().Activate(console);
    // A key pressed while the focus is still on its way goes nowhere: the user presses again.
    const std::optional<std::string> copied("Hello, world!\n");
    for (int attempt = 0; attempt < 3; ++attempt) {
      screen().Tap(XK_a, {XK_Control_L});
      screen().Tap(XK_c, {XK_Control_L});
      if (WaitFor([&] { return window_test::XclipOutput() == copied; }, 5s)) break;
    }
    ASSERT_EQ(window_test::XclipOutput(), copied);
    screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
    auto result = host->Finish(30s);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(manager.SaveRequests(), 1) << answers;
    EXPECT_EQ(window_test::XclipOutput(), answers ? copied : std::nullopt) << answers;
  }
}

// With an echoed input file, the lines the program reads show in the console, then one "^Z"
// however often the program reads on; read back from the window's pixels.
TEST_F(ConsoleRun, AnEchoedInputFileShowsInTheConsoleWithOneEndMark) {
  const std::string known = screen_text::PrintableCharacters();
  const size_t half = known.size() / 2;
  const fs::path input = classes_ / "echoed.txt";
  {
    std::ofstream file(input, std::ios::binary);
    file << "oooooooooooo\noooooooooooo\n" << known.substr(0, half) << "\n" << known.substr(half) << "\n"
         << "first data line\nsecond data line\n";
  }
  auto host = Start({"ReadAll"}, {"--echo-input", input.string()});
  Window console = WaitForConsole("ReadAll", "Finished ");
  ASSERT_NE(console, 0u) << host->ErrorSoFar();
  Window text = TextWindowOf(console);
  ASSERT_NE(text, 0u);
  std::vector<std::string> rows;
  WaitFor(
      [&] {
        const screen_text::Image image = screen_text::Grab(screen().display(), text);
        const screen_text::Grid grid =
            screen_text::MeasureGrid(image, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
        if (grid.cellWidth <= 2) return false;
        screen_text::Reader reader;
        reader.Learn(image, grid, 2, known.substr(0, half));
        reader.Learn(image, grid, 3, known.substr(half));
        rows = reader.Read(image, grid, 4);
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows.size() >= 4;
      },
      20s);
  EXPECT_EQ(rows, (std::vector<std::string>{"first data line", "second data line", "^Z", "6 lines, then 0"}));
  screen().AskWindowManager(console, "_NET_CLOSE_WINDOW", CurrentTime, 2);
  EXPECT_EQ(host->Finish(30s).exitCode, 0);
}

}  // namespace
