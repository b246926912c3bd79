#include "records.h"

namespace vorel {

uint32_t RecordReader::WordAt(size_t offset) const {
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(buffer_[offset + i])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// A record's event is set before its first byte, so bytes that arrived before their
// announcement wait for it. Once the pipe has ended, every announcement set has been taken: a
// record still without one had its event set while the previous announcement was still there,
// by a runner that found its announcements not taken in time and went on without waiting.
std::optional<RecordKind> RecordReader::NextKind() const {
  if (!announced_.empty()) return announced_.front();
  if (finished_) return last_;
  return std::nullopt;
}

std::optional<Record> RecordReader::Next() {
  auto kind = NextKind();
  if (!kind) return std::nullopt;
  const size_t header = ide::HeaderSize(*kind);
  if (buffer_.size() < header) return std::nullopt;
  const uint32_t length = WordAt(header - 4);
  if (buffer_.size() - header < length) return std::nullopt;
  Record record{*kind, *kind == RecordKind::PrintJob ? WordAt(0) : 0, buffer_.substr(header, length)};
  buffer_.erase(0, header + length);
  if (announced_.empty())
    ++unannounced_;
  else
    announced_.pop_front();
  last_ = *kind;
  return record;
}

}  // namespace vorel
