// Opens a frame with a button bar and a text child that paints lines in a fixed-pitch font,
// scrolls, shows a caret and takes typed characters, so that a person can look at the layer.
//   tolvane_window_demo                 show the window until it is closed
//   tolvane_window_demo --idle SECONDS  show it, measure the CPU time its message thread uses
//                                       while nothing happens, print it and close
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "win32.h"

namespace {

constexpr int kBarHeight = 40;
constexpr int kPause = 101, kCopy = 105, kClose = 109;

HWND frame, bar, text;
HFONT font;
int charWidth = 8, charHeight = 16, topLine = 0;
std::vector<std::string> lines = {"Tolvane window layer demo", "Characters of code page 1252: caf\xe9 \x80 \xe6\xf8\xe5",
                                  "Type to add text; Enter starts a new line.", ""};

void UpdateScrollBar() {
  RECT client;
  GetClientRect(text, &client);
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                  static_cast<int>(lines.size()), static_cast<UINT>(client.bottom / charHeight), topLine, 0};
  SetScrollInfo(text, SB_VERT, &info, TRUE);
}

void PaintText(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  SelectObject(dc, font);
  for (int row = 0; row * charHeight < client.bottom; ++row) {
    size_t index = static_cast<size_t>(topLine + row);
    const std::string line = index < lines.size() ? lines[index] : std::string();
    RECT cells{0, row * charHeight, client.right, (row + 1) * charHeight};
    SetBkColor(dc, row % 2 ? RGB(245, 245, 255) : RGB(255, 255, 255));
    ExtTextOutA(dc, 2, cells.top, ETO_OPAQUE | ETO_CLIPPED, &cells, line.c_str(), static_cast<UINT>(line.size()), nullptr);
  }
  EndPaint(window, &paint);
}

void PlaceCaret() {
  int row = static_cast<int>(lines.size()) - 1 - topLine;
  SetCaretPos(2 + static_cast<int>(lines.back().size()) * charWidth, row * charHeight);
}

LRESULT CALLBACK TextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      PaintText(window);
      return 0;
    case WM_SIZE:
      UpdateScrollBar();
      return 0;
    case WM_SETFOCUS:
      CreateCaret(window, nullptr, 2, charHeight);
      PlaceCaret();
      ShowCaret(window);
      return 0;
    case WM_KILLFOCUS:
      DestroyCaret();
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window);
      return 0;
    case WM_CHAR:
      if (wParam == 13) lines.emplace_back();
      else if (wParam == 8 && !lines.back().empty()) lines.back().pop_back();
      else if (wParam >= 32) lines.back() += static_cast<char>(wParam);
      else MessageBeep(MB_ICONEXCLAMATION);
      UpdateScrollBar();
      InvalidateRect(window, nullptr, FALSE);
      PlaceCaret();
      return 0;
    case WM_VSCROLL: {
      int next = topLine;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --next; break;
        case SB_LINEDOWN: ++next; break;
        case SB_PAGEUP: next -= 5; break;
        case SB_PAGEDOWN: next += 5; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: next = HIWORD(wParam); break;
      }
      next = std::max(0, std::min(next, static_cast<int>(lines.size()) - 1));
      if (next != topLine) {
        topLine = next;
        SetScrollPos(window, SB_VERT, topLine, TRUE);
        InvalidateRect(window, nullptr, FALSE);
        PlaceCaret();
      }
      return 0;
    }
    case WM_USER:  // from the idle measurement
      HideCaret(window);
      return 0;
    case WM_MOUSEWHEEL:
      SendMessageA(window, WM_VSCROLL, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK BarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    RECT raised{4, 4, 3 * 84 + 8, client.bottom - 4};
    DrawEdge(dc, &raised, EDGE_RAISED, BF_RECT);
    MoveToEx(dc, 0, client.bottom - 1, nullptr);
    LineTo(dc, client.right, client.bottom - 1);
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_COMMAND) {
    SetFocus(GetParent(window));
    return SendMessageA(GetParent(window), message, wParam, lParam);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void CopyAll() {
  std::string all;
  for (auto& line : lines) all += line + "\r\n";
  if (!OpenClipboard(frame)) return;
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, all.size() + 1);
  memcpy(GlobalLock(memory), all.c_str(), all.size() + 1);
  GlobalUnlock(memory);
  SetClipboardData(CF_TEXT, memory);
  CloseClipboard();
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      HDWP positions = BeginDeferWindowPos(2);
      positions = DeferWindowPos(positions, bar, nullptr, 0, 0, LOWORD(lParam), kBarHeight, SWP_NOZORDER);
      positions = DeferWindowPos(positions, text, nullptr, 0, kBarHeight, LOWORD(lParam), HIWORD(lParam) - kBarHeight,
                                 SWP_NOZORDER);
      EndDeferWindowPos(positions);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) SetFocus(text);
      return 0;
    case WM_SETFOCUS:
      SetFocus(text);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kClose) DestroyWindow(window);
      else if (LOWORD(wParam) == kCopy) CopyAll();
      else if (LOWORD(wParam) == kPause) MessageBoxA(window, "The program would pause now.", "Pause", MB_OK | MB_ICONINFORMATION);
      return 0;
    case WM_CLOSE:
      if (MessageBoxA(window, "Close the demo?", "Halt Program", MB_YESNO | MB_ICONEXCLAMATION | MB_TASKMODAL) == IDYES)
        DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void Register(const char* name, WNDPROC procedure, HBRUSH background, LPCSTR cursor, HICON icon = nullptr,
              HICON small = nullptr) {
  WNDCLASSEXA description{sizeof description, CS_HREDRAW | CS_VREDRAW, procedure, 0, 0, nullptr, icon,
                          LoadCursorA(nullptr, cursor), background, nullptr, name, small};
  RegisterClassExA(&description);
}

