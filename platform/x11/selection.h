// The X selections CLIPBOARD and PRIMARY, served and read by a thread of its own with a
// connection of its own, so that other programs get the text even while the window threads are
// busy. Texts are UTF-8; a selection is offered and read as UTF8_STRING and STRING, with the
// incremental transfer (INCR) for large texts both ways.
#pragma once

#include <optional>
#include <string>

namespace tolvane::x11 {

enum class Selection { kClipboard, kPrimary };

class ClipboardService {
 public:
  // The process's service, started on first use; none without a display.
  static ClipboardService* Instance();

  // Takes the selection and offers the text until another client takes it; false when the
  // server did not give the selection.
  virtual bool Offer(Selection selection, const std::string& utf8) = 0;
  // Gives the selection up, as an emptied clipboard.
  virtual void Release(Selection selection) = 0;
  // The selection's text, asked of its owner; none when there is no owner or no text, or the
  // owner does not answer in time.
  virtual std::optional<std::string> Read(Selection selection) = 0;
  virtual bool Owns(Selection selection) = 0;
  // Hands the CLIPBOARD text offered here to the desktop's clipboard manager (SAVE_TARGETS on
  // CLIPBOARD_MANAGER), so that it outlives the process; waits a bounded time for the manager's
  // answer. False when nothing is offered here, no manager runs, or it did not take the text.
  virtual bool HandOverToManager() = 0;

 protected:
  ~ClipboardService() = default;
};

}  // namespace tolvane::x11
