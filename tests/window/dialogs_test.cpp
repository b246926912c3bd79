// Controls and dialogs: the push button, the message box answered with keys and the mouse with
// a CBT hook that sees (and places) it, and the save dialog with its hook, a typed path,
// Cancel and the overwrite question, and browsing its folders with the keys and the mouse.
#include "window_test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "user/list_box.h"
#include "win32_comdlg.h"

namespace window_test {
namespace {

using namespace std::chrono_literals;

// What the CBT hook saw, and a way for the helper thread to wait for the next activation.
struct HookLog {
  std::mutex mutex;
  std::condition_variable activated;
  std::vector<HWND> activations;
  HHOOK hook = nullptr;
  bool moveTo = false;
};
HookLog hookLog;

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  LRESULT next = CallNextHookEx(hookLog.hook, code, wParam, lParam);
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(wParam);
    if (hookLog.moveTo) SetWindowPos(window, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    std::lock_guard guard(hookLog.mutex);
    hookLog.activations.push_back(window);
    hookLog.activated.notify_all();
  }
  return next;
}

// What a dialog's frame tells the window manager, read from the server while it is shown.
struct DialogFrame {
  SIZE size{};
  std::vector<long> sizeHints;  // WM_NORMAL_HINTS: flags, x, y, width, height, min, max, ...
  bool modal = false;
  long functions = -1;  // the functions of _MOTIF_WM_HINTS, -1 when it names none

  static DialogFrame Read(User& user, HWND dialog) {
    DialogFrame frame;
    RECT rect{};
    GetWindowRect(dialog, &rect);
    frame.size = SIZE{rect.right - rect.left, rect.bottom - rect.top};
    frame.sizeHints = user.Cardinals(dialog, "WM_NORMAL_HINTS");
    Atom modalState = XInternAtom(user.display(), "_NET_WM_STATE_MODAL", False);
    for (long state : user.Cardinals(dialog, "_NET_WM_STATE")) frame.modal |= static_cast<Atom>(state) == modalState;
    auto motif = user.Cardinals(dialog, "_MOTIF_WM_HINTS");
    if (motif.size() >= 2 && (motif[0] & 1)) frame.functions = motif[1];
    return frame;
  }

  // Fixed at its size, modal, and with no resize, minimise or maximise among its functions.
  void ExpectFixedAndModal() const {
    ASSERT_GE(sizeHints.size(), 9u);
    EXPECT_EQ(sizeHints[0] & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ(sizeHints[5], size.cx);
    EXPECT_EQ(sizeHints[6], size.cy);
    EXPECT_EQ(sizeHints[7], size.cx);
    EXPECT_EQ(sizeHints[8], size.cy);
    EXPECT_GT(size.cx, 1);
    EXPECT_TRUE(modal);
    constexpr long kResize = 2, kMinimize = 8, kMaximize = 16, kClose = 32;
    ASSERT_NE(functions, -1);
    EXPECT_EQ(functions & (kResize | kMinimize | kMaximize), 0);
    EXPECT_NE(functions & kClose, 0);
  }
};

class Dialogs : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    hookLog.activations.clear();
    hookLog.moveTo = false;
    hookLog.hook = SetWindowsHookExA(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hookLog.hook, nullptr);
  }
  void TearDown() override {
    UnhookWindowsHookEx(hookLog.hook);
    WindowTest::TearDown();
  }

  // Waits (on a helper thread) for the `count`th activation seen by the hook.
  static HWND WaitForActivation(size_t count) {
    std::unique_lock lock(hookLog.mutex);
    hookLog.activated.wait_for(lock, 10s, [count] { return hookLog.activations.size() >= count; });
    return hookLog.activations.size() >= count ? hookLog.activations[count - 1] : nullptr;
  }

  // Runs `user` on a helper thread once the `count`th window has been activated, while this
  // thread runs `modal`.
  template <typename Modal>
  auto WithUser(size_t count, std::function<void(User&, HWND)> act, Modal modal) {
    auto helper = std::async(std::launch::async, [count, act] {
      HWND window = WaitForActivation(count);
      std::this_thread::sleep_for(150ms);  // the window is shown and focused
      User user;
      act(user, window);
    });
    auto result = modal();
    helper.wait();
    return result;
  }
};

