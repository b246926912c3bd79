// The layer's own modal dialogs (the message box and the save dialog): a window of the dialog
// class whose messages go to a host object, a modal loop, and the keyboard of a dialog.
#pragma once

#include <memory>
#include <string>

#include "window_object.h"

namespace tolvane::user {

class DialogHost : public ControlData {
 public:
  // Handles a message of the dialog window; `handled` false leaves it to the default handling.
  virtual LRESULT Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) = 0;
  // Sets the keyboard focus when the dialog has been shown.
  virtual void SetInitialFocus(HWND dialog) = 0;
  virtual void OnEnter(HWND dialog) = 0;
  virtual void OnEscape(HWND dialog) = 0;
  // A typed character that no control of the dialog takes; true when the dialog used it.
  virtual bool OnCharacter(HWND, WPARAM) { return false; }

  // A dialog that loses the activation keeps the control that had the focus, and gives it the
  // focus again when it is activated (else the first focus), as Windows dialogs do.
  void RememberFocus(HWND dialog);
  void RestoreFocus(HWND dialog);

  void End(int result) {
    result_ = result;
    ended_ = true;
  }
  bool ended() const { return ended_; }
  int result() const { return result_; }

 private:
  HWND lastFocus_ = nullptr;
  bool ended_ = false;
  int result_ = 0;
};

// A hidden, owned pop-up window of the dialog class (no host yet), or none.
HWND CreateDialogWindow(HWND owner, const std::string& title, const RECT& rect);
void AttachDialogHost(HWND dialog, std::unique_ptr<DialogHost> host);
DialogHost* DialogHostOf(HWND dialog);

// Shows the dialog and handles messages until its host ends it; then destroys the dialog and
// returns the host's result. The owner's top-level window (task-modal: every top-level window
// of the thread) stays disabled meanwhile. A WM_QUIT ends the dialog with 0 and is posted again.
int RunModalDialog(HWND dialog, HWND owner, bool taskModal);

// The font of dialog texts and its line height.
HFONT DialogFont();
SIZE MeasureText(HDC dc, const std::string& text);
// Centres a window on the work area of its owner's monitor (without an owner, of the monitor the
// user works on).
void CentreOnWorkArea(HWND window);

}  // namespace tolvane::user
