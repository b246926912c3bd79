// The host's reader of the runner's records. On any bytes, announcements and chunking it must
// never read outside what it was fed, every record it returns must be the bytes it consumed
// (written back in its layout they give the stream again), and once the pipe has ended it may
// keep back only bytes that cannot be a whole record. On streams written the way the runner
// writes them it must return exactly the records sent.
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
    ++drains_;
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
  // How often the host has read so far: an event set after a read is seen again.
  size_t Drains() const { return drains_; }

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
  size_t drains_ = 0;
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

// Records in the order a run sends them: diagnostics at start-up, print jobs from the console
// while the program runs, at its end the exception text and then the print job of -p, and
// more print jobs from the console after that. Each record follows its event; an event set again
// before the host saw it counts once, one set after the host read counts again. An exception
// text never starts like a diagnostic. The reader tells an exception text from a print job
// announced with it by the order of the end of a run, so a console print job is read before an
// exception text is sent.
void FuzzRunnerStream(FuzzedDataProvider& input) {
  enum Stage { StartUp, Running, Ended };
  Session session(input);
  std::vector<Record> sent;
  Stage stage = StartUp;
  bool printJobUnread = false;
  size_t drainsAtAnnouncement = 0;
  while (input.remaining_bytes() > 0) {
    Record record{AnyKind(input), 0, input.ConsumeRandomLengthString(80)};
    switch (record.kind) {
      case RecordKind::Diagnostic:
        if (stage != StartUp) continue;
        record.text.insert(0, kDiagnosticPrefix);
        break;
      case RecordKind::Exception:
        if (stage == Ended || printJobUnread) continue;
        if (record.text.rfind(kDiagnosticPrefix, 0) == 0) record.text.insert(0, "java");
        stage = Ended;
        break;
      case RecordKind::PrintJob:
        record.origin = input.ConsumeIntegral<uint32_t>();  // the console window, or 0 for -p
        printJobUnread = true;
        if (stage == StartUp) stage = Running;
        break;
    }
    const bool announcementSeen = session.Drains() != drainsAtAnnouncement;
    if (sent.empty() || sent.back().kind != record.kind || announcementSeen || input.ConsumeBool()) {
      session.Announce(record.kind);
      drainsAtAnnouncement = session.Drains();
    }
    sent.push_back(record);
    session.Feed(Encoded(record));
    if (input.ConsumeBool()) {
      session.Drain();
      printJobUnread = false;
      for (size_t i = session.Returned().size(); i < sent.size(); ++i)
        if (sent[i].kind == RecordKind::PrintJob) printJobUnread = true;
    }
  }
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
