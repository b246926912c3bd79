// The X CLIPBOARD selection, served and read by a thread of its own with a connection of its
// own, so that other programs get the text even while the window threads are busy. Texts are
// UTF-8; the selection is offered and read as UTF8_STRING and STRING, with the incremental
// transfer (INCR) for large texts both ways.
#pragma once

#include <optional>
#include <string>

namespace tolvane::x11 {

class ClipboardService {
 public:
  // The process's service, started on first use; none without a display.
  static ClipboardService* Instance();

  // Takes the selection and offers the text until another client takes it; false when the
  // server did not give the selection.
  virtual bool Offer(const std::string& utf8) = 0;
  // Gives the selection up, as an emptied clipboard.
  virtual void Release() = 0;
  // The selection's text, asked of its owner; none when there is no owner or no text, or the
  // owner does not answer in time.
  virtual std::optional<std::string> Read() = 0;
  virtual bool Owns() = 0;

 protected:
  ~ClipboardService() = default;
};

}  // namespace tolvane::x11
