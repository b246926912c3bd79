#include "records.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace vorel {
namespace {

// Writes the low byte first, whatever the machine's own byte order: 0x2600007 becomes 07 00 60 02.
std::string Word(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// The length counts the prefix too: "one" is announced as 12 bytes, 9 for "Tolvane: " and 3 for
// the message.
std::string Diagnostic(const std::string& message) {
  std::string text = "Tolvane: " + message;
  return Word(static_cast<uint32_t>(text.size())) + text;
}
// Laid out like a diagnostic but without the prefix, so the text itself has to tell the two apart.
std::string Exception(const std::string& text) { return Word(static_cast<uint32_t>(text.size())) + text; }
// The origin comes before the length, so an empty job with origin 0 is eight zero bytes.
std::string PrintJob(uint32_t origin, const std::string& text) {
  return Word(origin) + Word(static_cast<uint32_t>(text.size())) + text;
}

std::vector<Record> Drain(RecordReader& reader) {
  std::vector<Record> records;
  while (auto r = reader.Next()) records.push_back(*r);
  return records;
}

TEST(RecordReader, ReadsEachKindAndWaitsForWholeRecords) {
  RecordReader reader;
  reader.Announce(RecordKind::Diagnostic);
  std::string bytes = Diagnostic("-java /x -cp 50% %s");
  // Ten bytes hold the length and just six characters, "Tolvan", so no record is complete yet.
  reader.Feed(bytes.data(), 10);
  EXPECT_FALSE(reader.Next());
  reader.Feed(bytes.data() + 10, bytes.size() - 10);
  auto records = Drain(reader);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, RecordKind::Diagnostic);
  EXPECT_EQ(records[0].text, "Tolvane: -java /x -cp 50% %s");
}

std::string Encoded(const Record& record) {
  std::string header = record.kind == RecordKind::PrintJob ? Word(record.origin) : "";
  return header + Word(static_cast<uint32_t>(record.text.size())) + record.text;
}

// Each record's announcement is taken once the one before it was: the announcements, in the
// order taken, give the kinds, whatever the texts look like and wherever the bytes are cut.
TEST(RecordReader, EachAnnouncementGivesTheKindOfOneRecordInTurn) {
  const std::vector<std::vector<Record>> runs = {
      // a thread printed the diagnostics' prefix just before main threw
      {{RecordKind::Diagnostic, 0, "Tolvane: -pipe 3 4 5 0"},
       {RecordKind::Exception, 0, "Tolvane: tick\njava.lang.IllegalStateException: boom\n"},
       {RecordKind::PrintJob, 0, "Tolvane: tick\n"}},
      // diagnostics in a row, then a print job from the console and more diagnostics
      {{RecordKind::Diagnostic, 0, "Tolvane: one"},
       {RecordKind::Diagnostic, 0, "Tolvane: two"},
       {RecordKind::PrintJob, 0x2600007, "Tolvane: printed\n"},
       {RecordKind::Diagnostic, 0, "Tolvane: three"}},
      // empty texts, and a console job that looks like two plain records
      {{RecordKind::Exception, 0, ""}, {RecordKind::PrintJob, 0, ""}, {RecordKind::PrintJob, 9, "Tolvane: x"}},
  };
  for (size_t piece : {size_t{1}, size_t{5}, size_t{1000}}) {
    for (const auto& sent : runs) {
      RecordReader reader;
      std::string bytes;
      for (const auto& record : sent) bytes += Encoded(record);
      std::vector<Record> read;
      size_t announced = 0;
      // The bytes run ahead of the announcements, as they may when the host reads the pipe first.
      for (size_t at = 0; at < bytes.size(); at += piece) {
        reader.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
        if (announced < sent.size() && at % 2 == 0) reader.Announce(sent[announced++].kind);
        for (auto records = Drain(reader); const auto& r : records) read.push_back(r);
      }
      while (announced < sent.size()) reader.Announce(sent[announced++].kind);
      for (auto records = Drain(reader); const auto& r : records) read.push_back(r);
      ASSERT_EQ(read.size(), sent.size()) << "pieces of " << piece;
      for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(read[i].kind, sent[i].kind) << "record " << i << ", pieces of " << piece;
        EXPECT_EQ(read[i].origin, sent[i].origin);
        EXPECT_EQ(read[i].text, sent[i].text);
      }
      EXPECT_EQ(reader.Leftover(), 0u);
    }
  }
}

// A record waits for its announcement, which the runner set before its first byte.
TEST(RecordReader, BytesBeforeTheirAnnouncementWaitForIt) {
  RecordReader reader;
  std::string bytes = Exception("");
  reader.Feed(bytes.data(), bytes.size());
  EXPECT_FALSE(reader.Next());
  EXPECT_TRUE(reader.AwaitsAnnouncement());
  reader.Announce(RecordKind::Exception);
  EXPECT_FALSE(reader.AwaitsAnnouncement());
  auto record = reader.Next();
  ASSERT_TRUE(record);  // whole with its length
  EXPECT_EQ(record->kind, RecordKind::Exception);
  EXPECT_EQ(record->text, "");
}

// An IDE that took no announcement in time leaves the runner setting an event still set: at the
// end of the pipe a record without an announcement is read as the kind before it.
TEST(RecordReader, ARecordLeftWithoutAnnouncementAtTheEndIsOfTheKindBeforeIt) {
  RecordReader reader;
  reader.Announce(RecordKind::Diagnostic);
  std::string bytes = Diagnostic("one") + Diagnostic("two");
  reader.Feed(bytes.data(), bytes.size());
  EXPECT_EQ(Drain(reader).size(), 1u);
  reader.Finish();
  auto records = Drain(reader);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, RecordKind::Diagnostic);
  EXPECT_EQ(records[0].text, "Tolvane: two");
}

TEST(RecordReader, PrintJobFromTheConsoleKeepsItsOrigin) {
  RecordReader reader;
  reader.Announce(RecordKind::PrintJob);
  std::string bytes = PrintJob(0x2600007, "line one\nline two\n");
  reader.Feed(bytes.data(), bytes.size());
  auto record = reader.Next();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->origin, 0x2600007u);
  EXPECT_EQ(record->text, "line one\nline two\n");
}

}  // namespace
}  // namespace vorel
