// The host's reader of the runner's records. On any bytes, announcements and chunking it must
// never read outside what it was fed, every record it returns must be the bytes it consumed
// (written back in its layout they give the stream again), and once the pipe has ended it may
// keep back only bytes that cannot be a whole record. On streams written the way the runner
// writes them, each record announced in turn, it must return exactly the records sent.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "records.h"

namespace {

using ide::kDiagnosticPrefix;
using vorel::Record;
using vorel::RecordKind;
using vorel::RecordReader;

[[noreturn]] void Finding(const char* what) {
  fprintf(stderr, "record reader: %s\n", what);
  abort();
}

std::string Word(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
  return bytes;
}

uint32_t WordAt(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

std::string Encoded(const Record& record) {
  std::string header = record.kind == RecordKind::PrintJob ? Word(record.origin) : "";
  return header + Word(static_cast<uint32_t>(record.text.size())) + record.text;
}

RecordKind AnyKind(FuzzedDataProvider& input) { return static_cast<RecordKind>(input.ConsumeIntegralInRange(0, 2)); }

// Feeds `bytes` to the reader in pieces, calling Next between them as the fuzzer chooses, and
// keeps `fed` and `returned` in step with what went in and came out.
class Session {
 public:
  explicit Session(FuzzedDataProvider& input) : input_(input) {}

  void Feed(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      const size_t piece = input_.ConsumeIntegralInRange<size_t>(1, bytes.size() - at);
      // A copy of exactly the piece, so that reading past it is seen.
      const std::vector<char> copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + piece));
      reader_.Feed(copy.data(), copy.size());
      fed_ += bytes.substr(at, piece);
      at += piece;
      if (input_.ConsumeBool()) Drain();
    }
  }

  void Announce(RecordKind kind) { reader_.Announce(kind); }

  void Drain() {
    while (auto record = reader_.Next()) {
      consumed_ += Encoded(*record);
      returned_.push_back(*record);
      CheckRoundTrip();
    }
    CheckRoundTrip();
  }

  void Finish() {
    reader_.Finish();
    Drain();
    CheckNothingWholeKeptBack();
  }

  const std::vector<Record>& Returned() const { return returned_; }

 private:
  void CheckRoundTrip() const {
    if (consumed_.size() + reader_.Leftover() != fed_.size()) Finding("consumed and kept bytes differ from those fed");
    if (fed_.compare(0, consumed_.size(), consumed_) != 0) Finding("a returned record is not the bytes consumed");
  }

  // What is left must be cut short whichever layout it is read in.
  void CheckNothingWholeKeptBack() const {
    const std::string rest = fed_.substr(consumed_.size());
    if (rest.empty()) return;
    auto whole = [&](RecordKind kind) {
      const size_t header = ide::HeaderSize(kind);
      return rest.size() >= header && rest.size() - header >= WordAt(rest, header - 4);
    };
    const bool wholeAsPlain = whole(RecordKind::Diagnostic);
    const bool wholeAsPrintJob = whole(RecordKind::PrintJob);
    if (wholeAsPlain && wholeAsPrintJob) Finding("a whole record was kept back after the pipe ended");
  }

  FuzzedDataProvider& input_;
  RecordReader reader_;
  std::string fed_;
  std::string consumed_;
  std::vector<Record> returned_;
};

// Any bytes, announcements and reads.
void FuzzAnyStream(FuzzedDataProvider& input) {
  Session session(input);
  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
      case 0: session.Announce(AnyKind(input)); break;
      case 1: session.Drain(); break;
      default: session.Feed(input.ConsumeRandomLengthString(64)); break;
    }
  }
  session.Finish();
}

// Records of any kinds in any order, texts that may begin like a diagnostic's. The runner sets a
// record's event only once the previous record's announcement was taken, so the host takes one
// announcement per record, in the records' order; when it takes each, against the bytes it has
// read, is left to timing: a record's bytes may come before its announcement, and the host may
// take the announcements of records it has not read yet. A record is returned only once its
// announcement has been taken.
void FuzzRunnerStream(FuzzedDataProvider& input) {
  Session session(input);
  std::vector<Record> sent;
  size_t announced = 0;
  auto announceSome = [&] {
    while (announced < sent.size() && input.ConsumeBool()) session.Announce(sent[announced++].kind);
  };
  while (input.remaining_bytes() > 0) {
    Record record{AnyKind(input), 0, input.ConsumeRandomLengthString(80)};
    if (record.kind == RecordKind::PrintJob) record.origin = input.ConsumeIntegral<uint32_t>();
    if (record.kind == RecordKind::Diagnostic || input.ConsumeBool()) record.text.insert(0, kDiagnosticPrefix);
    sent.push_back(record);
    announceSome();
    session.Feed(Encoded(record));
    announceSome();
    if (input.ConsumeBool()) session.Drain();
    if (session.Returned().size() > announced) Finding("a record was returned before its announcement");
  }
  while (announced < sent.size()) session.Announce(sent[announced++].kind);
  session.Finish();
  const auto& returned = session.Returned();
  if (returned.size() != sent.size()) Finding("records were lost");
  for (size_t i = 0; i < sent.size(); ++i)
    if (returned[i].kind != sent[i].kind || returned[i].origin != sent[i].origin || returned[i].text != sent[i].text)
      Finding("a record came back different");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool())
    FuzzAnyStream(input);
  else
    FuzzRunnerStream(input);
  return 0;
}
