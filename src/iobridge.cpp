#include "iobridge.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "file_lines.h"
#include "tlcon.h"

tldll::Imports bridge;
std::atomic<int32_t> waitingForConsoleLine;

namespace {

constexpr int kConsoleLineBuffer = 1024;  // the console's line editor gives at most this much

int32_t inputAtEnd;
int32_t endMarkEchoed;
// The lines last read from the input file: one, or from a file on disk a block of them that the
// bridge serves without asking for each. A line reaches the program whole however long it is:
// cutting it would change what the program reads.
TextBuffer fileLines;
// A read error met after the lines of a block: the program meets it at its next request, once it
// has taken those lines. Empty when none is pending.
char pendingReadError[256];

// For the end of the run: set while a fetched text is being delivered, and while this thread
// reads a line of the input file (a relayed terminal can keep it there; nothing it holds can be
// delivered until the line arrives). A wait for a console line delivers output meanwhile.
std::atomic<int32_t> deliveringOutput{0};
std::atomic<int32_t> waitingForInput{0};
std::atomic<uint32_t> deliveries{0};
HANDLE outputDelivered;
// Set once this thread has made the bridge's events.
HANDLE bridgeEventsMade;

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

// The C library's error code of a stream call that failed.
int LastErrorCode() { return errno != 0 ? errno : EIO; }

void AnswerEndOfInput() {
  inputAtEnd = 1;
  if (settings.echoInput && !endMarkEchoed) {
    endMarkEchoed = 1;
    DeliverOutputLine("^Z\n", 3);
  }
  bridge.setLineToReadLength("", 0);
}

// The program's read fails with the C library's text; the line handed over is empty.
void AnswerReadError(const char* message) {
  bridge.setReadError(message);
  bridge.setLineToReadLength("", 0);
}

// Lines of the input file into fileLines: a block of them from a file on disk, else one, since a
// pipe or a terminal may not have the next line yet. Once the end of the run has taken the input
// file, every read meets the end of input.
void AnswerFromInputFile() {
  if (pendingReadError[0] != '\0') {
    AnswerReadError(pendingReadError);
    pendingReadError[0] = '\0';
    return;
  }
  FILE* input = inputAtEnd ? nullptr : BorrowRedirectionFile(&inputFile);
  if (!input) return AnswerEndOfInput();
  fileLines.length = 0;
  int readError = 0;
  LineBlockResult result = ReadLineBlock(input, &fileLines, settings.inputFromDisk ? kFileLineBlock : 1, &readError);
  if (result == LineBlockResult::kFailed) clearerr(input);
  ReturnRedirectionFile(&inputFile);
  if (result == LineBlockResult::kNoMemory)
    ReportFatalError(IDS_OUT_OF_MEMORY_ALLOCATING_SPACE_FOR_STRING, "an input line");
  if (result == LineBlockResult::kFailed) {
    if (fileLines.length == 0) return AnswerReadError(strerror(readError));
    snprintf(pendingReadError, sizeof pendingReadError, "%s", strerror(readError));
  }
  if (fileLines.length == 0) return AnswerEndOfInput();
  if (settings.inputFromDisk) {
    // The bridge echoes each line as the program takes it.
    bridge.setLinesToRead(fileLines.text, fileLines.length, settings.echoInput);
    return;
  }
  if (settings.echoInput) DeliverOutputLine(fileLines.text, fileLines.length);
  bridge.setLineToReadLength(fileLines.text, fileLines.length);
}

// A failed write or flush ends the run with its report: output must never vanish silently.
void WriteOutputFile(const char* text, int32_t length) {
  FILE* output = BorrowRedirectionFile(&outputFile);
  if (!output) return;  // the run has ended
  size_t count = static_cast<size_t>(length);
  int writeError = fwrite(text, 1, count, output) == count && fflush(output) == 0 ? 0 : LastErrorCode();
  int closeError = ReturnRedirectionFile(&outputFile);
  if (writeError != 0 || closeError != 0) ReportOutputFailure(writeError != 0 ? writeError : closeError);
}

// The flag changes before each announcement, so that a resume in between announces the right
// status; a paused program stays Paused until it is resumed.
int32_t NextConsoleLine(char* buffer) {
  waitingForConsoleLine = 1;
  SetConsoleStatusUnlessPaused(StatusWaitingForInput);
  RequestInputLine(consoleWindow, buffer);
  waitingForConsoleLine = 0;
  SetConsoleStatusUnlessPaused(StatusRunning);
  int32_t length = static_cast<int32_t>(strlen(buffer));
  if (length > 0 && buffer[length - 1] != '\n') buffer[length++] = '\n';
  return length;
}

void AnswerLineRequest(char* consoleLine) {
  if (settings.inputRedirected) {
    waitingForInput = 1;
    AnswerFromInputFile();
    waitingForInput = 0;
    return;
  }
  // Output keeps being delivered while the console waits for the user.
  int32_t length = NextConsoleLine(consoleLine);
  consoleLine[length] = '\0';
  bridge.setLineToReadLength(consoleLine, length);
}

HANDLE haveALine;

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

void DeliverPendingOutput() {
  deliveringOutput = 1;
  ResetEvent(haveALine);
  FetchAndDeliverOutput();
  ++deliveries;
  deliveringOutput = 0;
  SetEvent(outputDelivered);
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
  bridgeEventsMade = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!outputDelivered || !bridgeEventsMade) ReportFatalError(IDS_UNABLE_TO_CREATE_THREAD);
}

void WaitUntilBridgeEventsExist() { WaitForSingleObject(bridgeEventsMade, INFINITE); }

void CaptureStandardOutput() {
  if (HANDLE ownError = bridge.captureStandardOutput()) SetStdHandle(STD_ERROR_HANDLE, ownError);
}

void DeliverOutputLine(const char* text, int32_t length) {
  CaptureOutput(text, length);
  if (OutputReachesConsole()) SendOutputToConsole(text, length);
  if (settings.outputRedirected && !AddToPrintJob(text, length)) WriteOutputFile(text, length);
}

DWORD WINAPI IoBridgeThread(LPVOID) {
  HANDLE needALine = CreateEventA(nullptr, TRUE, FALSE, tldll::kNeedALine);
  haveALine = CreateEventA(nullptr, TRUE, FALSE, tldll::kHaveALine);
  if (!needALine || !haveALine) ReportFatalError(IDS_UNABLE_TO_CREATE_THREAD);
  DeliverOutputWhileWaiting(haveALine, DeliverPendingOutput);
  SetEvent(bridgeEventsMade);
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
      DeliverPendingOutput();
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
