// The end of a run and the one way the process ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "contract/ide_link.h"
#include "iobridge.h"
#include "runner.h"

std::atomic<int32_t> finished;
std::atomic<int32_t> consoleVisible;
std::atomic<int32_t> captureException;
TextBuffer exceptionText;

namespace {

void CloseRedirectionFiles() {
  if (FILE* input = inputFile) {
    inputFile = nullptr;
    fclose(input);
  }
  if (FILE* output = outputFile) {
    outputFile = nullptr;
    fclose(output);
  }
}

// Each flag is cleared before its record goes out, so that a failed send, which ends the run
// through here again, does not send it twice.
bool SendPendingException() {
  if (!captureException.exchange(0)) return false;
  SendExceptionText();
  return true;
}

bool SendPendingPrintJob() {
  if (!printJob.exchange(0)) return false;
  SendPrintJob(0, printText.text, static_cast<uint32_t>(printText.length));
  FreeTextBuffer(&printText);
  return true;
}

}  // namespace

void AppendToTextBuffer(TextBuffer* buffer, const char* text, int32_t length) {
  if (buffer->length + length + 1 > buffer->capacity) {
    int32_t capacity = buffer->length + length + 10000;
    char* grown = static_cast<char*>(realloc(buffer->text, static_cast<size_t>(capacity)));
    if (!grown) ReportFatalError(IDS_OUT_OF_MEMORY_ALLOCATING_SPACE_FOR_STRING, "program output");
    buffer->text = grown;
    buffer->capacity = capacity;
  }
  memcpy(buffer->text + buffer->length, text, static_cast<size_t>(length));
  buffer->length += length;
  buffer->text[buffer->length] = '\0';
}

void FreeTextBuffer(TextBuffer* buffer) {
  free(buffer->text);
  *buffer = TextBuffer{};
}

void EndOfRun() {
  finished = 1;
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
  CloseRedirectionFiles();
  if (SendPendingException()) LogLine(kLogExceptionSent);
  if (SendPendingPrintJob()) LogLine(kLogPrintJobSent);

  LogLine(kLogConsoleVisibility, static_cast<int>(consoleVisible));
  if (!consoleVisible) TerminateRunner();
}

void EndRunFromVmExit() {
  EndOfRun();
  for (;;) Sleep(INFINITE);
}

void TerminateRunner() {
  CloseRedirectionFiles();
  SendPendingException();
  SendPendingPrintJob();
  SignalIdeEvent(ide::kNotifyHalted);
  ExitProcess(0);
}
