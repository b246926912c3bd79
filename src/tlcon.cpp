// The console module: its settings, fonts and shared objects, the window classes, the GUI
// thread that owns the console, the building of the frame and the lookups of its record.
#include "tlcon.h"

#include <cstdlib>
#include <cstring>

#include "edgui.h"
#include "tltop.h"

HWND consoleWindow;
HFONT consoleFont;
int32_t charHeight;
int32_t charWidth;
COLORREF selectionColour;
HBRUSH frameBrush;
int32_t wheelDeltaPerLine;
UINT wheelMessage;
HANDLE lineFinishedEvent;
CRITICAL_SECTION lineRequestLock;
CRITICAL_SECTION inputLock;
ConsoleProperties consoleSettings;

namespace {

int32_t fontPending;
char frameClassName[256];
HANDLE startupEvent;


int32_t settingsReceived;

struct FrameCreation {
  const char* programName;
};

void RegisterClass(const WNDCLASSEXA& description) {
  if (!RegisterClassExA(&description)) ReportFatalError(IDS_REGISTER_CLASS_EX_FAILED);
}

WNDCLASSEXA ClassDescription(int nameId, char* name, UINT style, WNDPROC procedure, int windowBytes, LPCSTR cursor,
                             HBRUSH background) {
  LoadResourceString(nameId, name, 256);
  WNDCLASSEXA description{};
  description.cbSize = sizeof description;
  description.style = style;
  description.lpfnWndProc = procedure;
  description.cbWndExtra = windowBytes;
  description.hInstance = runnerInstance;
  description.hCursor = LoadCursorA(nullptr, cursor);
  description.hbrBackground = background;
  description.lpszClassName = name;
  return description;
}

void RegisterConsoleClasses() {
  RegisterButtonBarClass();
  InitWindowUtilities();
  frameBrush = CreateSolidBrush(RGB(0, 0, 0));
  if (!frameBrush) ReportFatalError(IDS_CREATE_BRUSH_FAILED);
  wheelDeltaPerLine = GetWheelDeltaPerLine();
  wheelMessage = GetWheelMessage();
  LoadResourceString(IDS_VOREL_CONSOLE_WINDOW, frameClassName, sizeof frameClassName);
  InitializeCriticalSection(&lineRequestLock);
  InitializeCriticalSection(&inputLock);
  lineFinishedEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);

  // Two 32-bit words and a pointer.
  const int windowBytes = 8 + static_cast<int>(sizeof(void*));
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  char textClassName[256];
  char raisedClassName[256];
  WNDCLASSEXA frame = ClassDescription(IDS_VOREL_CONSOLE_WINDOW, frameClassName, CS_VREDRAW | CS_HREDRAW | CS_OWNDC,
                                       ConsoleFrameWindowProc, windowBytes, IDC_ARROW, white);
  frame.hIcon = LoadIconA(runnerInstance, MAKEINTRESOURCEA(1));
  frame.hIconSm = LoadIconA(runnerInstance, MAKEINTRESOURCEA(12));
  RegisterClass(frame);
  RegisterClass(ClassDescription(IDS_VOREL_CONSOLE_TEXT_WINDOW, textClassName, CS_VREDRAW | CS_HREDRAW, TextWindowProc,
                                 windowBytes, IDC_IBEAM, white));
  RegisterClass(ClassDescription(IDS_VOREL_CONSOLE_RAISED_FRAME_WINDOW, raisedClassName, CS_VREDRAW | CS_HREDRAW,
                                 RaisedFrameWindowProc, 0, IDC_ARROW, GetSysColorBrush(COLOR_BTNFACE)));
}

HWND CreateConsoleWindow(const char* programName) {
  FrameCreation creation{programName};
  HWND frame =
      CreateWindowExA(0, frameClassName, "Standard Input/Output", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, runnerInstance, &creation);
  if (!frame) ReportFatalError(IDS_CREATE_WINDOW_FAILED, static_cast<int32_t>(GetLastError()));
  char title[1024];
  BuildConsoleTitle(title, programName, StatusRunning);
  SetWindowTextA(frame, title);
  ShowWindow(frame, SW_SHOWNORMAL);
  return frame;
}

