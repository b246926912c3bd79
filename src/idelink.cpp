// Records on the IDE pipe, each announced by its named event, and the notices to the IDE.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "contract/ide_link.h"
#include "runner.h"
#include "tlcon.h"

namespace {

// One record at a time: its event and its bytes are never interleaved with another record's,
// so the IDE always meets the records in the order their events were set.
std::recursive_mutex recordLock;

// A record's event is set before its first byte: the IDE wakes on the event, then reads.
void AnnounceOrFail(ide::RecordKind kind, int messageId) {
  if (!SignalIdeEvent(ide::AnnouncingEvent(kind))) ReportFatalError(messageId);
}

void WriteWord(uint32_t value, int messageId) {
  unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  DWORD written = 0;
  if (!WriteFile(settings.idePipe, bytes, 4, &written, nullptr) || written != 4)
    ReportFatalError(messageId, static_cast<int32_t>(GetLastError()));
}

void WriteBytes(const char* text, uint32_t length, int messageId) {
  DWORD written = 0;
  if (length > 0 && (!WriteFile(settings.idePipe, text, length, &written, nullptr) || written != length))
    ReportFatalError(messageId, static_cast<int32_t>(GetLastError()));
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
  std::lock_guard guard(recordLock);
  AnnounceOrFail(ide::RecordKind::Diagnostic, IDS_UNABLE_TO_SIGNAL_MAIN_TO_PROCESS_DIAGNOSTIC_MESSAGE);
  char text[4096];
  size_t prefix = ide::kDiagnosticPrefix.size();
  memcpy(text, ide::kDiagnosticPrefix.data(), prefix);
  va_list values;
  va_start(values, format);
  uint32_t length = static_cast<uint32_t>(prefix + static_cast<size_t>(wvsprintfA(text + prefix, format, values)));
  va_end(values);
  WriteWord(length, IDS_UNABLE_TO_WRITE_DIAGNOSTIC_MESSAGE_TO_MAIN_PROGRAM);
  WriteBytes(text, length, IDS_UNABLE_TO_WRITE_DIAGNOSTIC_MESSAGE_TO_MAIN_PROGRAM);
}

void SendPrintJob(uint32_t origin, const char* text, uint32_t length) {
  {
    std::lock_guard guard(recordLock);
    AnnounceOrFail(ide::RecordKind::PrintJob, IDS_UNABLE_TO_SIGNAL_MAIN_TO_START_PRINTING);
    WriteWord(origin, IDS_UNABLE_TO_SEND_PRINT_JOB_TO_MAIN_PROGRAM);
    WriteWord(length, IDS_UNABLE_TO_SEND_PRINT_JOB_TO_MAIN_PROGRAM);
    WriteBytes(text, length, IDS_UNABLE_TO_SEND_PRINT_JOB_TO_MAIN_PROGRAM);
  }
  if (settings.ideWindow) SetForegroundWindow(settings.ideWindow);
}

void SendExceptionText() {
  std::lock_guard guard(recordLock);
  AnnounceOrFail(ide::RecordKind::Exception, IDS_UNABLE_TO_SIGNAL_MAIN_TO_PROCESS_EXCEPTION);
  WriteWord(static_cast<uint32_t>(exceptionText.length), IDS_UNABLE_TO_SEND_EXCEPTION_TEXT_TO_MAIN_PROGRAM);
  WriteBytes(exceptionText.text, static_cast<uint32_t>(exceptionText.length),
             IDS_UNABLE_TO_SEND_EXCEPTION_TEXT_TO_MAIN_PROGRAM);
  FreeTextBuffer(&exceptionText);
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

void MarkConsoleVisible() {
  std::lock_guard guard(statusLock);
  consoleVisible = 1;
  // A status announced while the console was being made has not reached it.
  if (lastStatus != StatusUnknown && lastStatus != StatusRunning)
    SendNotifyMessageA(consoleWindow, WM_CON_STATUS, static_cast<WPARAM>(lastStatus), 0);
}
