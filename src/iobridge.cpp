#include "iobridge.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tlcon.h"

tldll::Imports bridge;
std::atomic<int32_t> waitingForConsoleLine;

namespace {

constexpr int kConsoleLineBuffer = 1024;  // the console's line editor gives at most this much

int32_t inputAtEnd;
int32_t endMarkEchoed;
// The last line read from the input file. A line reaches the program whole however long it is:
// cutting it would change what the program reads.
TextBuffer fileLine;

// For the end of the run: set while a fetched text is being delivered, and while this thread is
// held up by an input line (then nothing it holds can be delivered until the line arrives).
std::atomic<int32_t> deliveringOutput{0};
std::atomic<int32_t> waitingForInput{0};
std::atomic<uint32_t> deliveries{0};
HANDLE outputDelivered;

bool OutputReachesConsole() { return !settings.outputRedirected || settings.outputToConsole; }

void EnsureConsole() {
  if (consoleVisible) return;
  CreateConsole();
  MarkConsoleVisible();
}

bool SignalNeedsConsole(bool needALine) {
  if (needALine) return !settings.inputRedirected || (settings.echoInput && OutputReachesConsole());
  return OutputReachesConsole();
}

// Room for one more byte, a line feed that may be added and the terminator.
void MakeRoomInFileLine() {
  if (fileLine.length + 3 <= fileLine.capacity) return;
  char* grown = nullptr;
  int32_t capacity = fileLine.capacity == 0 ? kConsoleLineBuffer : fileLine.capacity * 2;
  if (fileLine.capacity <= INT32_MAX / 2)
    grown = static_cast<char*>(realloc(fileLine.text, static_cast<size_t>(capacity)));
  if (!grown) ReportFatalError(IDS_OUT_OF_MEMORY_ALLOCATING_SPACE_FOR_STRING, "an input line");
  fileLine.text = grown;
  fileLine.capacity = capacity;
}

// Reads up to and including a line feed, or to the end of the file; NUL bytes are kept.
void ReadFileLine() {
  fileLine.length = 0;
  for (;;) {
    MakeRoomInFileLine();
    int c = GetCharUnlocked(inputFile);  // this thread alone reads the file
    if (c == EOF) return;
    fileLine.text[fileLine.length++] = static_cast<char>(c);
    if (c == '\n') return;
  }
}

int32_t EndOfInputLine() {
  inputAtEnd = 1;
  if (settings.echoInput && !endMarkEchoed) {
    endMarkEchoed = 1;
    DeliverOutputLine("^Z\n", 3);
  }
  return 0;
}

// The next line of the input file in fileLine, with its length.
int32_t NextFileLine() {
  fileLine.length = 0;
  MakeRoomInFileLine();
  if (inputAtEnd || feof(inputFile)) return EndOfInputLine();
  ReadFileLine();
  if (ferror(inputFile)) {
    // The program's read fails with the C library's text; the line handed over is empty.
    bridge.setReadError(strerror(errno));
    clearerr(inputFile);
    return fileLine.length = 0;
  }
  if (fileLine.length == 0) return EndOfInputLine();
  if (fileLine.text[fileLine.length - 1] != '\n') fileLine.text[fileLine.length++] = '\n';
  if (settings.echoInput) DeliverOutputLine(fileLine.text, fileLine.length);
  return fileLine.length;
}

int32_t NextConsoleLine(char* buffer) {
  SetConsoleStatus(StatusWaitingForInput);
  waitingForConsoleLine = 1;
  RequestInputLine(consoleWindow, buffer);
  if (!paused) SetConsoleStatus(StatusRunning);
  waitingForConsoleLine = 0;
  int32_t length = static_cast<int32_t>(strlen(buffer));
  if (length > 0 && buffer[length - 1] != '\n') buffer[length++] = '\n';
  return length;
}

void AnswerLineRequest(char* consoleLine) {
  waitingForInput = 1;
  char* line = consoleLine;
  int32_t length;
  if (settings.inputRedirected) {
    length = NextFileLine();
    line = fileLine.text;
  } else {
    length = NextConsoleLine(consoleLine);
  }
  waitingForInput = 0;
  line[length] = '\0';
  bridge.setLineToReadLength(line, length);
}

void FetchAndDeliverOutput() {
  HGLOBAL block = bridge.getWrittenLine();
  if (block) {
    DeliverOutputLine(static_cast<const char*>(block), static_cast<int32_t>(tldll::WrittenLength(block)));
    if (GlobalFree(block) != nullptr) ReportFatalError(IDS_UNABLE_TO_FREE_MEMORY_ALLOCATED_BY_DLL);
  }
}

// The console's copy of an output text. The message carries a NUL-terminated text, so the NUL
// bytes, which the console shows as nothing, stay out of it instead of cutting it short; and a
// CR that ended the previous text and the LF that starts this one make one line end.
int32_t consoleTextEndedWithCr;

void SendOutputToConsole(const char* text, int32_t length) {
  char* copy = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (!copy) ReportFatalError(IDS_OUT_OF_MEMORY_ALLOCATING_SPACE_FOR_STRING, "program output");
  int32_t kept = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == '\0') continue;
    if (kept == 0 && text[i] == '\n' && consoleTextEndedWithCr) {
      consoleTextEndedWithCr = 0;
      continue;
    }
    copy[kept++] = text[i];
  }
  copy[kept] = '\0';
  if (kept == 0) {
    free(copy);
    return;
  }
  consoleTextEndedWithCr = copy[kept - 1] == '\r';
  SendMessageA(consoleWindow, WM_CON_APPEND, reinterpret_cast<WPARAM>(copy), kAppendProgramOutput);
}

}  // namespace

