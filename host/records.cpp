#include "records.h"

#include <vector>

namespace vorel {
namespace {

int Index(RecordKind kind) { return static_cast<int>(kind); }

}  // namespace

void RecordReader::Announce(RecordKind kind) { ++announced_[Index(kind)]; }

void RecordReader::Feed(const char* bytes, size_t count) { buffer_.append(bytes, count); }

uint32_t RecordReader::WordAt(size_t offset) const {
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(buffer_[offset + i])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

bool RecordReader::Pending(RecordKind kind) const { return announced_[Index(kind)] > 0; }

// The lengths of the buffer read as records of one length word each, or none when the bytes do
// not end with a whole one. The print job of a run, origin 0, reads as an empty record and then
// one with its text.
std::optional<std::vector<uint32_t>> RecordReader::LengthWords() const {
  std::vector<uint32_t> lengths;
  size_t at = 0;
  while (at + 4 <= buffer_.size()) {
    uint32_t length = WordAt(at);
    if (buffer_.size() - at - 4 < length) return std::nullopt;
    lengths.push_back(length);
    at += 4 + length;
  }
  if (at != buffer_.size()) return std::nullopt;
  return lengths;
}

// Once the runner has ended, its last records are all here: diagnostics, then the exception text,
// then the print job (each at most once a run). Counted from the end, they say which the next is.
std::optional<RecordKind> RecordReader::KindAtTheEnd() const {
  auto lengths = LengthWords();
  if (!lengths || announced_[Index(RecordKind::PrintJob)] > 1) return std::nullopt;
  size_t count = lengths->size();
  size_t exception = Pending(RecordKind::Exception) ? 1 : 0;
  size_t print = Pending(RecordKind::PrintJob) ? 2 : 0;
  if (print && (count < print || (*lengths)[count - 2] != 0)) return std::nullopt;
  if (count > exception + print) return RecordKind::Diagnostic;
  return exception && count == exception + print ? RecordKind::Exception : RecordKind::PrintJob;
}

// Each record's event is set before its first byte, and the host counts the announcements after
// every read, so a record's own announcement is counted by the time it is parsed, unless its
// event was set again before the host took it. Records therefore take the kind announced, the
// runner's order deciding between kinds announced together: diagnostics, the exception text,
// the print job. A record left without an announcement repeats the kind before it. Where
// diagnostics wait together with the end's records, their number is unknown until the runner has
// ended: then the end's records are counted from the last.
std::optional<RecordKind> RecordReader::Classify() {
  bool endAnnounced = Pending(RecordKind::Exception) || Pending(RecordKind::PrintJob);
  if (endAnnounced && (Pending(RecordKind::Diagnostic) || countingFromTheEnd_)) {
    if (!finished_) return std::nullopt;
    countingFromTheEnd_ = true;
    if (auto kind = KindAtTheEnd()) return kind;
  }
  for (RecordKind kind : {RecordKind::Diagnostic, RecordKind::Exception, RecordKind::PrintJob})
    if (Pending(kind)) return kind;
  return last_;
}

std::optional<Record> RecordReader::Next() {
  if (buffer_.size() < 4) return std::nullopt;
  auto kind = Classify();
  if (!kind) return std::nullopt;
  size_t header = ide::HeaderSize(*kind);
  if (buffer_.size() < header) return std::nullopt;
  uint32_t length = WordAt(header - 4);
  if (buffer_.size() - header < length) return std::nullopt;
  Record record{*kind, *kind == RecordKind::PrintJob ? WordAt(0) : 0, buffer_.substr(header, length)};
  buffer_.erase(0, header + length);
  if (Pending(*kind)) --announced_[Index(*kind)];
  last_ = *kind;
  return record;
}

}  // namespace vorel