DWORD WINAPI ConsoleGuiThread(LPVOID) {
  HACCEL accelerators = LoadAcceleratorsA(runnerInstance, MAKEINTRESOURCEA(500));
  consoleWindow = CreateConsoleWindow(settings.className ? settings.className : "");
  SetEvent(startupEvent);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (TranslateAcceleratorA(consoleWindow, accelerators, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

}  // namespace

ConsoleProperties DefaultConsoleSettings() {
  ConsoleProperties defaults{};
  defaults.dialogFontSize = 8;
  defaults.spacesPerTab = 8;
  defaults.textRows = 25;
  defaults.textCols = 80;
  defaults.fontSize = 10;
  strcpy(defaults.fontName, "Courier New");
  defaults.caretWidth = 2;
  return defaults;
}

void InitConsoleModule(ConsoleProperties properties) {
  SetButtonBarFontSize(properties.dialogFontSize);
  InitLineDatabaseModule(properties.spacesPerTab, properties.verifyDB);
  consoleSettings = properties;
  settingsReceived = 1;
  fontPending = 1;
}

void CreateConsole() {
  if (!settingsReceived) InitConsoleModule(DefaultConsoleSettings());
  RegisterConsoleClasses();
  startupEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, ConsoleGuiThread, nullptr, 0, nullptr);
  if (!thread) ReportFatalError(IDS_UNABLE_TO_CREATE_THREAD);
  CloseHandle(thread);
  WaitForSingleObject(startupEvent, INFINITE);
  CloseHandle(startupEvent);
}

LRESULT BuildConsoleFrame(HWND frame, const CREATESTRUCTA* create) {
  const char* programName = static_cast<const FrameCreation*>(create->lpCreateParams)->programName;
  SetWindowLongA(frame, kWordTypeTag, kFrameTag);
  SetWindowLongA(frame, kWordCreationDone, 0);
  ConsoleState* state = static_cast<ConsoleState*>(calloc(1, sizeof(ConsoleState)));
  if (!state) return -1;
  state->textRect = RECT{-1000, -1000, -1000, -1000};
  SetWindowLongPtrA(frame, kWordState, reinterpret_cast<LONG_PTR>(state));

  state->buttonBar = CreateButtonBar(frame);
  if (!state->buttonBar) return -1;
  char textClassName[256];
  LoadResourceString(IDS_VOREL_CONSOLE_TEXT_WINDOW, textClassName, sizeof textClassName);
  state->textWindow =
      CreateWindowExA(0, textClassName, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0, frame, nullptr,
                      reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(frame, GWLP_HINSTANCE)), nullptr);
  if (!state->textWindow) return -1;
  state->lines = CreateLineDatabase();
  if (!state->lines) return -1;
  size_t nameLength = strlen(programName);
  state->programName = static_cast<char*>(malloc(nameLength + 1));
  if (!state->programName) return -1;
  memcpy(state->programName, programName, nameLength + 1);
  state->status = StatusRunning;
  state->waitingForLine = 0;
  ResetLineDatabase(state->lines);
  EnsureConsoleFonts(frame);
  SetWindowLongA(frame, kWordCreationDone, 1);

  SIZE size = ComputeFrameSize(frame, consoleSettings.textRows, consoleSettings.textCols);
  RECT place = PlaceFrame(size.cx, size.cy);
  SetWindowPos(frame, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top, 0);
  UpdateScrollBars(state->textWindow);
  PaintText(state->textWindow, 0, kAllLines, kAllLines);
  ShowInputCaret(state->textWindow);
  return 0;
}

void EnsureConsoleFonts(HWND frame) {
  ConsoleState* state = ConsoleStateFromWindow(frame);
  if (fontPending) {
    SetupConsoleFont(state->textWindow);
    fontPending = 0;
  }
  ApplyButtonBarFont(state->buttonBar);
}

int32_t SetupConsoleFont(HWND textWindow) {
  if (consoleFont) DeleteObject(consoleFont);
  consoleFont = MakePointFont(textWindow, nullptr, consoleSettings.fontName, consoleSettings.fontSize, 0, 0);
  if (!consoleFont) ReportFatalError(IDS_CREATE_FONT_FAILED);
  HDC dc = GetDC(textWindow);
  SelectObject(dc, consoleFont);
  TEXTMETRICA metrics;
  memset(&metrics, 0, sizeof metrics);
  GetTextMetricsA(dc, &metrics);
  // The text is laid out on a grid of equal cells: a face that is missing (or proportional)
  // gives way to the fixed-pitch face of the same size.
  if (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) {
    LOGFONTA description;
    GetObjectA(consoleFont, sizeof description, &description);
    description.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    description.lfFaceName[0] = '\0';
    HFONT fixed = CreateFontIndirectA(&description);
    if (fixed) {
      SelectObject(dc, fixed);
      DeleteObject(consoleFont);
      consoleFont = fixed;
      GetTextMetricsA(dc, &metrics);
    }
  }
  // The text grid divides by both: a font that measures nothing still gets one-pixel cells.
  charHeight = metrics.tmHeight > 0 ? metrics.tmHeight : 1;
  charWidth = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 1;
  selectionColour = GetNearestColor(dc, RGB(0, 0, 132));
  ReleaseDC(textWindow, dc);
  return 1;
}

ConsoleState* ConsoleStateFromWindow(HWND window) {
  LONG tag = GetWindowLongA(window, kWordTypeTag);
  if (tag == kTextWindowTag) {
    window = GetParent(window);
    tag = GetWindowLongA(window, kWordTypeTag);
  }
  if (tag != kFrameTag) ReportFatalError(IDS_WRONG_WINDOW_TYPE_FOR_CALL, static_cast<int32_t>(tag));
  auto* state = reinterpret_cast<ConsoleState*>(GetWindowLongPtrA(window, kWordState));
  if (!state) ReportFatalError(IDS_GET_WINDOW_LONG_FAILED, static_cast<int32_t>(GetLastError()));
  return state;
}

HWND ConsoleFrameFromWindow(HWND window) {
  HWND frame = FindOwnerWindow(window);
  LONG tag = GetWindowLongA(frame, kWordTypeTag);
  if (tag != kFrameTag) ReportFatalError(IDS_WRONG_WINDOW_TYPE_FOR_CALL, static_cast<int32_t>(tag));
  return frame;
}

LRESULT CALLBACK RaisedFrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  SetMapMode(dc, MM_TEXT);
  RECT client;
  GetClientRect(window, &client);
  DrawEdge(dc, &client, EDGE_RAISED, BF_RECT);
  EndPaint(window, &paint);
  return 0;
}
