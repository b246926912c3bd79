// The clipboard over the X CLIPBOARD selection, checked against another program (xclip): text
// copied through the layer is read by xclip and text that xclip holds is read through the
// layer, with the characters of code page 1252 and the line ends converted at the boundary,
// large texts included, and a requestor that vanishes in the middle of a transfer. The PRIMARY
// selection beside it, and requests for several targets at once (MULTIPLE).
#include "window_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <string>

namespace window_test {
namespace {

class Clipboard : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window_ = CreateTopLevel("clipboard", 0, 0, 100, 100, WS_OVERLAPPEDWINDOW);
  }

  bool Copy(const std::string& text) {
    if (!OpenClipboard(window_)) return false;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, text.size() + 1);
    memcpy(GlobalLock(memory), text.c_str(), text.size());
    GlobalUnlock(memory);
    bool set = SetClipboardData(CF_TEXT, memory) != nullptr;
    CloseClipboard();
    return set;
  }

  std::optional<std::string> Paste() {
    if (!OpenClipboard(window_)) return std::nullopt;
    std::optional<std::string> text;
    if (HANDLE memory = GetClipboardData(CF_TEXT)) {
      text = static_cast<const char*>(GlobalLock(memory));
      GlobalUnlock(memory);
    }
    CloseClipboard();
    return text;
  }

  HWND window_ = nullptr;
};

TEST_F(Clipboard, CopiedTextIsReadByOtherPrograms) {
  ASSERT_TRUE(Copy("caf\xe9 \x80\r\nline two"));
  EXPECT_EQ(XclipOutput(), "caf\xc3\xa9 \xe2\x82\xac\nline two");
  EXPECT_EQ(XclipOutput("UTF8_STRING"), "caf\xc3\xa9 \xe2\x82\xac\nline two");
  EXPECT_EQ(XclipOutput("STRING"), "caf\xe9 ?\nline two");  // Latin-1 has no euro sign
  auto targets = XclipOutput("TARGETS");
  ASSERT_TRUE(targets);
  EXPECT_NE(targets->find("UTF8_STRING"), std::string::npos);
  EXPECT_EQ(GetClipboardOwner(), window_);
  // The layer reads its own text back as it was put.
  EXPECT_EQ(Paste(), "caf\xe9 \x80\r\nline two");
}

TEST_F(Clipboard, TextOfOtherProgramsIsReadInCodePage1252) {
  XclipOwner owner("\xc3\x9cn\xc3\xaf" "code \xe2\x82\xac text\nsecond\r\nthird \xe2\x98\x83", user().display());
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(Paste(), "\xdc" "n\xef" "code \x80 text\r\nsecond\r\nthird ?");
}

TEST_F(Clipboard, LargeTextsGoBothWays) {
  std::string text;
  for (int line = 0; text.size() < 400000; ++line) text += "line " + std::to_string(line) + " caf\xe9\r\n";
  ASSERT_TRUE(Copy(text));
  // On the X side the line ends are line feeds and the text is UTF-8.
  std::string expected;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    if (text[i] == '\xe9') expected += "\xc3\xa9";
    else expected += text[i];
  }
  auto read = XclipOutput();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), expected.size());
  EXPECT_TRUE(*read == expected);

  std::string big;
  for (int line = 0; big.size() < 3000000; ++line) big += "row " + std::to_string(line) + "\n";
  XclipOwner owner(big, user().display());
  auto pasted = Paste();
  ASSERT_TRUE(pasted);
  std::string withReturns;
  for (char c : big) {
    if (c == '\n') withReturns += '\r';
    withReturns += c;
  }
  EXPECT_EQ(pasted->size(), withReturns.size());
  EXPECT_TRUE(*pasted == withReturns);
}

TEST_F(Clipboard, ARequestorThatVanishesMidTransferStopsNothing) {
  std::string text(300000, 'x');
  ASSERT_TRUE(Copy(text));
  // A client asks for the text, learns it comes in pieces, and goes away.
  Display* other = XOpenDisplay(Server().display().c_str());
  Window requestor = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  Atom property = XInternAtom(other, "TRANSFER", False);
  XConvertSelection(other, XInternAtom(other, "CLIPBOARD", False), XInternAtom(other, "UTF8_STRING", False), property,
                    requestor, CurrentTime);
  XEvent event;
  do XNextEvent(other, &event);
  while (event.type != SelectionNotify);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(other, requestor, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data);
  if (data) XFree(data);
  EXPECT_EQ(type, XInternAtom(other, "INCR", False));
  XCloseDisplay(other);
  // Others are served as before.
  auto read = XclipOutput();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), text.size());
}