// User and system CPU time of one thread, in milliseconds.
long ThreadCpuMilliseconds(pid_t thread) {
  std::string path = "/proc/self/task/" + std::to_string(thread) + "/stat";
  FILE* file = fopen(path.c_str(), "r");
  if (!file) return -1;
  char buffer[1024];
  size_t length = fread(buffer, 1, sizeof buffer - 1, file);
  fclose(file);
  buffer[length] = '\0';
  const char* fields = strrchr(buffer, ')');  // after the command name
  unsigned long user = 0, system = 0;
  if (!fields || sscanf(fields + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
    return -1;
  return static_cast<long>((user + system) * 1000 / static_cast<unsigned long>(sysconf(_SC_CLK_TCK)));
}

}  // namespace

int main(int argc, char** argv) {
  int idleSeconds = argc == 3 && std::string(argv[1]) == "--idle" ? atoi(argv[2]) : 0;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  Register("DemoFrame", FrameProc, GetSysColorBrush(COLOR_BTNFACE), IDC_ARROW, LoadIconA(instance, MAKEINTRESOURCEA(1)),
           LoadIconA(instance, MAKEINTRESOURCEA(12)));
  Register("DemoBar", BarProc, GetSysColorBrush(COLOR_BTNFACE), IDC_ARROW);
  Register("DemoText", TextProc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), IDC_IBEAM);
  LOGFONTA description{};
  description.lfHeight = -15;
  strcpy(description.lfFaceName, "Courier New");
  font = CreateFontIndirectA(&description);

  frame = CreateWindowExA(0, "DemoFrame", "Standard Input/Output", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                          0, 640, 400, nullptr, nullptr, instance, nullptr);
  if (!frame) {
    fprintf(stderr, "tolvane_window_demo: no window (error %u)\n", GetLastError());
    return 1;
  }
  bar = CreateWindowExA(0, "DemoBar", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame, nullptr, instance, nullptr);
  text = CreateWindowExA(0, "DemoText", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 0, 0, frame, nullptr, instance,
                         nullptr);
  const std::pair<int, const char*> buttons[] = {{kPause, "Pause"}, {kCopy, "Copy (^C)"}, {kClose, "Close"}};
  int x = 8;
  for (auto [id, label] : buttons) {
    HWND button = CreateWindowExA(0, "button", label, WS_CHILD | WS_VISIBLE, x, 8, 80, 24, bar,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), instance, nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    x += 84;
  }
  HDC dc = GetDC(text);
  SelectObject(dc, font);
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  ReleaseDC(text, dc);
  charWidth = metrics.tmAveCharWidth;
  charHeight = metrics.tmHeight;
  RECT client;
  GetClientRect(frame, &client);
  SendMessageA(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));  // lays out the children
  SetWindowTextA(frame, "Demo - Running - Standard Input/Output - Vorel");
  ShowWindow(frame, SW_SHOWNORMAL);

  std::thread measurer;
  if (idleSeconds > 0) {
    // Measured twice: with the caret blinking (its timer is the one wake-up of an idle thread),
    // then with the caret hidden.
    const pid_t messageThread = static_cast<pid_t>(GetCurrentThreadId());
    measurer = std::thread([=] {
      Sleep(1000);  // past the first paint
      for (const char* caret : {"blinking", "hidden"}) {
        long before = ThreadCpuMilliseconds(messageThread);
        Sleep(static_cast<DWORD>(idleSeconds) * 1000);
        long after = ThreadCpuMilliseconds(messageThread);
        printf("message thread CPU time over %d s idle in GetMessageA, caret %s: %ld ms\n", idleSeconds, caret,
               after - before);
        fflush(stdout);
        SendMessageA(text, WM_USER, 0, 0);
      }
      PostMessageA(frame, WM_COMMAND, kClose, 0);
    });
  }
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (measurer.joinable()) measurer.join();
  return 0;
}
