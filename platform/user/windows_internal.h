// Internals shared by the files of the window part: creation and placement, activation and
// focus, input, and the hooks, as the X event translation and the controls call them.
#pragma once

#include <functional>
#include <optional>

#include "../x11/events.h"
#include "thread_state.h"
#include "window_object.h"

namespace tolvane::user {

// ---- Metrics (system.cpp): a length the layer chooses, given for 96 dots per inch, on the
// calling thread's display.
int Scaled(int pixels);
// The work area on the monitor that shows most of `reference`; with none, on the monitor of the
// desktop's active window, else the primary one.
RECT WorkAreaNear(const RECT* reference);

// ---- Classes (classes.cpp): a registered class or one of the built-in ones, by name or atom.
std::shared_ptr<WindowClass> FindClass(LPCSTR name);

// ---- Windows (windows.cpp, placement.cpp).
// Removes a window without messages: its thread has ended.
void ForgetWindow(WindowObject& window);
// Runs a task on the thread that owns the window, waiting for it as SendMessageA does.
LRESULT RunOnOwnerThread(HWND window, const std::function<LRESULT()>& task);
bool IsVisibleOnScreen(HWND window);
// Maps or unmaps the X window as WS_VISIBLE, the minimised state and the size ask.
void SyncMapState(WindowObject& window);
// Records a new outer rectangle from the X server and sends what follows from it.
void ApplyServerGeometry(WindowObject& window, const RECT& rect);
// Tells a window that its client area changed size while its outer rectangle stayed.
void NotifyClientResized(WindowObject& window);
// Minimises or restores a top-level window; `askServer` when the change starts here rather than
// with the window manager.
void SetIconic(WindowObject& window, bool iconic, bool askServer);
// Records whether the window is maximised; true when that changed.
bool RecordMaximized(WindowObject& window, bool maximized);
// Maximises or restores a top-level window: through the window manager when there is one (the
// state follows when it reports it), else over the work area and back.
void AskMaximized(const std::shared_ptr<WindowObject>& window, bool maximized);
// Asks for the minimum tracking size and tells the window manager.
void RefreshSizeHints(WindowObject& window);
// The X display is gone: every top-level window of the process hears that the session ends.
void EndSessionForLostDisplay();
void ApplyTitle(const WindowObject& window);

// ---- Activation and focus (focus.cpp).
void ActivateTopLevel(HWND window, bool byMouse, bool requestServerFocus);
// The X focus left the thread's windows.
void DeactivateThread(ThreadState& thread);
void RequestServerFocus(WindowObject& window);
void NoteFocusIn(ThreadState& thread, HWND window, unsigned long serial);
void NoteFocusOut(ThreadState& thread, HWND window, unsigned long serial);
// Clears focus and activation that a vanishing window holds, without messages.
void ForgetFocusOf(ThreadState& thread, HWND window);
// Takes the focus away (with WM_KILLFOCUS) when it is in the window or one of its children.
void LoseFocusWithin(HWND window);

// ---- Input (input.cpp).
void QueueKeyEvent(ThreadState& thread, const x11::Event& event);
void HandleButtonEvent(ThreadState& thread, const x11::Event& event);
void HandleMotionEvent(ThreadState& thread, const x11::Event& event);

// ---- Scroll bars (scroll_bar.cpp).
void PaintScrollBars(WindowObject& window);
// True when a press fell on a scroll bar, which then tracks the mouse until the release.
bool PressScrollBar(WindowObject& window, int x, int y);
bool ScrollBarTracking();
void TrackScrollBar(int rootX, int rootY);
void ReleaseScrollBar(int rootX, int rootY);

// ---- Caret (caret.cpp).
void HideCaretForPaint(HWND window);
void ShowCaretAfterPaint(HWND window);
void ForgetCaretOf(HWND window);

// ---- Hooks (hooks.cpp): the sum of the CBT hooks of the calling thread, 0 when none.
LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam);

// ---- Window procedures of the built-in classes (controls).
LRESULT CALLBACK ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TextFieldProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The class names of the layer's own dialogs, text field and list.
inline constexpr const char* kDialogClass = "#32770";
inline constexpr const char* kTextFieldClass = "TolvaneTextField";
inline constexpr const char* kListClass = "TolvaneList";
// The state a control class keeps beside a window of the calling thread, or none.
template <typename Data>
Data* ControlDataOf(HWND window) {
  auto object = FindOwnWindow(window);
  return object ? dynamic_cast<Data*>(object->control.get()) : nullptr;
}
// The same for a control's window procedure, which makes the state on WM_NCCREATE.
template <typename Data>
Data* ControlDataFor(HWND window, UINT message) {
  if (message == WM_NCCREATE)
    if (auto object = FindOwnWindow(window)) object->control = std::make_unique<Data>();
  return ControlDataOf<Data>(window);
}
// Answers WM_PAINT: `paint` draws on the device context that BeginPaint gives.
template <typename Paint>
LRESULT PaintControl(HWND window, Paint paint) {
  PAINTSTRUCT paintStruct;
  if (HDC dc = BeginPaint(window, &paintStruct)) paint(dc);
  EndPaint(window, &paintStruct);
  return 0;
}
// The height of a line of text in a font, on a window's device context.
int FontLineHeight(HWND window, HFONT font);
// The dotted frame of the control that has the focus, along the inside of `rect`.
void DrawFocusMarks(HDC dc, const RECT& rect);

// ---- Cursors and icons (resources.cpp): the pointer shape of a cursor handle, and the pixels of
// an icon; none for a handle that names neither.
x11::PointerShape PointerShapeOf(HCURSOR cursor);
std::optional<x11::IconImage> IconImageOf(HICON icon);

}  // namespace tolvane::user
