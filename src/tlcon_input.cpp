// Typed input on the console: the text window's characters into the type-ahead, the line editor
// run on the GUI thread with its echoes sent to the frame, and the line request of the I/O
// bridge thread, which waits for a finished line.
#include "tlcon.h"

namespace {

HANDLE outputWhileWaiting;
void (*deliverWhileWaiting)();

HWND FrameOf(ConsoleState* state) { return ConsoleFrameFromWindow(state->textWindow); }

void SendEcho(ConsoleState* state, const char* text, int32_t kind) {
  SendMessageA(FrameOf(state), WM_CON_APPEND, reinterpret_cast<WPARAM>(text), kind);
}

void SendErase(ConsoleState* state, int32_t position) {
  SendMessageA(FrameOf(state), WM_CON_ERASE, static_cast<WPARAM>(position), 0);
}

void Refuse() { MessageBeep(MB_ICONEXCLAMATION); }

void WakeLineRequest() { SetEvent(lineFinishedEvent); }

constexpr LineEditorOutput kConsoleOutput{SendEcho, SendErase, Refuse, WakeLineRequest};

// Waits for the line editor to finish a line, delivering program output meanwhile.
void WaitForFinishedLine() {
  HANDLE handles[2] = {lineFinishedEvent, outputWhileWaiting};
  const DWORD count = outputWhileWaiting ? 2 : 1;
  while (WaitForMultipleObjects(count, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) deliverWhileWaiting();
}

}  // namespace

void QueueTypedChar(HWND window, int32_t character) {
  if (!PutTypeAheadChar(ConsoleStateFromWindow(window), character)) {
    Refuse();
    return;
  }
  TakeTypeAheadIfWanted(window);
}

void TakeTypeAheadIfWanted(HWND window) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  if (state->waitingForLine && state->status != StatusPaused) RunLineEditor(window);
}

void RunLineEditor(HWND window) {
  ConsoleState* state = ConsoleStateFromWindow(window);
  EnterCriticalSection(&inputLock);
  EditTypedLine(state, kConsoleOutput);
  LeaveCriticalSection(&inputLock);
  PaintPendingTextNow(window);
}

void TakeInput(HWND frame) {
  ConsoleState* state = ConsoleStateFromWindow(frame);
  RunLineEditor(state->textWindow);
  // Marked here, on the thread that handles the keys, a line is wanted before the next key
  // arrives: a key handled before the request itself could mark it would wait unseen.
  if (!LineIsFinished(state)) state->waitingForLine = 1;
}

void RequestInputLine(HWND console, char* buffer) {
  EnterCriticalSection(&lineRequestLock);
  SendMessageA(console, WM_CON_TAKE_INPUT, 0, 0);
  ConsoleState* state = ConsoleStateFromWindow(console);
  while (!LineIsFinished(state)) {
    SendNotifyMessageA(console, WM_CON_SHOW_CARET, 0, 0);
    WaitForFinishedLine();
    ResetEvent(lineFinishedEvent);
    SendNotifyMessageA(console, WM_CON_HIDE_CARET, 0, 0);
  }
  TakeFinishedLine(state, buffer);
  LeaveCriticalSection(&lineRequestLock);
}

void DeliverOutputWhileWaiting(HANDLE outputReady, void (*deliver)()) {
  outputWhileWaiting = outputReady;
  deliverWhileWaiting = deliver;
}
