// The end of a run and the one way the process ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "contract/ide_link.h"
#include "iobridge.h"
#include "runner.h"

std::atomic<int32_t> consoleVisible;

namespace {

// Held while the end of the run closes the files and sends what is pending, and by the thread
// that ends the process from then on: another thread that ends the run meanwhile waits here, so
// that no record is cut off by the process ending under it, and the process ends once.
std::recursive_mutex endingLock;

bool SendPendingException() {
  TextBuffer text;
  if (!TakeExceptionText(&text)) return false;
  SendExceptionText(text.text, static_cast<uint32_t>(text.length));
  FreeTextBuffer(&text);
  return true;
}

bool SendPendingPrintJob() {
  TextBuffer text;
  if (!TakePrintJob(&text)) return false;
  SendPrintJob(0, text.text, static_cast<uint32_t>(text.length));
  FreeTextBuffer(&text);
  return true;
}

// Closes the files and sends the exception text and the print job; each is taken before it is
// sent, so that a failed send, which ends the run through TerminateRunner again, finds nothing
// left to send twice. An output file that failed to close is reported once the records are out.
void EndRedirection(bool logSends) {
  int closeError = TakeRedirectionFiles();
  if (SendPendingException() && logSends) LogLine(kLogExceptionSent);
  if (SendPendingPrintJob() && logSends) LogLine(kLogPrintJobSent);
  if (closeError != 0) ReportOutputFailure(closeError);
}

}  // namespace

void EndOfRun() {
  // The output the program wrote last reaches its file before the IDE hears that it finished,
  // and so does the report of a write that failed.
  WaitUntilOutputDelivered();
  if (!MarkRunFinished()) return;  // another thread ended the run
  SetConsoleStatus(StatusFinished);
  SignalIdeEvent(ide::kNotifyFinished);
  LogLine(kLogIdeNotified);
  Sleep(200);
  // Output the program wrote last may still be on its way: it reaches its file and the
  // exception text before they are closed and sent. What native code left in the C library's
  // buffers goes out first.
  fflush(stdout);
  fflush(stderr);
  WaitUntilOutputDelivered();
  {
    std::lock_guard guard(endingLock);
    EndRedirection(true);
  }
  LogLine(kLogConsoleVisibility, static_cast<int>(consoleVisible));
  if (!consoleVisible) TerminateRunner();
}

void EndRunFromVmExit() {
  EndOfRun();
  for (;;) Sleep(INFINITE);
}

void TerminateRunner() {
  endingLock.lock();  // never released: the process ends
  HoldIdeRecordsUntilExit();
  EndRedirection(false);
  SignalIdeEvent(ide::kNotifyHalted);
  ExitProcess(0);
}