// PRIMARY goes both ways as the clipboard does, and each selection keeps its own text.
TEST_F(Clipboard, PrimaryGoesBothWaysBesideTheClipboard) {
  ASSERT_TRUE(Copy("on the clipboard"));
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 12);
  memcpy(GlobalLock(memory), "caf\xe9 \x80\r\nnext", 12);  // no NUL: the block's size ends it
  GlobalUnlock(memory);
  ASSERT_TRUE(SetPrimarySelectionData(memory));
  EXPECT_EQ(XclipOutput(nullptr, "primary"), "caf\xc3\xa9 \xe2\x82\xac\nnext");
  EXPECT_EQ(XclipOutput(), "on the clipboard");
  HANDLE own = GetPrimarySelectionData();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(own)), GlobalSize(own)), "caf\xe9 \x80\r\nnext");
  GlobalUnlock(own);

  XclipOwner owner("\xc3\x9c" "ber\nzwei", user().display(), "primary");
  HANDLE other = GetPrimarySelectionData();
  ASSERT_NE(other, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(other)), "\xdc" "ber\r\nzwei");
  GlobalUnlock(other);
  EXPECT_EQ(Paste(), "on the clipboard");
}

// One request for several targets: each convertible one is converted into its property, the
// others are marked None in the list of pairs.
TEST_F(Clipboard, MultipleConvertsEachTargetAndMarksTheOthers) {
  ASSERT_TRUE(Copy("caf\xe9"));
  Display* other = XOpenDisplay(Server().display().c_str());
  Window requestor = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  auto atom = [&](const char* name) { return XInternAtom(other, name, False); };
  long pairs[] = {static_cast<long>(atom("UTF8_STRING")), static_cast<long>(atom("FIRST")),
                  static_cast<long>(atom("image/png")),   static_cast<long>(atom("SECOND")),
                  static_cast<long>(XA_STRING),           static_cast<long>(atom("THIRD"))};
  XChangeProperty(other, requestor, atom("PAIRS"), atom("ATOM_PAIR"), 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(pairs), 6);
  XConvertSelection(other, atom("CLIPBOARD"), atom("MULTIPLE"), atom("PAIRS"), requestor, CurrentTime);
  XEvent event;
  do XNextEvent(other, &event);
  while (event.type != SelectionNotify);
  EXPECT_EQ(event.xselection.property, atom("PAIRS"));
  auto read = [&](Atom property, int* format) {
    Atom type;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string bytes;
    if (XGetWindowProperty(other, requestor, property, 0, 1024, False, AnyPropertyType, &type, format, &count, &after,
                           &data) == Success && data)
      bytes.assign(reinterpret_cast<char*>(data), *format == 32 ? count * sizeof(long) : count);
    if (data) XFree(data);
    return bytes;
  };
  int format = 0;
  EXPECT_EQ(read(atom("FIRST"), &format), "caf\xc3\xa9");
  EXPECT_EQ(read(atom("THIRD"), &format), "caf\xe9");
  const std::string answered = read(atom("PAIRS"), &format);
  ASSERT_EQ(answered.size(), sizeof pairs);
  const long* marked = reinterpret_cast<const long*>(answered.data());
  EXPECT_EQ(marked[1], static_cast<long>(atom("FIRST")));
  EXPECT_EQ(marked[3], static_cast<long>(None));
  EXPECT_EQ(marked[5], static_cast<long>(atom("THIRD")));
  XCloseDisplay(other);
}

TEST_F(Clipboard, TheClipboardMustBeOpen) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 4);
  EXPECT_EQ(SetClipboardData(CF_TEXT, memory), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  EXPECT_FALSE(CloseClipboard());
  GlobalFree(memory);
  // An emptied clipboard offers nothing.
  ASSERT_TRUE(Copy("something"));
  ASSERT_TRUE(OpenClipboard(window_));
  EXPECT_TRUE(EmptyClipboard());
  CloseClipboard();
  EXPECT_FALSE(XclipOutput().has_value());
}

}  // namespace
}  // namespace window_test