TEST_F(Dialogs, AButtonClickReachesItsParentAsACommand) {
  HWND parent = CreateTopLevel("buttons", 100, 100, 300, 200);
  HWND button = CreateWindowExA(0, "Button", "Pause", WS_CHILD | WS_VISIBLE, 10, 10, 80, 25, parent,
                                reinterpret_cast<HMENU>(101), nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  EXPECT_EQ(SendMessageA(button, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT)));
  WaitUntilShown(parent);
  PumpFor(100);
  const COLORREF raised = user().PixelAt(button, 0, 0);
  EXPECT_EQ(raised, GetSysColor(COLOR_3DLIGHT));

  user().MoveTo(150, 122);
  user().Button(1, true);
  ASSERT_TRUE(PumpUntil([&] { return user().PixelAt(button, 0, 0) == GetSysColor(COLOR_3DSHADOW); }));
  EXPECT_EQ(GetFocus(), button);
  user().Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return !recorder().Find(parent, WM_COMMAND).empty(); }));
  auto command = recorder().Find(parent, WM_COMMAND)[0];
  EXPECT_EQ(command.wParam, MAKEWPARAM(101, BN_CLICKED));
  EXPECT_EQ(reinterpret_cast<HWND>(command.lParam), button);
  EXPECT_TRUE(PumpUntil([&] { return user().PixelAt(button, 0, 0) == raised; }));

  // Let go outside: no click.
  recorder().Clear();
  user().MoveTo(150, 122);
  user().Button(1, true);
  user().MoveTo(300, 250);
  user().Button(1, false);
  PumpFor(200);
  EXPECT_TRUE(recorder().Find(parent, WM_COMMAND).empty());

  // A new label is drawn at once; a disabled button is greyed and passes clicks to its parent.
  auto label = [&] {
    std::string pattern;
    for (int x = 20; x < 60; ++x) pattern += user().PixelAt(button, x, 12) == GetSysColor(COLOR_BTNFACE) ? '.' : '#';
    return pattern;
  };
  PumpFor(50);
  std::string before = label();
  SetWindowTextA(button, "Resume");
  PumpFor(100);
  EXPECT_NE(label(), before);
  EnableWindow(button, FALSE);
  recorder().Clear();
  user().ClickAt(150, 122);
  ASSERT_TRUE(PumpUntil([&] { return !recorder().Find(parent, WM_LBUTTONDOWN).empty(); }));
  EXPECT_EQ(recorder().Find(parent, WM_LBUTTONDOWN)[0].lParam, MAKELPARAM(50, 22));
  EXPECT_TRUE(recorder().Find(parent, WM_COMMAND).empty());
}

struct BoxCase {
  UINT style;
  std::vector<unsigned long> keys;
  int answer;
};

TEST_F(Dialogs, AMessageBoxIsAnsweredWithItsKeys) {
  HWND owner = CreateTopLevel("owner", 300, 200, 400, 300);
  WaitUntilShown(owner);
  const BoxCase cases[] = {
      {MB_YESNO | MB_ICONEXCLAMATION, {'n'}, IDNO},
      {MB_YESNO, {XK_Return}, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, {XK_Return}, IDNO},
      {MB_OKCANCEL | MB_ICONQUESTION, {XK_Escape}, IDCANCEL},
      {MB_OK | MB_ICONINFORMATION, {XK_Escape}, IDOK},
      {MB_YESNO, {XK_Escape, 'y'}, IDYES},  // without Cancel, Escape does nothing
      {MB_ABORTRETRYIGNORE | MB_ICONERROR, {'r'}, IDRETRY},
      {MB_YESNO, {XK_Tab, XK_Return}, IDNO},
  };
  size_t activations = hookLog.activations.size();
  for (const auto& test : cases) {
    activations += 2;  // the box, then the owner again
    bool ownerDisabled = false;
    int answer = WithUser(activations - 1, [&](User& user, HWND) {
      ownerDisabled = !IsWindowEnabled(owner);
      for (auto key : test.keys) user.Tap(key);
    }, [&] { return MessageBoxA(owner, "Closing the window will halt\nthe program.", "Halt Program", test.style | MB_TASKMODAL); });
    EXPECT_EQ(answer, test.answer) << "style " << test.style;
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == owner; }));
    activations = hookLog.activations.size();
  }
}

