// The console frame: its messages, the commands of the buttons and shortcuts, the close
// question, the status in the title, and the frame's size, place and layout.
#include "edgui.h"
#include "tlcon.h"
#include "tltop.h"

namespace {

LRESULT AnswerMinimumSize(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  if (GetWindowLongA(frame, kWordCreationDone) != 1) return DefWindowProcA(frame, message, wParam, lParam);
  SIZE minimum = ComputeFrameSize(frame, 10, 30);
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  info->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
  return 0;
}

LRESULT Close(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  if (wParam != 0 || ConfirmClose(frame)) return DefWindowProcA(frame, message, wParam, lParam);
  return 0;
}

LRESULT Command(HWND frame, WPARAM wParam) {
  const int32_t command = LOWORD(wParam);
  if (!ExecuteConsoleCommand(frame, command)) ReportFatalError(IDS_THIS_COMMAND_IS_NOT_PROCESSED_ANYWHERE, command);
  return 0;
}

}  // namespace

LRESULT CALLBACK ConsoleFrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return BuildConsoleFrame(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
      ShowWindow(window, SW_HIDE);
      TerminateRunner();
    case WM_ENDSESSION:
      // The user's session (on this system: the X display) ends, and the run with it.
      if (wParam) TerminateRunner();
      return 0;
    case WM_SIZE:
      LayoutConsoleChildren(window);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) SetFocus(ConsoleStateFromWindow(window)->textWindow);
      return 0;
    case WM_SETFOCUS:
      SetFocus(ConsoleStateFromWindow(window)->textWindow);
      return 0;
    case WM_CLOSE:
      return Close(window, message, wParam, lParam);
    case WM_WININICHANGE:
      wheelDeltaPerLine = GetWheelDeltaPerLine();
      return 0;
    case WM_SYSCOLORCHANGE:
      // Only top-level windows hear of new system colours; the bar paints with them.
      SendMessageA(ConsoleStateFromWindow(window)->buttonBar, message, wParam, lParam);
      return 0;
    case WM_GETMINMAXINFO:
      return AnswerMinimumSize(window, message, wParam, lParam);
    case WM_COMMAND:
      return Command(window, wParam);
    case WM_CON_APPEND:
      AppendText(window, reinterpret_cast<char*>(wParam), static_cast<int32_t>(lParam));
      return 0;
    case WM_CON_ERASE:
      EraseTextFrom(window, static_cast<int32_t>(wParam));
      return 0;
    case WM_CON_STATUS:
      UpdateConsoleStatus(window, static_cast<int32_t>(wParam));
      return 0;
    case WM_CON_SHOW_CARET:
      ShowInputCaret(ConsoleStateFromWindow(window)->textWindow);
      return 0;
    case WM_CON_HIDE_CARET:
      HideInputCaret(ConsoleStateFromWindow(window)->textWindow);
      return 0;
    case WM_CON_TAKE_INPUT:
      TakeInput(window);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

int32_t ExecuteConsoleCommand(HWND frame, int32_t command) {
  switch (command) {
    case CommandPauseResume:
      // The IDE answers with its pause or resume request; the title follows its status notice.
      if (ConsoleStateFromWindow(frame)->status == StatusPaused)
        NotifyProgramResumed();
      else
        NotifyProgramPaused();
      return 1;
    case CommandCloseAsking:
      SendMessageA(frame, WM_CLOSE, 0, 0);
      return 1;
    case CommandPrint:
      PrintConsoleText(frame);
      return 1;
    case CommandSave:
      SaveConsoleText(frame);
      return 1;
    case CommandCopy:
      CopySelection(frame);
      return 1;
    case CommandPaste:
      PasteClipboard(frame);
      return 1;
    case CommandSelectAll:
      SelectAllText(frame);
      return 1;
    case CommandQuit:
      NotifyTerminate();
      TerminateRunner();
    case CommandClose:
      TerminateRunner();
    default:
      return 0;
  }
}

int32_t ConfirmClose(HWND frame) {
  ConsoleState* state = ConsoleStateFromWindow(frame);
  if (state->status == StatusPaused || state->status == StatusFinished) return 1;
  int answer =
      ShowCentredMessage(frame, MB_YESNO | MB_ICONEXCLAMATION, IDS_HALT_PROGRAM,
                         IDS_CLOSING_THE_STANDARD_INPUT_OUTPUT_WINDOW_WILL_HALT_THE_PROGRAM, state->programName);
  return answer == IDNO ? 0 : 1;
}

void UpdateConsoleStatus(HWND frame, int32_t status) {
  ConsoleState* state = ConsoleStateFromWindow(frame);
  state->status = status;
  switch (status) {
    case StatusRunning:
      ShowPauseLabels(state->buttonBar);
      break;
    case StatusPaused:
      ShowResumeLabels(state->buttonBar);
      SendNotifyMessageA(frame, WM_CON_HIDE_CARET, 0, 0);
      break;
    case StatusWaitingForInput:
      ShowPauseLabels(state->buttonBar);
      SendNotifyMessageA(frame, WM_CON_SHOW_CARET, 0, 0);
      RunLineEditor(state->textWindow);
      break;
    case StatusFinished:
      DisablePauseButtons(state->buttonBar);
      break;
    default:
      break;
  }
  char title[1024];
  BuildConsoleTitle(title, state->programName, status);
  SetWindowTextA(frame, title);
}

SIZE ComputeFrameSize(HWND frame, int32_t rows, int32_t columns) {
  const int32_t margin = ScalePixels(frame, kTextMarginAt96Dpi);
  const int32_t width = columns * charWidth + GetSystemMetrics(SM_CXVSCROLL) + margin;
  const int32_t height = rows * charHeight + GetSystemMetrics(SM_CYHSCROLL) + margin + GetButtonBarHeight();
  RECT outer{0, 0, width, height};
  AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
  return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

RECT PlaceFrame(int32_t width, int32_t height) { return PlaceFrameInWorkArea(QueryWorkArea(), width, height); }

void LayoutConsoleChildren(HWND frame) {
  ConsoleState* state = ConsoleStateFromWindow(frame);
  RECT client;
  if (!GetClientRect(frame, &client)) return;
  if (EqualRect(&client, &state->frameClientRect)) return;
  if (IsIconic(frame)) return;
  const int32_t barHeight = GetButtonBarHeight();
  // A window manager may make the frame smaller than its minimum: sizes stop at 0. A layout that
  // cannot be done leaves the children where they were until the next resize; it does not end
  // the run.
  const int32_t width = client.right > 0 ? client.right : 0;
  const int32_t textHeight = client.bottom - barHeight > 0 ? client.bottom - barHeight : 0;
  HDWP positions = BeginDeferWindowPos(5);
  if (positions) positions = DeferWindowPos(positions, state->buttonBar, nullptr, 0, 0, width, barHeight, SWP_NOZORDER);
  if (positions)
    positions = DeferWindowPos(positions, state->textWindow, nullptr, 0, barHeight, width, textHeight, SWP_NOZORDER);
  if (positions && EndDeferWindowPos(positions)) state->frameClientRect = client;
}
