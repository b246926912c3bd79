// Reading the runner's records from the IDE pipe. The records carry no kind; each is announced
// by its event, and the runner sets a record's event only once the previous record's
// announcement was taken, so the announcements, in the order they were taken, are the kinds of
// the records, one each.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "contract/ide_link.h"

namespace vorel {

using ide::RecordKind;

struct Record {
  RecordKind kind;
  uint32_t origin = 0;  // print jobs only
  std::string text;
};

class RecordReader {
 public:
  // The announcement of the next record whose kind is not known yet was taken.
  void Announce(RecordKind kind) { announced_.push_back(kind); }
  // Bytes read from the pipe, in order.
  void Feed(const char* bytes, size_t count) { buffer_.append(bytes, count); }
  // No more bytes will come.
  void Finish() { finished_ = true; }
  // The next complete record, if one has arrived and its announcement has been taken.
  std::optional<Record> Next();
  // Bytes of a record that never completed (the pipe ended in the middle of one).
  size_t Leftover() const { return buffer_.size(); }
  // Records read at the end of the pipe without an announcement of their own, their kind taken
  // from the record before: only a runner that stopped waiting for announcements sends them.
  size_t Unannounced() const { return unannounced_; }
  // Bytes have arrived whose announcement has not been taken yet.
  bool AwaitsAnnouncement() const { return !buffer_.empty() && announced_.empty() && !finished_; }

 private:
  std::optional<RecordKind> NextKind() const;
  uint32_t WordAt(size_t offset) const;

  std::string buffer_;
  bool finished_ = false;
  std::deque<RecordKind> announced_;
  RecordKind last_ = RecordKind::Diagnostic;
  size_t unannounced_ = 0;
};

}  // namespace vorel