TEST_F(Dialogs, TheHookSeesTheBoxFirstAndCanPlaceIt) {
  HWND owner = CreateTopLevel("owner", 300, 200, 400, 300);
  WaitUntilShown(owner);
  hookLog.moveTo = true;
  hookLog.activations.clear();
  RECT placed{};
  std::string title, type;
  HWND transientFor = nullptr;
  int answer = WithUser(1, [&](User& user, HWND box) {
    GetWindowRect(box, &placed);
    title = user.Property(box, "_NET_WM_NAME").value_or("");
    auto transient = user.Cardinals(box, "WM_TRANSIENT_FOR");
    if (!transient.empty()) transientFor = reinterpret_cast<HWND>(transient[0]);
    // Click the No button.
    RECT button;
    GetWindowRect(GetDlgItem(box, IDNO), &button);
    user.ClickAt((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  }, [&] { return MessageBoxA(owner, "Really?", "Question \x80", MB_YESNO | MB_ICONQUESTION); });
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(placed.left, 10);
  EXPECT_EQ(placed.top, 20);
  EXPECT_EQ(title, "Question \xe2\x82\xac");
  EXPECT_EQ(transientFor, owner);
}

// A message box keeps the size it was laid out with and stays modal to its owner: the window
// manager offers no resizing, no minimise and no maximise, which would strand its buttons.
TEST_F(Dialogs, AMessageBoxIsAFixedModalDialogForTheWindowManager) {
  HWND owner = CreateTopLevel("owner", 300, 200, 400, 300);
  WaitUntilShown(owner);
  hookLog.activations.clear();
  DialogFrame frame;
  WithUser(1, [&](User& user, HWND box) {
    frame = DialogFrame::Read(user, box);
    user.Tap(XK_Return);
  }, [&] { return MessageBoxA(owner, "Closing the window will halt\nthe program.", "Halt Program", MB_OKCANCEL); });
  frame.ExpectFixedAndModal();
}

// Activated again, a message box gives the focus back to the button that had it: Return presses
// that button, whether the keyboard went to another window or the disabled owner was clicked.
TEST_F(Dialogs, AMessageBoxActivatedAgainKeepsItsFocusedButton) {
  HWND owner = CreateTopLevel("owner", 300, 200, 400, 300);
  WaitUntilShown(owner);
  enum class Away { kToTheRoot, kClickOnTheOwner };
  for (Away away : {Away::kToTheRoot, Away::kClickOnTheOwner}) {
    SCOPED_TRACE(away == Away::kToTheRoot ? "the keyboard went to the root window" : "the owner was clicked");
    hookLog.activations.clear();
    int answer = WithUser(1, [&](User& user, HWND box) {
      user.Tap(XK_Tab);  // from Yes to No
      if (away == Away::kToTheRoot) {
        XSetInputFocus(user.display(), DefaultRootWindow(user.display()), RevertToNone, CurrentTime);
        XSetInputFocus(user.display(), static_cast<Window>(reinterpret_cast<uintptr_t>(box)), RevertToNone, CurrentTime);
      } else {
        RECT ownerRect;
        GetWindowRect(owner, &ownerRect);
        user.ClickAt(ownerRect.left + 5, ownerRect.bottom - 5);
      }
      user.Sync();
      user.Tap(XK_Return);
      // A box that the key did not answer is cancelled, so that the test goes on.
      for (int tries = 0; tries < 100 && IsWindow(box); ++tries) std::this_thread::sleep_for(20ms);
      if (IsWindow(box)) PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    }, [&] { return MessageBoxA(owner, "Really?", "Question", MB_YESNO | MB_ICONQUESTION); });
    EXPECT_EQ(answer, IDNO);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == owner; }));
  }
}

// ---- The save dialog.

struct HookSeen {
  bool initDialog = false;
  LPARAM parameter = 0;
  HWND dialog = nullptr;
  HWND owner = nullptr;
};
HookSeen hookSeen;

UINT_PTR CALLBACK SaveHook(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    hookSeen.initDialog = true;
    hookSeen.parameter = lParam;
    hookSeen.dialog = GetParent(window);
    hookSeen.owner = GetParent(hookSeen.dialog);  // an owned pop-up names its owner
  }
  return 0;
}

class SaveDialog : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    char pattern[] = "/tmp/tolvanesave.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    hookSeen = HookSeen{};
    strcpy(file_, "Hello Output");
    parameters_ = OPENFILENAMEA{};
    parameters_.lStructSize = 88;
    parameters_.hwndOwner = owner_ = CreateTopLevel("console", 100, 100, 400, 300);
    parameters_.lpstrFilter = "All files (*.*)\0*.*\0";
    parameters_.nFilterIndex = 1;
    parameters_.lpstrFile = file_;
    parameters_.nMaxFile = sizeof file_;
    parameters_.lpstrTitle = "Save File";
    parameters_.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_EXPLORER |
                         OFN_ENABLESIZING;
    parameters_.lCustData = 1;
    parameters_.lpfnHook = SaveHook;
    WaitUntilShown(owner_);
    hookLog.activations.clear();  // from here on the dialog comes first
  }
  void TearDown() override {
    std::string command = "rm -rf " + directory_;
    EXPECT_EQ(system(command.c_str()), 0);
    Dialogs::TearDown();
  }

  // Chooses a file that exists and answers No to the question whether to replace it; the
  // dialog is active again on return.
  static void ChooseAndAnswerNo(User& user, const std::string& path) {
    user.Type(path + "\n");
    WaitForActivation(2);
    std::this_thread::sleep_for(150ms);
    user.Tap('n');
    WaitForActivation(3);
    std::this_thread::sleep_for(150ms);
  }

  std::string directory_;
  char file_[1024];
  OPENFILENAMEA parameters_;
  HWND owner_ = nullptr;
};

