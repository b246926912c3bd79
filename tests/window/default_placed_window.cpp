// A program that opens one window and leaves its place to the system (CW_USEDEFAULT), as a run's
// program may: the placement tests start it twice, as two runs. The window's title is the first
// argument; it stays until standard input ends.
#include <unistd.h>

#include <thread>

#include "win32.h"

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Procedure;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = "DefaultPlaced";
  if (!RegisterClassExA(&windowClass)) return 1;
  HWND window = CreateWindowExA(0, "DefaultPlaced", argv[1], WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  std::thread([window] {
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
  }).detach();
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
