// The runner's records and their announcements, with the runner's own sending routines in a
// child process (their state is the process's) and this test as the IDE.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "contract/ide_link.h"
#include "kernel/posix.h"
#include "runner.h"

namespace {

using namespace std::chrono_literals;
using ide::RecordKind;
using tolvane::kernel::HandleOf;

constexpr RecordKind kSent[] = {RecordKind::Diagnostic, RecordKind::Diagnostic, RecordKind::PrintJob,
                                RecordKind::Exception,  RecordKind::PrintJob,   RecordKind::Diagnostic};

std::string ReadToTheEnd(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
  close(fd);
  return bytes;
}

void Send(RecordKind kind) {
  switch (kind) {
    case RecordKind::Diagnostic: SendDiagnostic("a diagnostic"); break;
    case RecordKind::PrintJob: SendPrintJob(0, "Tolvane: printed\n", 17); break;
    case RecordKind::Exception: SendExceptionText("Tolvane: tick\n", 14); break;
  }
}

// Runs the IDE side in a child process: the three events, the pipe, and `ide` taking the
// announcements while the child's main thread sends kSent as fast as it can. The child's
// report, "" when all went as it should, comes back on a pipe.
std::string RunWithIde(const std::function<std::string(HANDLE* events)>& ide) {
  int report[2];
  if (pipe(report) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    setenv("VOREL_SESSION", ("record-announcement-test-" + std::to_string(getpid())).c_str(), 1);
    HANDLE events[3];
    for (RecordKind kind : {RecordKind::Diagnostic, RecordKind::PrintJob, RecordKind::Exception})
      events[static_cast<int>(kind)] = CreateEventA(nullptr, FALSE, FALSE, ide::AnnouncingEvent(kind));
    int records[2];
    if (pipe(records) != 0) _exit(98);
    settings.idePipe = HandleOf(records[1]);
    std::string verdict;
    std::thread side([&] { verdict = ide(events); });
    auto start = std::chrono::steady_clock::now();
    for (RecordKind kind : kSent) Send(kind);
    auto took = std::chrono::steady_clock::now() - start;
    side.join();
    if (verdict.empty() && took > 3s) verdict = "sending took " + std::to_string(took / 1ms) + " ms";
    close(records[1]);
    std::string bytes = ReadToTheEnd(records[0]);
    if (verdict.empty() && bytes.size() != 3 * (4 + 21) + 2 * (8 + 17) + (4 + 14))
      verdict = "the pipe held " + std::to_string(bytes.size()) + " bytes";
    std::filesystem::remove_all(tolvane::kernel::NamedObjectDirectory());
    ssize_t put = write(report[1], verdict.data(), verdict.size());
    _exit(put == static_cast<ssize_t>(verdict.size()) ? 0 : 97);
  }
  close(report[1]);
  std::string verdict = ReadToTheEnd(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) verdict += " (the child ended with status " + std::to_string(status) + ")";
  return verdict;
}

// An IDE that is slow to take each announcement still takes one per record, in their order:
// the runner holds each record until the announcement before it was taken.
TEST(RecordAnnouncements, EachRecordIsAnnouncedOnItsOwnInTurn) {
  std::string verdict = RunWithIde([](HANDLE* events) -> std::string {
    std::string taken, sent;
    for (RecordKind kind : kSent) sent += static_cast<char>('0' + static_cast<int>(kind));
    while (taken.size() < sent.size()) {
      std::this_thread::sleep_for(30ms);  // slower than the sender: without the hold events run together
      DWORD which = WaitForMultipleObjects(3, events, FALSE, 2000);
      if (which >= 3) return "announcements taken: " + taken + " of " + sent;
      taken += static_cast<char>('0' + which);
    }
    std::this_thread::sleep_for(100ms);
    if (WaitForMultipleObjects(3, events, FALSE, 0) < 3) return "an announcement too many";
    return taken == sent ? "" : "announcements taken: " + taken + " of " + sent;
  });
  EXPECT_EQ(verdict, "");
}

// An IDE that never takes them: the runner waits for the first one no longer than a bound, then
// sends every record without waiting, none lost.
TEST(RecordAnnouncements, AnIdeThatTakesNoneHoldsTheRunnerOnceAndBriefly) {
  std::string verdict = RunWithIde([](HANDLE*) -> std::string { return ""; });
  EXPECT_EQ(verdict, "");
}

}  // namespace