TEST_F(SaveDialog, ReturnsTheTypedPathAndTellsTheHook) {
  std::string path = directory_ + "/out.txt";
  BOOL chosen = WithUser(1, [&](User& user, HWND) { user.Type(path + "\n"); },
                         [&] { return GetSaveFileNameA(&parameters_); });
  ASSERT_TRUE(chosen);
  EXPECT_STREQ(file_, path.c_str());
  EXPECT_STREQ(file_ + parameters_.nFileOffset, "out.txt");
  EXPECT_STREQ(file_ + parameters_.nFileExtension, "txt");
  EXPECT_EQ(parameters_.nFilterIndex, 1u);
  EXPECT_TRUE(hookSeen.initDialog);
  EXPECT_EQ(hookSeen.parameter, reinterpret_cast<LPARAM>(&parameters_));
  EXPECT_EQ(hookSeen.dialog, hookLog.activations[0]);
  EXPECT_EQ(hookSeen.owner, owner_);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(SaveDialog, IsAFixedModalDialogForTheWindowManager) {
  DialogFrame frame;
  WithUser(1, [&](User& user, HWND dialog) {
    frame = DialogFrame::Read(user, dialog);
    user.Tap(XK_Escape);
  }, [&] { return GetSaveFileNameA(&parameters_); });
  frame.ExpectFixedAndModal();
}

// Activated again, the dialog gives the focus back to the control that had it: typing goes on
// where it stopped, whether the keyboard went to another window or the owner was clicked.
TEST_F(SaveDialog, TypingGoesOnAfterTheDialogIsActivatedAgain) {
  enum class Away { kToTheRoot, kClickOnTheOwner };
  for (Away away : {Away::kToTheRoot, Away::kClickOnTheOwner}) {
    SCOPED_TRACE(away == Away::kToTheRoot ? "the keyboard went to the root window" : "the owner was clicked");
    hookLog.activations.clear();
    strcpy(file_, "Hello Output");
    BOOL chosen = WithUser(1, [&](User& user, HWND dialog) {
      user.Type(directory_ + "/a");
      Window xid = static_cast<Window>(reinterpret_cast<uintptr_t>(dialog));
      if (away == Away::kToTheRoot) {
        XSetInputFocus(user.display(), DefaultRootWindow(user.display()), RevertToNone, CurrentTime);
        XSetInputFocus(user.display(), xid, RevertToNone, CurrentTime);
      } else {
        RECT owner;
        GetWindowRect(owner_, &owner);
        user.ClickAt(owner.left + 5, owner.bottom - 5);
      }
      user.Sync();
      user.Type("b.txt\n");
    }, [&] { return GetSaveFileNameA(&parameters_); });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(std::string(file_), directory_ + "/ab.txt");
  }
}

// Answered No, the overwrite question gives the keyboard back to the name, selected whole as a
// text field is when the focus comes to it: what is typed then replaces it.
TEST_F(SaveDialog, TypingGoesOnAfterTheOverwriteQuestionIsAnsweredNo) {
  std::ofstream(directory_ + "/a") << "old";
  BOOL chosen = WithUser(1, [&](User& user, HWND) {
    ChooseAndAnswerNo(user, directory_ + "/a");
    user.Type(directory_ + "/b.txt\n");
    // Had the typing been lost, Return would ask the question again: Yes then ends the dialog.
    HWND next = WaitForActivation(4);
    if (next && next != owner_) {
      std::this_thread::sleep_for(150ms);
      user.Tap('y');
    }
  }, [&] { return GetSaveFileNameA(&parameters_); });
  ASSERT_TRUE(chosen);
  EXPECT_EQ(std::string(file_), directory_ + "/b.txt");
}

TEST_F(SaveDialog, KeepsTheProposedNameInTheCurrentDirectory) {
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(directory_.c_str()), 0);
  BOOL chosen = WithUser(1, [](User& user, HWND) { user.Tap(XK_Return); }, [&] { return GetSaveFileNameA(&parameters_); });
  EXPECT_EQ(chdir(previous), 0);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(std::string(file_), directory_ + "/Hello Output");
  EXPECT_EQ(std::string(file_ + parameters_.nFileExtension), "");
}

TEST_F(SaveDialog, CancelAndTheOverwriteQuestion) {
  std::string path = directory_ + "/exists.txt";
  std::ofstream(path) << "old";
  // The question answered No, then the dialog cancelled.
  BOOL chosen = WithUser(1, [&](User& user, HWND) {
    ChooseAndAnswerNo(user, path);
    user.Tap(XK_Escape);
  }, [&] { return GetSaveFileNameA(&parameters_); });
  EXPECT_FALSE(chosen);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_STREQ(file_, "Hello Output");

  // Answered Yes: the existing file is chosen.
  hookLog.activations.clear();
  chosen = WithUser(1, [&](User& user, HWND) {
    user.Type(path + "\n");
    WaitForActivation(2);
    std::this_thread::sleep_for(150ms);
    user.Tap('y');
  }, [&] { return GetSaveFileNameA(&parameters_); });
  EXPECT_TRUE(chosen);
  EXPECT_EQ(std::string(file_), path);
}

TEST_F(SaveDialog, ReportsBadParametersAsExtendedErrors) {
  parameters_.lStructSize = 12;
  EXPECT_FALSE(GetSaveFileNameA(&parameters_));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  parameters_.lStructSize = sizeof(OPENFILENAMEA);
  parameters_.lpfnHook = nullptr;
  EXPECT_FALSE(GetSaveFileNameA(&parameters_));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_NOHOOK));
}

