// The window utilities: version tests, wheel settings, fonts, centring, strings, message boxes
// and the save dialog.
#include "edgui.h"

#include <cstdarg>
#include <cstring>

namespace {

int32_t initialised;
UINT wheelMessage;
int32_t openFileNameSize;
int32_t saveFilterIndex = 1;
HHOOK messageBoxHook;

void ReadVersion(OSVERSIONINFOA* version) {
  memset(version, 0, sizeof *version);
  version->dwOSVersionInfoSize = sizeof *version;
  GetVersionExA(version);
}

// Windows 95 and Windows NT before 4.0 announce the wheel through a registered message.
bool IsOldWheelSystem(const OSVERSIONINFOA& version) {
  if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
    return version.dwMajorVersion == 4 && version.dwMinorVersion == 0;
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion < 4;
}

UINT_PTR CALLBACK SaveDialogHook(HWND window, UINT message, WPARAM, LPARAM) {
  // An Explorer-style dialog gives the hook a child of the real dialog.
  if (message == WM_INITDIALOG) CentreWindow(GetParent(window));
  return 0;
}

LRESULT CALLBACK MessageBoxHook(int code, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CallNextHookEx(messageBoxHook, code, wParam, lParam);
  if (code == HCBT_ACTIVATE) {
    UnhookWindowsHookEx(messageBoxHook);
    messageBoxHook = nullptr;
    CentreWindow(reinterpret_cast<HWND>(wParam));
  }
  return result;
}

bool IsTooltip(HWND window) {
  char className[64];
  return GetClassNameA(window, className, sizeof className) > 0 && strcmp(className, "tooltips_class32") == 0;
}

}  // namespace

int32_t InitWindowUtilities() {
  if (initialised) return 1;
  OSVERSIONINFOA version;
  ReadVersion(&version);
  wheelMessage = 0;
  if (IsOldWheelSystem(version)) wheelMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
  openFileNameSize = version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5
                         ? static_cast<int32_t>(sizeof(OPENFILENAMEA))
                         : static_cast<int32_t>(OPENFILENAME_SIZE_VERSION_400A);
  initialised = 1;
  return 1;
}

UINT GetWheelMessage() { return wheelMessage; }

int32_t GetWheelDeltaPerLine() {
  OSVERSIONINFOA version;
  ReadVersion(&version);
  UINT lines = 0;
  if (IsOldWheelSystem(version)) {
    HWND wheelWindow = FindWindowA("MouseZ", "Magellan MSWHEEL");
    UINT linesMessage = wheelWindow ? RegisterWindowMessageA("MSH_SCROLL_LINES_MSG") : 0;
    if (linesMessage) lines = static_cast<UINT>(SendMessageA(wheelWindow, linesMessage, 0, 0));
  } else if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) {
    lines = 0;
  }
  return WheelDeltaForLines(lines);
}

void CentreWindow(HWND window) {
  RECT work = QueryWorkArea();
  RECT reference = work;
  HWND parent = GetParent(window);
  if (parent) GetWindowRect(parent, &reference);
  RECT own;
  if (!GetWindowRect(window, &own)) return;
  POINT at = CentredPosition(work, reference, own);
  SetWindowPos(window, HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

HFONT MakeRotatedPointFont(HWND window, HDC dc, const char* faceName, int32_t pointSize, int32_t bold, int32_t italic,
                           int32_t angle) {
  LOGFONTA description;
  memset(&description, 0, sizeof description);
  HDC used = dc ? dc : GetDC(window);
  description.lfHeight = pointSize > 0 ? -MulDiv(pointSize, GetDeviceCaps(used, LOGPIXELSY), 72) : pointSize;
  if (!dc) ReleaseDC(window, used);
  description.lfWeight = bold ? FW_BOLD : 0;
  description.lfItalic = italic ? 1 : 0;
  description.lfEscapement = angle;
  description.lfOrientation = angle;
  strncpy(description.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&description);
}

HFONT MakePointFont(HWND window, HDC dc, const char* faceName, int32_t pointSize, int32_t bold, int32_t italic) {
  return MakeRotatedPointFont(window, dc, faceName, pointSize, bold, italic, 0);
}

int32_t ScalePixels(HWND window, int32_t pixels) {
  HDC dc = GetDC(window);
  const int resolution = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  if (dc) ReleaseDC(window, dc);
  return resolution > 0 ? MulDiv(pixels, resolution, 96) : pixels;
}

int32_t AskSaveFileName(HWND owner, char* path) {
  OPENFILENAMEA dialog;
  memset(&dialog, 0, sizeof dialog);
  dialog.lStructSize = static_cast<DWORD>(openFileNameSize);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = "All files (*.*)\0*.*\0";
  dialog.nFilterIndex = static_cast<DWORD>(saveFilterIndex);
  dialog.lpstrFile = path;
  dialog.nMaxFile = 1024;
  dialog.lpstrTitle = "Save File";
  dialog.Flags =
      OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING;
  dialog.lCustData = 1;
  dialog.lpfnHook = SaveDialogHook;
  if (GetSaveFileNameA(&dialog)) {
    saveFilterIndex = static_cast<int32_t>(dialog.nFilterIndex);
    return 1;
  }
  DWORD error = CommDlgExtendedError();
  if (error != 0)
    ShowCentredMessage(owner, MB_ICONEXCLAMATION, IDS_WINDOWS_FILE_DIALOG_ERROR,
                       IDS_AN_ERROR_OCCURRED_IN_THE_WINDOWS_FILE_DIALOG, static_cast<int32_t>(error));
  saveFilterIndex = static_cast<int32_t>(dialog.nFilterIndex);
  return 0;
}

HWND FindOwnerWindow(HWND window) {
  while (window) {
    const bool child = (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0;
    if (!child && !IsTooltip(window)) return window;
    HWND parent = GetParent(window);
    if (!parent) return window;
    window = parent;
  }
  return nullptr;
}

RECT QueryWorkArea() {
  RECT area{0, 0, 0, 0};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

int32_t LoadResourceString(int id, char* buffer, int32_t size) {
  int length = LoadStringA(runnerInstance, static_cast<UINT>(id), buffer, size);
  if (length == 0) ReportFatalError(IDS_LOAD_STRING_FAILED);
  return length;
}

int ShowCentredMessage(HWND owner, UINT style, int titleId, int textId, ...) {
  char title[1024];
  char text[4096];
  LoadResourceString(titleId, title, sizeof title);
  LoadResourceString(textId, text, sizeof text);
  ReplaceEnvironmentPlaceholder(title, sizeof title, environmentName);
  ReplaceEnvironmentPlaceholder(text, sizeof text, environmentName);

  va_list inserts;
  va_start(inserts, textId);
  char* formatted = nullptr;
  DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, text, 0,
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&formatted), 0, &inserts);
  va_end(inserts);
  if (length == 0) {
    ReportFatalError(IDS_FORMAT_MESSAGE_FAILED, text);
    return 0;
  }
  HWND frame = FindOwnerWindow(owner);
  UINT boxStyle = style == 0 ? MB_TASKMODAL | MB_ICONINFORMATION : style | MB_TASKMODAL;
  messageBoxHook = SetWindowsHookExA(WH_CBT, MessageBoxHook, nullptr, GetCurrentThreadId());
  int answer = MessageBoxA(frame, formatted, title, boxStyle);
  // A box that was never activated (no display) leaves the hook behind: it goes with the box.
  if (messageBoxHook) {
    UnhookWindowsHookEx(messageBoxHook);
    messageBoxHook = nullptr;
  }
  LocalFree(formatted);
  return answer;
}
