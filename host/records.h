// Reading the runner's records from the IDE pipe. Each record is announced by its event; events
// only say "at least one", so the reader counts the announcements it saw and tells the kinds
// apart by their layout where the count cannot.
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
  // An announcement event of this kind was seen (it may stand for several records).
  void Announce(RecordKind kind);
  // Bytes read from the pipe, in order.
  void Feed(const char* bytes, size_t count);
  // No more bytes will come.
  void Finish() { finished_ = true; }
  // The next complete record, if one has arrived.
  std::optional<Record> Next();
  // Bytes of a record that never completed (the pipe ended in the middle of one).
  size_t Leftover() const { return buffer_.size(); }

 private:
  RecordKind Classify() const;
  bool LooksLikeDiagnostic() const;
  uint32_t WordAt(size_t offset) const;

  std::string buffer_;
  bool finished_ = false;
  int announced_[3] = {0, 0, 0};
  RecordKind last_ = RecordKind::Diagnostic;
};

}  // namespace vorel
