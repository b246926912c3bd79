#include "window_test_support.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

namespace window_test {

XvfbServer::XvfbServer() {
  int report[2];
  if (pipe(report) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    // The server goes with the test process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(report[0]);
    std::string fd = std::to_string(report[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24", nullptr);
    _exit(127);
  }
  close(report[1]);
  // Xvfb writes the display number it took once it accepts connections.
  std::string number;
  pollfd wait{report[0], POLLIN, 0};
  while (poll(&wait, 1, 20000) > 0) {
    char c;
    if (read(report[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(report[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
}

// The server ends with the process (see the start): stopping it here, while threads of the
// layer may still talk to it during the exit, would end the process as a lost display.
XvfbServer::~XvfbServer() = default;

XvfbServer& Server() {
  static XvfbServer server;
  return server;
}

User::User() : display_(XOpenDisplay(Server().display().c_str())) {
  if (!display_) throw std::runtime_error("cannot reach the test's X server");
}

User::~User() { XCloseDisplay(display_); }

unsigned User::KeycodeFor(unsigned long keysym) {
  KeyCode code = XKeysymToKeycode(display_, keysym);
  if (code) return code;
  // A keysym the keyboard lacks goes on a key that has none.
  int minimum, maximum;
  XDisplayKeycodes(display_, &minimum, &maximum);
  for (int candidate = maximum; candidate >= minimum; --candidate) {
    int perCode = 0;
    KeySym* current = XGetKeyboardMapping(display_, static_cast<KeyCode>(candidate), 1, &perCode);
    bool free = true;
    for (int i = 0; i < perCode; ++i)
      if (current[i] != NoSymbol) free = false;
    XFree(current);
    if (!free) continue;
    KeySym symbols[2] = {keysym, keysym};
    XChangeKeyboardMapping(display_, candidate, 2, symbols, 1);
    XSync(display_, False);
    usleep(100000);  // lets the clients take the new mapping
    return static_cast<unsigned>(candidate);
  }
  return 0;
}

void User::Key(unsigned long keysym, bool press) {
  XTestFakeKeyEvent(display_, KeycodeFor(keysym), press, CurrentTime);
  XSync(display_, False);
}

void User::Tap(unsigned long keysym, std::initializer_list<unsigned long> modifiers) {
  for (auto modifier : modifiers) Key(modifier, true);
  Key(keysym, true);
  Key(keysym, false);
  for (auto modifier : modifiers) Key(modifier, false);
}

void User::Type(const std::string& ascii) {
  for (char c : ascii) {
    if (c == '\n') {
      Tap(XK_Return);
    } else if (isupper(static_cast<unsigned char>(c))) {
      Tap(static_cast<unsigned long>(c), {XK_Shift_L});
    } else {
      Tap(static_cast<unsigned long>(static_cast<unsigned char>(c)));
    }
  }
}

void User::MoveTo(int x, int y) {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  XSync(display_, False);
}

void User::Button(unsigned button, bool press) {
  XTestFakeButtonEvent(display_, button, press, CurrentTime);
  XSync(display_, False);
}

void User::ClickAt(int x, int y, unsigned button) {
  MoveTo(x, y);
  Button(button, true);
  Button(button, false);
}

// A round trip on the calling thread's own connection: the server has then done everything
// the layer asked of it so far, before this connection looks.
void SyncWithLayer() {
  POINT ignored;
  GetCursorPos(&ignored);
}

COLORREF User::PixelAt(HWND window, int x, int y) {
  SyncWithLayer();
  XImage* image = XGetImage(display_, static_cast<Window>(reinterpret_cast<uintptr_t>(window)), x, y, 1, 1, AllPlanes,
                            ZPixmap);
  if (!image) return CLR_INVALID;
  unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return RGB((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
}

std::optional<std::string> User::Property(HWND window, const char* name, std::string* type) {
  SyncWithLayer();
  Atom property = XInternAtom(display_, name, False);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, static_cast<Window>(reinterpret_cast<uintptr_t>(window)), property, 0, 1 << 20,
                         False, AnyPropertyType, &actual, &format, &count, &after, &data) != Success ||
      actual == None) {
    if (data) XFree(data);
    return std::nullopt;
  }
  std::string value(reinterpret_cast<char*>(data), count * static_cast<unsigned long>(format) / 8);
  XFree(data);
  if (type) {
    char* typeName = XGetAtomName(display_, actual);
    *type = typeName;
    XFree(typeName);
  }
  return value;
}

std::vector<long> User::Cardinals(HWND window, const char* name) {
  SyncWithLayer();
  Atom property = XInternAtom(display_, name, False);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display_, static_cast<Window>(reinterpret_cast<uintptr_t>(window)), property, 0, 1 << 20,
                         False, AnyPropertyType, &actual, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const long* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

Window User::KeyboardFocus() {
  SyncWithLayer();
  Window focus;
  int revert;
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

void User::Sync() {
  SyncWithLayer();
  XSync(display_, False);
}

Recorder& Recorder::Instance() {
  static Recorder recorder;
  return recorder;
}

void Recorder::Clear() {
  std::lock_guard guard(mutex_);
  messages_.clear();
}

std::vector<Recorded> Recorder::All() {
  std::lock_guard guard(mutex_);
  return messages_;
}

std::vector<UINT> Recorder::Of(HWND window, std::initializer_list<UINT> interesting) {
  std::vector<UINT> found;
  for (auto& message : All())
    if (message.window == window && std::find(interesting.begin(), interesting.end(), message.message) != interesting.end())
      found.push_back(message.message);
  return found;
}

std::vector<Recorded> Recorder::Find(HWND window, UINT message) {
  std::vector<Recorded> found;
  for (auto& recorded : All())
    if (recorded.window == window && recorded.message == message) found.push_back(recorded);
  return found;
}

LRESULT CALLBACK Recorder::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Recorder& recorder = Instance();
  {
    std::lock_guard guard(recorder.mutex_);
    recorder.messages_.push_back(Recorded{window, message, wParam, lParam, GetCurrentThreadId()});
  }
  if (recorder.answer)
    if (auto answer = recorder.answer(window, message, wParam, lParam)) return *answer;
  return DefWindowProcA(window, message, wParam, lParam);
}

const char* RecordingClass(UINT style, int windowBytes, HBRUSH background) {
  static std::mutex mutex;
  static std::map<std::tuple<UINT, int, HBRUSH>, std::string> names;
  std::lock_guard guard(mutex);
  auto key = std::make_tuple(style, windowBytes, background);
  auto it = names.find(key);
  if (it != names.end()) return it->second.c_str();
  std::string name = "Recording" + std::to_string(names.size());
  WNDCLASSEXA description{sizeof(WNDCLASSEXA), style, Recorder::Procedure, 0, windowBytes, nullptr, nullptr,
                          LoadCursorA(nullptr, IDC_ARROW), background, nullptr, name.c_str(), nullptr};
  if (!RegisterClassExA(&description)) throw std::runtime_error("RegisterClassExA failed");
  return names.emplace(key, name).first->second.c_str();
}

void SetResources(Display* display, const std::string& resources) {
  Atom property = XInternAtom(display, "RESOURCE_MANAGER", False);
  if (resources.empty())
    XDeleteProperty(display, DefaultRootWindow(display), property);
  else
    XChangeProperty(display, DefaultRootWindow(display), property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XSync(display, False);
}

std::optional<std::string> XclipOutput(const char* target, const char* selection) {
  std::string command = std::string("xclip -o -selection ") + selection;
  if (target) command += std::string(" -t ") + target;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  return pclose(pipe) == 0 ? std::optional<std::string>(output) : std::nullopt;
}

XclipOwner::XclipOwner(const std::string& text, Display* display, const char* selection) {
  const Atom clipboard = strcmp(selection, "primary") == 0 ? XA_PRIMARY : XInternAtom(display, "CLIPBOARD", False);
  Window before = XGetSelectionOwner(display, clipboard);
  int input[2];
  EXPECT_EQ(pipe(input), 0);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(input[0], 0);
    close(input[0]);
    close(input[1]);
    // Its chatter about each request would fill the test's log.
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 2);
    execlp("xclip", "xclip", "-quiet", "-selection", selection, "-i", nullptr);
    _exit(127);
  }
  close(input[0]);
  size_t written = 0;
  while (written < text.size()) {
    ssize_t now = write(input[1], text.data() + written, text.size() - written);
    if (now <= 0) break;
    written += static_cast<size_t>(now);
  }
  close(input[1]);
  for (int i = 0; i < 100; ++i) {
    Window owner = XGetSelectionOwner(display, clipboard);
    if (owner != None && owner != before) break;
    usleep(50000);
  }
}

XclipOwner::~XclipOwner() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

BellCounter::BellCounter() : display_(XOpenDisplay(Server().display().c_str())) {
  int opcode, event, error, major = XkbMajorVersion, minor = XkbMinorVersion;
  XkbQueryExtension(display_, &opcode, &event_, &error, &major, &minor);
  XkbSelectEvents(display_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  XSync(display_, False);
  (void)event;
}

BellCounter::~BellCounter() { XCloseDisplay(display_); }

int BellCounter::Count() {
  XSync(display_, False);
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == event_ && reinterpret_cast<XkbAnyEvent*>(&event)->xkb_type == XkbBellNotify) ++count_;
  }
  return count_;
}

bool BellCounter::RangOnceSince(int before) {
  PumpUntil([&] { return Count() > before; }, 10000);
  return Count() == before + 1;
}

bool PumpUntil(const std::function<bool()>& done, int milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
      if (done()) return true;
    }
    if (done()) return true;
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= static_cast<DWORD>(milliseconds)) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(milliseconds - elapsed, 50), QS_ALLINPUT);
  }
}

void PumpFor(int milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

void WindowTest::SetUp() {
  Server();
  user_ = std::make_unique<User>();
  recorder().Clear();
  recorder().answer = nullptr;
}

void WindowTest::TearDown() {
  recorder().answer = nullptr;
  for (HWND window : created_)
    if (IsWindow(window)) DestroyWindow(window);
  PumpFor(50);
  user_.reset();
}

HWND WindowTest::CreateTopLevel(const char* title, int x, int y, int width, int height, DWORD style,
                                const char* className) {
  HWND window = CreateWindowExA(0, className ? className : RecordingClass(), title, style, x, y, width, height, nullptr,
                                nullptr, nullptr, nullptr);
  if (window) created_.push_back(window);
  return window;
}

void WindowTest::WaitUntilShown(HWND window) {
  Display* display = user().display();
  bool shown = PumpUntil([&] {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, static_cast<Window>(reinterpret_cast<uintptr_t>(window)), &attributes) &&
           attributes.map_state == IsViewable && !recorder().Find(window, WM_PAINT).empty();
  });
  ASSERT_TRUE(shown) << "the window never showed";
  PumpFor(20);
}

}  // namespace window_test
