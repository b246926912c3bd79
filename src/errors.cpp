// Fatal error reports and the diagnostic log.
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "runner.h"

namespace {

constexpr const char* kFallbackTitle = "Internal Tolvane Error";

// Log lines from several threads are written whole, one after the other.
std::mutex logLock;

// Set while this thread writes the report's own log line: a log failure then must not start
// another report, which would fail the same way again and again.
thread_local int32_t writingFatalReport = 0;

// Formats a string-table template with the caller's inserts; the text is freed with LocalFree.
char* FormatTemplate(const char* templateText, va_list* inserts) {
  char* text = nullptr;
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, templateText, 0,
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0,
                                inserts);
  return length == 0 ? nullptr : text;
}

[[noreturn]] void ShowFormatFailureAndTerminate(const char* boxText, const char* templateText) {
  char text[2048];
  wsprintfA(text, boxText, templateText, static_cast<int>(GetLastError()));
  MessageBoxA(nullptr, text, kFallbackTitle, MB_OK);
  TerminateRunner();
}

// A log write failed: report it, unless the failure happened while reporting, in which case
// logging stops and the report that is under way goes on.
void ReportLogFailure(int messageId, int32_t first, int32_t second) {
  if (writingFatalReport) {
    loggingEnabled = 0;
    return;
  }
  ReportFatalError(messageId, first, second);
}

}  // namespace

HINSTANCE runnerInstance;
std::atomic<int32_t> loggingEnabled;

void GetSystemErrorText(DWORD code, char* buffer, int size) {
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, static_cast<DWORD>(size), nullptr) == 0)
    buffer[0] = '\0';
}

void ReportLibraryLoadFailure(int messageId, const char* path) {
  DWORD code = GetLastError();
  char systemText[512];
  GetSystemErrorText(code, systemText, sizeof systemText);
  ReportFatalError(messageId, path, systemText, static_cast<int32_t>(code));
}

void LoadStringTableText(int id, char* buffer, int size) {
  if (LoadStringA(runnerInstance, static_cast<UINT>(id), buffer, size) > 0) return;
  char text[128];
  wsprintfA(text, "Unable to load string resource #%d", id);
  MessageBoxA(nullptr, text, kFallbackTitle, MB_OK);
  TerminateRunner();
}

namespace {

// Loads the title and the message's template and formats it with the inserts; a template that
// cannot be formatted ends the run with the fixed fallback box.
char* FormatFatalMessage(int messageId, va_list* inserts, char* title) {
  char templateText[1024];
  LoadStringTableText(IDS_INTERNAL_TOLVANE_ERROR, title, 1024);
  LoadStringTableText(messageId, templateText, sizeof templateText);
  char* text = FormatTemplate(templateText, inserts);
  if (!text)
    ShowFormatFailureAndTerminate("Unable to format error message\n\n    %s\n\nError number=%d", templateText);
  return text;
}

[[noreturn]] void ShowFatalMessage(char* text, const char* title) {
  writingFatalReport = 1;
  LogLine(kLogFatalError, text);
  writingFatalReport = 0;
  MessageBoxA(nullptr, text, title, MB_ICONINFORMATION | MB_OK);
  LocalFree(text);
  TerminateRunner();
}

}  // namespace

void ReportFatalError(int messageId, ...) {
  char title[1024];
  va_list inserts;
  va_start(inserts, messageId);
  char* text = FormatFatalMessage(messageId, &inserts, title);
  va_end(inserts);
  ShowFatalMessage(text, title);
}

void ReportFatalErrorToIde(int messageId, ...) {
  char title[1024];
  va_list inserts;
  va_start(inserts, messageId);
  char* text = FormatFatalMessage(messageId, &inserts, title);
  va_end(inserts);
  SendDiagnostic("%s", text);
  ShowFatalMessage(text, title);
}

int ShowStringTableMessage(int titleId, int textId, UINT style, ...) {
  char title[1024];
  char templateText[1024];
  LoadStringTableText(titleId, title, sizeof title);
  LoadStringTableText(textId, templateText, sizeof templateText);
  va_list inserts;
  va_start(inserts, style);
  char* text = FormatTemplate(templateText, &inserts);
  va_end(inserts);
  if (!text) ShowFormatFailureAndTerminate("Unable to format message\n\n    %s\n\nError number=%d", templateText);

  MessageBoxA(nullptr, text, title, style == 0 ? MB_ICONINFORMATION | MB_OK : style);
  int length = static_cast<int>(strlen(text));
  LocalFree(text);
  return length;
}

namespace {

// Writes one line, its CR LF included; on failure sets the message and its inserts.
bool WriteLogLine(const char* line, int length, int* messageId, int32_t* first, int32_t* second) {
  DWORD written = 0;
  *second = 0;
  if (!WriteFile(settings.logFile, line, static_cast<DWORD>(length), &written, nullptr)) {
    *messageId = IDS_UNABLE_TO_WRITE_TO_LOG_FILE;
    *first = static_cast<int32_t>(GetLastError());
    return false;
  }
  if (written != static_cast<DWORD>(length)) {
    *messageId = IDS_WRITE_TO_LOG_FILE_FAILED;
    *first = static_cast<int32_t>(written);
    *second = length;
    return false;
  }
  return true;
}

}  // namespace

void LogLine(const char* format, ...) {
  if (!loggingEnabled) return;
  char line[2048 + 2];
  va_list values;
  va_start(values, format);
  int length = wvsprintfA(line, format, values);
  va_end(values);
  // The line and its end go out in one write, so the bridge's lines on the same handle never land
  // inside it. Once written the bytes are the kernel's and survive the runner's crash; forcing
  // them to disk on every line would make a logged run many times slower.
  line[length++] = '\r';
  line[length++] = '\n';

  int messageId = 0;
  int32_t first = 0, second = 0;
  bool written;
  {
    std::lock_guard guard(logLock);
    written = WriteLogLine(line, length, &messageId, &first, &second);
  }
  // Reported after the lock is left: a report sends what is pending to the IDE, and a thread
  // that holds the log lock or the record lock never waits for the other one.
  if (!written) ReportLogFailure(messageId, first, second);
}
