// Records on the IDE pipe, each announced by its named event, and the notices to the IDE.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "contract/ide_link.h"
#include "iobridge.h"
#include "runner.h"
#include "tlcon.h"

namespace {

// One record at a time: its event and its bytes are never interleaved with another record's,
// so the IDE always meets the records in the order their events were set. A failure is reported
// after the lock is left: the report ends the run, which sends what is pending through here.
std::recursive_mutex recordLock;

// The records carry no kind: the IDE tells them apart by their announcements. A record's event
// is set only once the IDE has taken the previous record's announcement, so each announcement
// stands for exactly one record and the IDE takes them in the records' order. An IDE that has
// not taken one for this long is taken for one that takes none: the next records only look
// whether it has, until it takes one again.
constexpr DWORD kAnnouncementTakenWithin = 2000;
int32_t announcementsTaken = 1;
int32_t recordSent = 0;
ide::RecordKind lastRecordKind = ide::RecordKind::Diagnostic;

// Under the record lock. An IDE that has gone takes nothing more either.
void WaitUntilLastAnnouncementTaken() {
  if (!recordSent) return;
  HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, ide::AnnouncingEvent(lastRecordKind));
  if (!event) return;  // nothing to wait for
  DWORD within = announcementsTaken ? kAnnouncementTakenWithin : 0;
  announcementsTaken = WaitUntilEventTaken(event, settings.ideWaitHandle, within) ? 1 : 0;
  CloseHandle(event);
}

enum class RecordResult { Sent, NoEvent, WriteFailed };

bool WriteWord(uint32_t value) {
  unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  DWORD written = 0;
  return WriteFile(settings.idePipe, bytes, 4, &written, nullptr) && written == 4;
}

bool WriteText(const char* text, uint32_t length) {
  DWORD written = 0;
  return length == 0 || (WriteFile(settings.idePipe, text, length, &written, nullptr) && written == length);
}

// Sets the record's event, then writes its words and its text (the length word last among the
// words): the IDE wakes on the event and then reads.
RecordResult WriteRecord(ide::RecordKind kind, std::initializer_list<uint32_t> words, const char* text,
                         uint32_t length, int32_t* errorCode) {
  std::lock_guard guard(recordLock);
  WaitUntilLastAnnouncementTaken();
  if (!SignalIdeEvent(ide::AnnouncingEvent(kind))) return RecordResult::NoEvent;
  recordSent = 1;
  lastRecordKind = kind;
  bool written = true;
  for (uint32_t word : words) written = written && WriteWord(word);
  if (written && WriteText(text, length)) return RecordResult::Sent;
  *errorCode = static_cast<int32_t>(GetLastError());
  return RecordResult::WriteFailed;
}

void SendRecord(ide::RecordKind kind, std::initializer_list<uint32_t> words, const char* text, uint32_t length,
                int noEventMessage, int writeFailedMessage) {
  int32_t errorCode = 0;
  switch (WriteRecord(kind, words, text, length, &errorCode)) {
    case RecordResult::Sent: return;
    case RecordResult::NoEvent: ReportFatalError(noEventMessage);
    case RecordResult::WriteFailed: ReportFatalError(writeFailedMessage, errorCode);
  }
}

}  // namespace

bool SignalIdeEvent(const char* name) {
  HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
  if (!event) return false;
  SetEvent(event);
  CloseHandle(event);
  return true;
}

void SendDiagnostic(const char* format, ...) {
  char text[4096];
  size_t prefix = ide::kDiagnosticPrefix.size();
  memcpy(text, ide::kDiagnosticPrefix.data(), prefix);
  va_list values;
  va_start(values, format);
  uint32_t length = static_cast<uint32_t>(prefix + static_cast<size_t>(wvsprintfA(text + prefix, format, values)));
  va_end(values);
  SendRecord(ide::RecordKind::Diagnostic, {length}, text, length, IDS_UNABLE_TO_SIGNAL_MAIN_TO_PROCESS_DIAGNOSTIC_MESSAGE,
             IDS_UNABLE_TO_WRITE_DIAGNOSTIC_MESSAGE_TO_MAIN_PROGRAM);
}

void SendPrintJob(uint32_t origin, const char* text, uint32_t length) {
  SendRecord(ide::RecordKind::PrintJob, {origin, length}, text, length, IDS_UNABLE_TO_SIGNAL_MAIN_TO_START_PRINTING,
             IDS_UNABLE_TO_SEND_PRINT_JOB_TO_MAIN_PROGRAM);
  if (settings.ideWindow) SetForegroundWindow(settings.ideWindow);
}

void SendExceptionText(const char* text, uint32_t length) {
  SendRecord(ide::RecordKind::Exception, {length}, text, length, IDS_UNABLE_TO_SIGNAL_MAIN_TO_PROCESS_EXCEPTION,
             IDS_UNABLE_TO_SEND_EXCEPTION_TEXT_TO_MAIN_PROGRAM);
}

void HoldIdeRecordsUntilExit() { recordLock.lock(); }

void NotifyProgramPaused() { SignalIdeEvent(ide::kNotifyPaused); }

void NotifyProgramResumed() { SignalIdeEvent(ide::kNotifyResumed); }

void NotifyTerminate() { SignalIdeEvent(ide::kNotifyTerminate); }

namespace {
// The last status announced, and the order of the notices: a console that appears while a
// status is being announced still ends up showing the latest one.
std::mutex statusLock;
RunnerStatus lastStatus = StatusUnknown;
}  // namespace

void SetConsoleStatus(RunnerStatus status) {
  std::lock_guard guard(statusLock);
  lastStatus = status;
  if (consoleVisible) SendNotifyMessageA(consoleWindow, WM_CON_STATUS, static_cast<WPARAM>(status), 0);
}

void SetConsoleStatusUnlessPaused(RunnerStatus status) {
  std::lock_guard guard(statusLock);
  if (paused) return;
  lastStatus = status;
  if (consoleVisible) SendNotifyMessageA(consoleWindow, WM_CON_STATUS, static_cast<WPARAM>(status), 0);
}

void SetPausedAndAnnounce(int32_t nowPaused) {
  std::lock_guard guard(statusLock);
  // A request whose worker the VM's exit left behind comes back after the end: Finished stays.
  if (finished) return;
  paused = nowPaused;
  lastStatus = nowPaused ? StatusPaused : waitingForConsoleLine ? StatusWaitingForInput : StatusRunning;
  if (consoleVisible) SendNotifyMessageA(consoleWindow, WM_CON_STATUS, static_cast<WPARAM>(lastStatus), 0);
}

void MarkConsoleVisible() {
  std::lock_guard guard(statusLock);
  consoleVisible = 1;
  // A status announced while the console was being made has not reached it.
  if (lastStatus != StatusUnknown && lastStatus != StatusRunning)
    SendNotifyMessageA(consoleWindow, WM_CON_STATUS, static_cast<WPARAM>(lastStatus), 0);
}
