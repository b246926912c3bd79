// The X CLIPBOARD selection, served and read by a thread of its own with a connection of its
// own, so that other programs get the text even while the window threads are busy. Texts are
// UTF-8; the selection is offered and read as UTF8_STRING and STRING, with the incremental
// transfer (INCR) for large texts both ways.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "connection.h"

namespace tolvane::x11 {

class ClipboardService {
 public:
  // The process's service, started on first use; none without a display.
  static ClipboardService* Instance();

  // Takes the selection and offers the text until another client takes it; false when the
  // server did not give the selection.
  bool Offer(const std::string& utf8);
  // Gives the selection up, as an emptied clipboard.
  void Release();
  // The selection's text, asked of its owner; none when there is no owner or no text, or the
  // owner does not answer in time.
  std::optional<std::string> Read();
  bool Owns();

 private:
  struct Request;
  struct Transfer;
  struct Reading;

 public:
  // Use Instance(); public only so that the single service can be made.
  explicit ClipboardService(std::unique_ptr<Connection> connection);

 private:
  std::shared_ptr<Request> Submit(std::shared_ptr<Request> request);

  // ---- The service thread.
  void Run();
  void Start(const std::shared_ptr<Request>& request);
  void Finish(const std::shared_ptr<Request>& request);
  void Handle(XEvent& event);
  void Answer(const XSelectionRequestEvent& request);
  void SendChunk(Transfer& transfer);
  void OnPropertyChange(const XPropertyEvent& event);
  void OnSelectionNotify(const XSelectionEvent& event);
  void Convert(Atom target);
  void CompleteReading(std::optional<std::string> text);
  void ExpireStale();
  Time ServerTime();
  bool OwnsNow();
  int NextTimeout() const;

  std::unique_ptr<Connection> connection_;
  Window window_ = 0;
  int wakeFd_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::deque<std::shared_ptr<Request>> pending_;

  std::string offered_;
  Time ownedSince_ = 0;
  std::vector<Transfer> transfers_;
  std::unique_ptr<Reading> reading_;
};

}  // namespace tolvane::x11
