// The redirection files and the texts gathered from the program's output (the print job and the
// exception text). The I/O bridge thread uses them while the program runs; the end of the run,
// on whichever thread it comes, closes and sends them. The two never meet halfway: a file is
// closed only when no read or write is under way on it, and a gathered text is taken out whole
// before it is sent.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runner.h"

RedirectionFile inputFile;
RedirectionFile outputFile;
std::atomic<int32_t> printJob;
TextBuffer printText;
std::atomic<int32_t> captureException;
// Guarded by redirectionLock: the main thread describes the program's exception; the VM exits
// at the program's request.
int32_t describingException;
int32_t vmExiting;
TextBuffer exceptionText;
std::atomic<int32_t> finished;

namespace {

// Guards the files' state, the gathered texts and the start and end of the run. Held only for
// steps that never wait for another thread and never report: a read or write that may block (a
// pipe, a terminal) runs outside it, on a borrowed file.
std::mutex redirectionLock;

// Closes a file nobody uses any more; 0, or the error code of the close.
int CloseUnused(RedirectionFile* file) {
  if (!file->stream || file->inUse) return 0;
  FILE* stream = file->stream;
  file->stream = nullptr;
  return fclose(stream) == 0 ? 0 : errno;
}

// Appends by the growth rule of the output paths; false when there is no memory for it.
bool AppendToTextBuffer(TextBuffer* buffer, const char* text, int32_t length) {
  if (buffer->length + length + 1 > buffer->capacity) {
    int32_t capacity = buffer->length + length + 10000;
    char* grown = static_cast<char*>(realloc(buffer->text, static_cast<size_t>(capacity)));
    if (!grown) return false;
    buffer->text = grown;
    buffer->capacity = capacity;
  }
  memcpy(buffer->text + buffer->length, text, static_cast<size_t>(length));
  buffer->length += length;
  buffer->text[buffer->length] = '\0';
  return true;
}

[[noreturn]] void ReportNoMemoryForOutput() {
  ReportFatalError(IDS_OUT_OF_MEMORY_ALLOCATING_SPACE_FOR_STRING, "program output");
}

// Gathers into `buffer` while `flag` is on; false when the flag was off.
bool Gather(const std::atomic<int32_t>& flag, TextBuffer* buffer, const char* text, int32_t length) {
  bool appended;
  {
    std::lock_guard guard(redirectionLock);
    if (!flag) return false;
    appended = AppendToTextBuffer(buffer, text, length);
  }
  if (!appended) ReportNoMemoryForOutput();
  return true;
}

bool Take(std::atomic<int32_t>* flag, TextBuffer* buffer, TextBuffer* taken) {
  std::lock_guard guard(redirectionLock);
  if (!flag->exchange(0)) return false;
  *taken = *buffer;
  *buffer = TextBuffer{};
  return true;
}

}  // namespace

FILE* BorrowRedirectionFile(RedirectionFile* file) {
  std::lock_guard guard(redirectionLock);
  if (!file->stream || file->taken) return nullptr;
  file->inUse = 1;
  return file->stream;
}

int ReturnRedirectionFile(RedirectionFile* file) {
  std::lock_guard guard(redirectionLock);
  file->inUse = 0;
  return file->taken ? CloseUnused(file) : 0;
}

int TakeRedirectionFiles() {
  std::lock_guard guard(redirectionLock);
  inputFile.taken = outputFile.taken = 1;
  CloseUnused(&inputFile);
  return CloseUnused(&outputFile);
}

void CaptureOutput(const char* text, int32_t length) { Gather(captureException, &exceptionText, text, length); }

bool AddToPrintJob(const char* text, int32_t length) { return Gather(printJob, &printText, text, length); }

void StartExceptionCapture() {
  std::lock_guard guard(redirectionLock);
  describingException = 1;
  if (!finished && !vmExiting) captureException = 1;
}

void ExceptionDescribed() {
  std::lock_guard guard(redirectionLock);
  describingException = 0;
}

void EndExceptionCaptureForVmExit() {
  std::lock_guard guard(redirectionLock);
  vmExiting = 1;
  if (!describingException) return;
  captureException = 0;
  free(exceptionText.text);
  exceptionText = TextBuffer{};
}

bool MarkRunFinished() {
  std::lock_guard guard(redirectionLock);
  return finished.exchange(1) == 0;
}

bool TakePrintJob(TextBuffer* text) { return Take(&printJob, &printText, text); }

bool TakeExceptionText(TextBuffer* text) { return Take(&captureException, &exceptionText, text); }

void FreeTextBuffer(TextBuffer* buffer) {
  free(buffer->text);
  *buffer = TextBuffer{};
}

void ReportOutputFailure(int errorCode) {
  char systemText[512];
  GetSystemErrorText(static_cast<DWORD>(errorCode), systemText, sizeof systemText);
  ReportFatalErrorToIde(IDS_UNABLE_TO_WRITE_TO_OUTPUT_FILE, settings.outputFileName, systemText,
                        static_cast<int32_t>(errorCode));
}
