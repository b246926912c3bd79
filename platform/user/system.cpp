// System metrics, parameters, colours, the beep and the version.
#include <cstring>

#include "../gdi/window_drawing.h"
#include "monitors.h"
#include "windows_internal.h"

using namespace tolvane::user;

namespace {

int ScreenSize(bool width) {
  tolvane::x11::Connection* connection = ThreadConnection();
  if (!connection) return 0;
  return width ? connection->ScreenWidth() : connection->ScreenHeight();
}

}  // namespace

namespace tolvane::user {

RECT WorkAreaNear(const RECT* reference) {
  x11::Connection* connection = ThreadConnection();
  if (!connection) return RECT{};
  std::optional<RECT> active;
  if (!reference && (active = connection->ActiveWindowArea())) reference = &*active;
  return WorkAreaOnMonitor(connection->Monitors(), connection->WorkArea(), reference);
}

int Scaled(int pixels) {
  x11::Connection* connection = ThreadConnection();
  return connection ? connection->Scaled(pixels) : pixels;
}

void EndSessionForLostDisplay() {
  for (auto& window : AllWindows(true)) CallProcedure(window, WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_LOGOFF));
}

}  // namespace tolvane::user

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXTRACK:
      return ScreenSize(true);
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXTRACK:
      return ScreenSize(false);
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return Scaled(kScrollBarWidth);
    // The window manager draws frames and captions: a window has none of its own.
    case SM_CYCAPTION:
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME:
    case SM_CYMENU:
      return 0;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return Scaled(32);
    case SM_CXSMICON:
    case SM_CYSMICON:
      return Scaled(16);
    case SM_CXMIN:
    case SM_CXMINTRACK:
      return Scaled(136);
    case SM_CYMIN:
    case SM_CYMINTRACK:
      return Scaled(39);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return Scaled(4);
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
      return 1;
    case SM_CMOUSEBUTTONS:
      return 3;
    case SM_SWAPBUTTON:
      return 0;
    default:
      return 0;
  }
}

BOOL SystemParametersInfoA(UINT action, UINT, PVOID pvParam, UINT) {
  switch (action) {
    case SPI_GETWORKAREA: {
      // The monitor the user works on: the one of the desktop's active window (the IDE's,
      // when the runner starts), else the primary one.
      if (!ThreadConnection() || !pvParam) return FALSE;
      *static_cast<RECT*>(pvParam) = WorkAreaNear(nullptr);
      return TRUE;
    }
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETWHEELSCROLLCHARS:
      if (!pvParam) return FALSE;
      *static_cast<UINT*>(pvParam) = 3;
      return TRUE;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

BOOL SetSysColors(int count, const INT* indexes, const COLORREF* colours) {
  if (count < 0 || (count > 0 && (!indexes || !colours))) return FALSE;
  for (int i = 0; i < count; ++i) tolvane::gdi::SetSystemColour(indexes[i], colours[i]);
  for (auto& window : AllWindows(true)) SendNotifyMessageA(window->handle, WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}

BOOL MessageBeep(UINT) {
  tolvane::x11::Connection* connection = ThreadConnection();
  if (!connection) return FALSE;
  connection->Beep();
  return TRUE;
}

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  info->dwMajorVersion = 6;
  info->dwMinorVersion = 2;
  info->dwBuildNumber = 9200;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}