// ---- Browsing in the save dialog, in a prepared folder:
//   alpha/  Beta/  sub/ (deeper/, inner.txt)  a.txt  b.txt  zeta.txt  c.log  .hidden.txt  and
//   a file whose name has letters outside code page 1252.

using tolvane::user::kListGetCount;
using tolvane::user::kListGetFolderMark;
using tolvane::user::kListGetRowHeight;
using tolvane::user::kListGetSelection;
using tolvane::user::kListGetText;
using tolvane::user::kListGetTopRow;

const std::string kRussian = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.txt";  // "Privet" in Cyrillic

// Waits, on the user's thread, until the dialog shows what the keys and clicks asked for.
bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 250; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// The rows of the dialog's list, folders in brackets.
std::vector<std::string> Rows(HWND dialog) {
  HWND list = GetDlgItem(dialog, lst1);
  std::vector<std::string> rows;
  LRESULT count = SendMessageA(list, kListGetCount, 0, 0);
  for (LRESULT row = 0; row < count; ++row) {
    char text[1024] = "";
    SendMessageA(list, kListGetText, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
    bool folder = SendMessageA(list, kListGetFolderMark, static_cast<WPARAM>(row), 0) == 1;
    rows.push_back(folder ? "[" + std::string(text) + "]" : std::string(text));
  }
  return rows;
}

std::string FileName(HWND dialog) {
  char text[1024] = "";
  GetWindowTextA(GetDlgItem(dialog, edt1), text, sizeof text);
  return text;
}

LRESULT Selected(HWND dialog) { return SendMessageA(GetDlgItem(dialog, lst1), kListGetSelection, 0, 0); }

POINT CentreOf(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

POINT RowCentre(HWND dialog, int row) {
  HWND list = GetDlgItem(dialog, lst1);
  RECT rect{};
  GetWindowRect(list, &rect);
  int height = static_cast<int>(SendMessageA(list, kListGetRowHeight, 0, 0));
  int top = static_cast<int>(SendMessageA(list, kListGetTopRow, 0, 0));
  return POINT{rect.left + 60, rect.top + (row - top) * height + height / 2};
}

void DoubleClick(User& user, POINT at) {
  user.ClickAt(at.x, at.y);
  user.ClickAt(at.x, at.y);
}

// Types a text, "~" with the Shift key it needs.
void TypeText(User& user, const std::string& text) {
  for (char c : text) {
    if (c == '~') user.Tap(XK_asciitilde, {XK_Shift_L});
    else user.Type(std::string(1, c));
  }
}

class Browsing : public SaveDialog {
 protected:
  void SetUp() override {
    SaveDialog::SetUp();
    for (const char* folder : {"alpha", "Beta", "sub", "sub/deeper"}) ASSERT_EQ(mkdir(Path(folder).c_str(), 0755), 0);
    for (const char* file : {"a.txt", "b.txt", "zeta.txt", "c.log", ".hidden.txt", "sub/inner.txt"})
      std::ofstream(Path(file)) << "old";
    std::ofstream(Path(kRussian)) << "old";
    parameters_.lpstrFilter = "Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0";
    parameters_.lpstrInitialDir = directory_.c_str();
  }
  std::string Path(const std::string& name) const { return directory_ + "/" + name; }

  // Runs the dialog while the user acts; true when a file was chosen.
  bool Run(const std::function<void(User&, HWND)>& act) {
    hookLog.activations.clear();
    strcpy(file_, "Hello Output");
    return WithUser(1, act, [&] { return GetSaveFileNameA(&parameters_); });
  }
};

const std::vector<std::string> kTopRows{"[alpha]", "[Beta]", "[sub]", "a.txt", "b.txt", "zeta.txt", "??????.txt"};

TEST_F(Browsing, ListsTheFolderWithFoldersFirstAndTheFileTypeApplied) {
  std::vector<std::string> textFiles, allFiles;
  EXPECT_FALSE(Run([&](User& user, HWND dialog) {
    textFiles = Rows(dialog);
    user.ClickAt(CentreOf(GetDlgItem(dialog, cmb1)).x, CentreOf(GetDlgItem(dialog, cmb1)).y);
    Eventually([&] { return Rows(dialog).size() > textFiles.size(); });
    allFiles = Rows(dialog);
    user.ClickAt(CentreOf(GetDlgItem(dialog, IDCANCEL)).x, CentreOf(GetDlgItem(dialog, IDCANCEL)).y);
  }));
  EXPECT_EQ(textFiles, kTopRows);
  EXPECT_EQ(allFiles,
            (std::vector<std::string>{"[alpha]", "[Beta]", "[sub]", "a.txt", "b.txt", "c.log", "zeta.txt", "??????.txt"}));
  EXPECT_EQ(parameters_.nFilterIndex, 2u);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_STREQ(file_, "Hello Output");
}

// Into "sub" with the keys (Shift+Tab to the list, a first letter, Enter) or a double click, and
// saved there with the proposed name.
TEST_F(Browsing, SavesInAFolderOpenedWithTheKeysOrADoubleClick) {
  for (bool withKeys : {true, false}) {
    SCOPED_TRACE(withKeys ? "keys" : "double click");
    std::vector<std::string> inside;
    std::string shown;
    ASSERT_TRUE(Run([&](User& user, HWND dialog) {
      if (withKeys) {
        user.Tap(XK_Tab, {XK_Shift_L});
        user.Tap('s');
        EXPECT_TRUE(Eventually([&] { return Selected(dialog) == 2; }));
        user.Tap(XK_Return);
      } else {
        DoubleClick(user, RowCentre(dialog, 2));
      }
      EXPECT_TRUE(Eventually([&] { return Rows(dialog) == std::vector<std::string>{"[deeper]", "inner.txt"}; }));
      inside = Rows(dialog);
      shown = FileName(dialog);
      if (withKeys) {
        user.Tap(XK_Tab);  // from the list to the file name
        user.Tap(XK_Return);
      } else {
        user.ClickAt(CentreOf(GetDlgItem(dialog, IDOK)).x, CentreOf(GetDlgItem(dialog, IDOK)).y);
      }
    }));
    EXPECT_EQ(inside, (std::vector<std::string>{"[deeper]", "inner.txt"}));
    EXPECT_EQ(shown, "Hello Output");
    EXPECT_EQ(std::string(file_), Path("sub/Hello Output"));
  }
}

// Up from "sub": Backspace in the list, or the Up button; the folder come from is selected.
TEST_F(Browsing, GoesUpWithBackspaceOrTheUpButton) {
  const std::string sub = Path("sub");
  parameters_.lpstrInitialDir = sub.c_str();
  const std::string leaf = directory_.substr(directory_.rfind('/') + 1);
  for (bool withButton : {false, true}) {
    SCOPED_TRACE(withButton ? "Up button" : "Backspace");
    std::vector<std::string> above, aboveThat;
    LRESULT selected = -1;
    ASSERT_TRUE(Run([&](User& user, HWND dialog) {
      auto up = [&] {
        if (withButton) user.ClickAt(CentreOf(GetDlgItem(dialog, psh1)).x, CentreOf(GetDlgItem(dialog, psh1)).y);
        else user.Tap(XK_BackSpace);
      };
      if (!withButton) user.Tap(XK_Tab, {XK_Shift_L});
      up();
      EXPECT_TRUE(Eventually([&] { return Rows(dialog) == kTopRows; }));
      above = Rows(dialog);
      selected = Selected(dialog);
      up();
      EXPECT_TRUE(Eventually([&] { return Rows(dialog) != kTopRows; }));
      aboveThat = Rows(dialog);
      user.ClickAt(CentreOf(GetDlgItem(dialog, edt1)).x, CentreOf(GetDlgItem(dialog, edt1)).y);
      user.Tap(XK_Return);
    }));
    EXPECT_EQ(above, kTopRows);
    EXPECT_EQ(selected, 2);
    EXPECT_NE(std::find(aboveThat.begin(), aboveThat.end(), "[" + leaf + "]"), aboveThat.end());
    EXPECT_EQ(std::string(file_), directory_.substr(0, directory_.rfind('/')) + "/Hello Output");
  }
}


// Typed paths: a folder (with "~" for the home directory, or relative) opens and the field shows
// the file name again; a name in another folder saves there.
TEST_F(Browsing, TypedFoldersOpenAndTypedNamesSaveWhereTheyPoint) {
  const char* previousHome = getenv("HOME");
  const std::string home = previousHome ? previousHome : "";
  setenv("HOME", directory_.c_str(), 1);
  struct Case {
    std::vector<std::string> typed;  // each ends with Enter
    const char* expected;            // below the prepared folder
  } cases[] = {
      {{Path("sub/deeper/")}, "sub/deeper/Hello Output"},
      {{"~/sub", ""}, "sub/Hello Output"},
      {{"~", "sub/deeper/typed.txt"}, "sub/deeper/typed.txt"},
      {{"sub/", "..", "new.txt"}, "new.txt"},
      {{"sub/deeper"}, "sub/deeper/Hello Output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::vector<std::string> shown;
    ASSERT_TRUE(Run([&](User& user, HWND dialog) {
      for (size_t i = 0; i < c.typed.size(); ++i) {
        TypeText(user, c.typed[i] + "\n");
        if (i + 1 == c.typed.size()) break;
        EXPECT_TRUE(Eventually([&] { return FileName(dialog) == "Hello Output"; }));  // selected: typing replaces it
      }
      if (c.typed.size() == 1) {
        EXPECT_TRUE(Eventually([&] { return FileName(dialog) == "Hello Output"; }));
        user.Tap(XK_Return);
      }
    }));
    EXPECT_EQ(std::string(file_), Path(c.expected));
  }
  if (previousHome) setenv("HOME", home.c_str(), 1);
  else unsetenv("HOME");
}

// A file chosen in the list (Enter, or a double click) asks before it is replaced.
TEST_F(Browsing, AFileChosenInTheListAsksBeforeItIsReplaced) {
  std::string picked;
  ASSERT_TRUE(Run([&](User& user, HWND dialog) {
    user.Tap(XK_Tab, {XK_Shift_L});
    for (int i = 0; i < 4; ++i) user.Tap(XK_Down);  // alpha, Beta, sub, a.txt
    EXPECT_TRUE(Eventually([&] { return FileName(dialog) == "a.txt"; }));
    picked = FileName(dialog);
    user.Tap(XK_Return);
    WaitForActivation(2);
    std::this_thread::sleep_for(150ms);
    user.Tap('n');
    WaitForActivation(3);
    std::this_thread::sleep_for(150ms);
    DoubleClick(user, RowCentre(dialog, 4));  // b.txt
    WaitForActivation(4);
    std::this_thread::sleep_for(150ms);
    user.Tap('y');
  }));
  EXPECT_EQ(picked, "a.txt");
  EXPECT_EQ(std::string(file_), Path("b.txt"));
  std::ifstream kept(Path("b.txt"));
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "old");  // the dialog only names the file
}

// A name that code page 1252 cannot show is listed with '?' and returned as it is.
TEST_F(Browsing, ANameOutsideTheCodePageIsReturnedAsItIs) {
  std::string shown;
  ASSERT_TRUE(Run([&](User& user, HWND dialog) {
    user.Tap(XK_Tab, {XK_Shift_L});
    user.Tap(XK_End);
    EXPECT_TRUE(Eventually([&] { return FileName(dialog) == "??????.txt"; }));
    shown = FileName(dialog);
    user.Tap(XK_Tab);
    user.Tap(XK_Return);
    WaitForActivation(2);
    std::this_thread::sleep_for(150ms);
    user.Tap('y');
  }));
  EXPECT_EQ(shown, "??????.txt");
  EXPECT_EQ(std::string(file_), Path(kRussian));
}

// A long folder scrolls: End and Home, Page Down, the wheel over the list and the scroll bar.
TEST_F(Browsing, ALongFolderScrolls) {
  for (int i = 1; i <= 60; ++i) std::ofstream(Path("sub/deeper/file" + std::to_string(i) + ".txt")) << "x";
  const std::string deeper = Path("sub/deeper");
  parameters_.lpstrInitialDir = deeper.c_str();
  LRESULT topAtEnd = -1, topAtHome = -1, afterPage = -1, topAfterWheel = -1, topAfterArrow = -1, visible = 0;
  std::string lastName;
  EXPECT_FALSE(Run([&](User& user, HWND dialog) {
    HWND list = GetDlgItem(dialog, lst1);
    RECT rect{};
    GetWindowRect(list, &rect);
    visible = (rect.bottom - rect.top) / SendMessageA(list, kListGetRowHeight, 0, 0);
    auto top = [&] { return SendMessageA(list, kListGetTopRow, 0, 0); };
    user.Tap(XK_Tab, {XK_Shift_L});
    user.Tap(XK_End);
    EXPECT_TRUE(Eventually([&] { return Selected(dialog) == 59; }));
    topAtEnd = top();
    lastName = FileName(dialog);
    user.Tap(XK_Home);
    EXPECT_TRUE(Eventually([&] { return Selected(dialog) == 0; }));
    topAtHome = top();
    user.Tap(XK_Next);
    EXPECT_TRUE(Eventually([&] { return Selected(dialog) > 0; }));
    afterPage = Selected(dialog);
    user.Tap(XK_Home);
    EXPECT_TRUE(Eventually([&] { return top() == 0; }));
    user.MoveTo((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    user.Button(5, true);
    user.Button(5, false);
    EXPECT_TRUE(Eventually([&] { return top() > 0; }));
    topAfterWheel = top();
    // The scroll bar's down arrow, at the bottom right of the list.
    user.ClickAt(rect.right - GetSystemMetrics(SM_CXVSCROLL) / 2, rect.bottom - GetSystemMetrics(SM_CXVSCROLL) / 2);
    EXPECT_TRUE(Eventually([&] { return top() == topAfterWheel + 1; }));
    topAfterArrow = top();
    user.Tap(XK_Escape);
  }));
  EXPECT_EQ(lastName, "file60.txt");
  EXPECT_EQ(topAtEnd, 60 - visible);
  EXPECT_EQ(topAtHome, 0);
  EXPECT_EQ(afterPage, visible - 1);
  EXPECT_EQ(topAfterWheel, 3);
  EXPECT_EQ(topAfterArrow, 4);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// A folder that cannot be read says so in the list; the dialog goes on working.
TEST_F(Browsing, AFolderThatCannotBeReadSaysSoAndTheDialogWorks) {
  const std::string gone = Path("gone");
  parameters_.lpstrInitialDir = gone.c_str();
  size_t rows = 99;
  bool ink = false;
  ASSERT_TRUE(Run([&](User& user, HWND dialog) {
    rows = Rows(dialog).size();
    HWND list = GetDlgItem(dialog, lst1);
    RECT rect{};
    GetClientRect(list, &rect);
    for (int y = 0; y < 40 && !ink; y += 2)
      for (int x = 0; x < rect.right && !ink; x += 2) {
        COLORREF pixel = user.PixelAt(list, x, y);  // antialiased text: dark, not always black
        ink = GetRValue(pixel) < 0x60 && GetGValue(pixel) < 0x60 && GetBValue(pixel) < 0x60;
      }
    TypeText(user, directory_ + "/x.txt\n");
  }));
  EXPECT_EQ(rows, 0u);
  EXPECT_TRUE(ink);
  EXPECT_EQ(std::string(file_), Path("x.txt"));
}

// Tab goes round the controls (file name, type, Save, Cancel, Up, list) and Enter acts on the
// one that has the focus; the list keeps the focus when the dialog is activated again.
TEST_F(Browsing, TabGoesRoundTheControlsAndEnterActsOnTheFocusedOne) {
  struct Case {
    int tabs;  // negative: with Shift
    bool chosen;
    const char* expected;
  } cases[] = {
      {2, true, "Hello Output"},              // Save
      {3, false, nullptr},                    // Cancel
      {-1, true, "alpha/Hello Output"},       // the list: Down selects alpha, Enter opens it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tabs);
    BOOL chosen = Run([&](User& user, HWND dialog) {
      for (int i = 0; i < std::abs(c.tabs); ++i) {
        if (c.tabs < 0) user.Tap(XK_Tab, {XK_Shift_L});
        else user.Tap(XK_Tab);
      }
      if (c.tabs < 0) {
        Window xid = static_cast<Window>(reinterpret_cast<uintptr_t>(dialog));
        XSetInputFocus(user.display(), DefaultRootWindow(user.display()), RevertToNone, CurrentTime);
        XSetInputFocus(user.display(), xid, RevertToNone, CurrentTime);
        user.Sync();
        user.Tap(XK_Down);
        EXPECT_TRUE(Eventually([&] { return Selected(dialog) == 0; }));
        user.Tap(XK_Return);
        EXPECT_TRUE(Eventually([&] { return Rows(dialog).empty(); }));
        user.Tap(XK_Tab);
      }
      user.Tap(XK_Return);
    });
    EXPECT_EQ(chosen != FALSE, c.chosen);
    if (c.expected) {
      EXPECT_EQ(std::string(file_), Path(c.expected));
    }
  }
}

// What the dialog measures when its hook sees it; the hook then closes it.
struct DialogMeasures {
  SIZE dialog{};
  SIZE save{};
  LRESULT rowHeight = 0;
};
thread_local DialogMeasures measured;

UINT_PTR CALLBACK MeasuringHook(HWND window, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return 0;
  HWND dialog = GetParent(window);
  RECT rect{}, save{};
  GetWindowRect(dialog, &rect);
  GetWindowRect(GetDlgItem(dialog, IDOK), &save);
  measured.dialog = SIZE{rect.right - rect.left, rect.bottom - rect.top};
  measured.save = SIZE{save.right - save.left, save.bottom - save.top};
  measured.rowHeight = SendMessageA(GetDlgItem(dialog, lst1), kListGetRowHeight, 0, 0);
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  return 0;
}

// At 192 dots per inch the dialog, its buttons and its rows are twice their size at 96. Each
// measure is taken on a thread whose connection opens after the resources are set; the threads
// stay until the end, as the server would give their windows' identifiers to the next one.
TEST_F(Browsing, GrowsWithTheDisplaysResolution) {
  std::promise<void> end;
  std::shared_future<void> ended = end.get_future().share();
  std::vector<std::thread> threads;
  auto measure = [&](const char* resources) {
    SetResources(user().display(), resources);
    std::promise<DialogMeasures> result;
    std::future<DialogMeasures> measures = result.get_future();
    // The thread owns the promise: it may still be inside set_value when get returns.
    threads.emplace_back([&, ended, result = std::move(result)]() mutable {
      OPENFILENAMEA parameters = parameters_;
      parameters.hwndOwner = nullptr;
      parameters.lpfnHook = MeasuringHook;
      char file[1024] = "Hello Output";
      parameters.lpstrFile = file;
      GetSaveFileNameA(&parameters);
      result.set_value(measured);
      ended.wait();
    });
    return measures.get();
  };
  DialogMeasures at96 = measure("Xft.dpi:\t96\n"), at192 = measure("Xft.dpi:\t192\n");
  SetResources(user().display(), "");
  end.set_value();
  for (auto& thread : threads) thread.join();
  EXPECT_GT(at96.dialog.cx, 400);
  EXPECT_EQ(at192.dialog.cx, 2 * at96.dialog.cx);
  EXPECT_EQ(at192.dialog.cy, 2 * at96.dialog.cy);
  EXPECT_EQ(at192.save.cx, 2 * at96.save.cx);
  EXPECT_EQ(at192.save.cy, 2 * at96.save.cy);
  EXPECT_NEAR(at192.rowHeight, 2 * at96.rowHeight, 2);
}

}  // namespace
}  // namespace window_test
