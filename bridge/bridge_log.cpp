#include "bridge_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "win32_kernel.h"

namespace tolvane::bridge {
namespace {

std::atomic<bool> enabled{false};
std::atomic<HANDLE> logHandle{nullptr};
std::mutex writeLock;

}  // namespace

void SetLogging(bool on, HANDLE logFile) {
  logHandle = logFile;
  enabled = on;
}

void LogLine(int number, const char* format, ...) {
  if (!enabled) return;
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  std::string line = "[" + std::to_string(number) + "] From tldll: " + text + "\r\n";
  std::lock_guard guard(writeLock);
  HANDLE file = logHandle;
  DWORD written = 0;
  // One plain write per whole line: it survives the runner's crash without being forced to disk.
  // A log that cannot be written is given up: the bridge has nobody to report it to, and the
  // runner's own log lines will show the failure.
  if (!WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) enabled = false;
}

}  // namespace tolvane::bridge
