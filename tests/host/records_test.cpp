/*
 * Feeds hand-built pipe bytes to a RecordReader and checks the records that come out. Announce
 * names the kinds to expect, Feed hands over bytes whole or in pieces, and Next gives a record
 * once it is certain. Finish marks the end of the pipe, which settles a record that was still
 * ambiguous.
 */
#include "records.h"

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

// The end of a run: diagnostics whose events ran together, then an exception text and a print
// job announced at the same moment.
TEST(RecordReader, TellsKindsApartWhenAnnouncementsRunTogether) {
  RecordReader reader;
  reader.Announce(RecordKind::Diagnostic);  // three diagnostics, one event seen
  reader.Announce(RecordKind::Exception);
  reader.Announce(RecordKind::PrintJob);
  std::string bytes = Diagnostic("one") + Diagnostic("two") + Diagnostic("three") +
                      Exception("java.lang.RuntimeException: boom\n") + PrintJob(0, "") ;
  reader.Feed(bytes.data(), bytes.size());
  reader.Finish();
  auto records = Drain(reader);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[2].text, "Tolvane: three");
  EXPECT_EQ(records[3].kind, RecordKind::Exception);
  EXPECT_EQ(records[3].text, "java.lang.RuntimeException: boom\n");
  EXPECT_EQ(records[4].kind, RecordKind::PrintJob);
  EXPECT_EQ(records[4].text, "");
  EXPECT_EQ(reader.Leftover(), 0u);
}

TEST(RecordReader, AnEmptyExceptionTextIsReadWhenThePipeEnds) {
  RecordReader reader;
  reader.Announce(RecordKind::Exception);
  std::string bytes = Exception("");
  // These are four zero bytes, which a print job with origin 0 would begin with as well.
  reader.Feed(bytes.data(), bytes.size());
  EXPECT_FALSE(reader.Next());  // could still be the start of a longer record
  reader.Finish();
  auto record = reader.Next();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->kind, RecordKind::Exception);
  EXPECT_EQ(record->text, "");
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
