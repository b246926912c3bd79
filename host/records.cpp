#include "records.h"

namespace vorel {
namespace {

using ide::kDiagnosticPrefix;
constexpr size_t kPrefixLength = kDiagnosticPrefix.size();
// Every record has at least this header; a diagnostic's text follows it.
constexpr size_t kShortestHeader = ide::HeaderSize(RecordKind::Diagnostic);

int Index(RecordKind kind) { return static_cast<int>(kind); }

}  // namespace

void RecordReader::Announce(RecordKind kind) { ++announced_[Index(kind)]; }

void RecordReader::Feed(const char* bytes, size_t count) { buffer_.append(bytes, count); }

uint32_t RecordReader::WordAt(size_t offset) const {
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(buffer_[offset + i])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

bool RecordReader::LooksLikeDiagnostic() const {
  return buffer_.size() >= kShortestHeader + kPrefixLength && WordAt(0) >= kPrefixLength &&
         buffer_.compare(kShortestHeader, kPrefixLength, kDiagnosticPrefix) == 0;
}

// The runner writes one record at a time, each after its event. A diagnostic shows itself by its
// prefix. Of a print job and an exception text announced together the exception comes first,
// as the runner sends them at the end of a run. A record with no announcement left is one whose
// event was set again before it was seen: it is of the kind seen last.
RecordKind RecordReader::Classify() const {
  if (LooksLikeDiagnostic()) return RecordKind::Diagnostic;
  if (announced_[Index(RecordKind::Exception)] > 0) return RecordKind::Exception;
  if (announced_[Index(RecordKind::PrintJob)] > 0) return RecordKind::PrintJob;
  if (announced_[Index(RecordKind::Diagnostic)] > 0) return RecordKind::Diagnostic;
  return last_;
}

std::optional<Record> RecordReader::Next() {
  // Until a diagnostic's prefix could have arrived, its kind cannot be told from the others.
  if (buffer_.size() < kShortestHeader || (!finished_ && buffer_.size() < kShortestHeader + kPrefixLength))
    return std::nullopt;
  RecordKind kind = Classify();
  size_t header = ide::HeaderSize(kind);
  if (buffer_.size() < header) return std::nullopt;
  uint32_t length = WordAt(header - 4);
  if (buffer_.size() < header + length) return std::nullopt;
  Record record{kind, kind == RecordKind::PrintJob ? WordAt(0) : 0, buffer_.substr(header, length)};
  buffer_.erase(0, header + length);
  if (announced_[Index(kind)] > 0) --announced_[Index(kind)];
  last_ = kind;
  return record;
}

}  // namespace vorel