void LoadBridgeLibrary() {
  char path[2048];
  wsprintfA(path, "%s%s", settings.runnerDirectory, tldll::kLibraryName);
  HMODULE library = LoadLibraryA(path);
  if (!library) ReportLibraryLoadFailure(IDS_UNABLE_TO_LOAD_LIBRARY, path);
  if (const char* missing = tldll::ImportExports(library, &bridge))
    ReportFatalError(IDS_UNABLE_TO_LOCATE_PROCEDURE_IN_DLL_LOCATED_AT, missing, path);
  outputDelivered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!outputDelivered) ReportFatalError(IDS_UNABLE_TO_CREATE_THREAD);
}

void CaptureStandardOutput() {
  if (HANDLE ownError = bridge.captureStandardOutput()) SetStdHandle(STD_ERROR_HANDLE, ownError);
}

void DeliverOutputLine(const char* text, int32_t length) {
  if (captureException) AppendToTextBuffer(&exceptionText, text, length);
  if (OutputReachesConsole()) SendOutputToConsole(text, length);
  if (!settings.outputRedirected) return;
  if (printJob) {
    AppendToTextBuffer(&printText, text, length);
  } else if (outputFile) {
    fwrite(text, 1, static_cast<size_t>(length), outputFile);
    fflush(outputFile);
  }
}

DWORD WINAPI IoBridgeThread(LPVOID) {
  HANDLE needALine = CreateEventA(nullptr, TRUE, FALSE, tldll::kNeedALine);
  HANDLE haveALine = CreateEventA(nullptr, TRUE, FALSE, tldll::kHaveALine);
  if (!needALine || !haveALine) ReportFatalError(IDS_UNABLE_TO_CREATE_THREAD);
  // Output first: a prompt the program printed is shown before its input is asked for.
  HANDLE events[2] = {haveALine, needALine};
  char consoleLine[kConsoleLineBuffer];
  for (;;) {
    DWORD which = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (which != WAIT_OBJECT_0 && which != WAIT_OBJECT_0 + 1) continue;
    bool needALineSignalled = which == WAIT_OBJECT_0 + 1;
    if (SignalNeedsConsole(needALineSignalled)) EnsureConsole();
    if (needALineSignalled) {
      ResetEvent(needALine);
      AnswerLineRequest(consoleLine);
    } else {
      deliveringOutput = 1;
      ResetEvent(haveALine);
      FetchAndDeliverOutput();
      ++deliveries;
      deliveringOutput = 0;
      SetEvent(outputDelivered);
    }
  }
}

// Output written before the call is delivered at the latest by the second hand-over that
// completes after it (the first may be one already under way), so a thread that keeps printing
// cannot hold the end of the run back.
void WaitUntilOutputDelivered() {
  const uint32_t start = deliveries;
  while ((bridge.outputPending() || deliveringOutput) && !waitingForInput && deliveries - start < 2)
    WaitForSingleObject(outputDelivered, 100);
}
