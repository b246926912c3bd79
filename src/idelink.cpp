// Records on the IDE pipe, each announced by its named event, and the notices to the IDE.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runner.h"
#include "tlcon.h"

namespace {

// One record at a time: its event and its bytes are never interleaved with another record's,
// so the IDE always meets the records in the order their events were set.
std::recursive_mutex recordLock;

bool SignalNamedEvent(const char* name) {
  HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
  if (!event) return false;
  SetEvent(event);
  CloseHandle(event);
  return true;
}

void SignalOrFail(const char* name, int messageId) {
  if (!SignalNamedEvent(name)) ReportFatalError(messageId);
}

void WriteWord(uint32_t value, int messageId) {
  unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  DWORD written = 0;
  if (!WriteFile(idePipe, bytes, 4, &written, nullptr) || written != 4)
    ReportFatalError(messageId, static_cast<int32_t>(GetLastError()));
}

void WriteBytes(const char* text, uint32_t length, int messageId) {
  DWORD written = 0;
  if (length > 0 && (!WriteFile(idePipe, text, length, &written, nullptr) || written != length))
    ReportFatalError(messageId, static_cast<int32_t>(GetLastError()));
}

}  // namespace

void SendDiagnostic(const char* format, ...) {
  std::lock_guard guard(recordLock);
  SignalOrFail("VorelNotifyFailMessage", 1043);
  char text[4096] = "Tolvane: ";
  size_t prefix = strlen(text);
  va_list values;
  va_start(values, format);
  uint32_t length = static_cast<uint32_t>(prefix + static_cast<size_t>(wvsprintfA(text + prefix, format, values)));
  va_end(values);
  WriteWord(length, 1044);
  WriteBytes(text, length, 1044);
}

void SendPrintJob(uint32_t origin, const char* text, uint32_t length) {
  {
    std::lock_guard guard(recordLock);
    SignalOrFail("VorelNotifyPrintOutput", 1036);
    WriteWord(origin, 1037);
    WriteWord(length, 1037);
    WriteBytes(text, length, 1037);
  }
  if (ideWindow) SetForegroundWindow(ideWindow);
}

void SendExceptionText() {
  std::lock_guard guard(recordLock);
  SignalOrFail("VorelNotifyExceptionOutput", 1038);
  WriteWord(static_cast<uint32_t>(exceptionText.length), 1039);
  WriteBytes(exceptionText.text, static_cast<uint32_t>(exceptionText.length), 1039);
  FreeTextBuffer(&exceptionText);
}

void NotifyProgramPaused() { SignalNamedEvent("VorelNotifyJavaProgramPaused"); }

void NotifyProgramResumed() { SignalNamedEvent("VorelNotifyJavaProgramResumed"); }

void NotifyTerminate() { SignalNamedEvent("VorelNotifyTerminate"); }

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
