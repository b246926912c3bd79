// The command line: options and their values, the console properties, the redirection files and
// the hand-over of the options through the command pipe.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "contract/ide_link.h"
#include "runner.h"
#include "tlcon.h"

RunnerSettings settings;

namespace {

enum class Direction { Reading, Writing };

char* NextToken(char** cursor) {
  char* p = *cursor;
  while (*p == ' ') ++p;
  if (*p == '\0') {
    *cursor = p;
    return nullptr;
  }
  if (*p == '"' || static_cast<unsigned char>(*p) == 0xFF) {
    char quote = *p;
    char* start = p + 1;
    char* end = strchr(start, quote);
    if (!end) ReportFatalError(IDS_MALFORMED_COMMAND_LINE_OPTION, settings.savedCommandLine);
    *end = '\0';
    *cursor = end + 1;
    return start;
  }
  char* end = strchr(p, ' ');
  if (end) {
    *end = '\0';
    *cursor = end + 1;
  } else {
    *cursor = p + strlen(p);
  }
  return p;
}

char* RequiredToken(char** cursor) {
  char* token = NextToken(cursor);
  if (!token) ReportFatalError(IDS_MALFORMED_COMMAND_LINE_OPTION, settings.savedCommandLine);
  return token;
}

char* NextOptionValue(char** cursor) {
  char* token = RequiredToken(cursor);
  size_t length = strlen(token);
  char* copy = static_cast<char*>(malloc(length + 1));
  if (!copy) ReportFatalError(IDS_OUT_OF_MEMORY_ALLOCATING_SPACE_FOR_STRING, token);
  memcpy(copy, token, length + 1);
  for (char* c = copy; *c; ++c)
    if (*c == '\'') *c = '"';
  return copy;
}

// The lists grow as needed: every argument and parameter the IDE gives reaches the program.
void AppendToList(TextList* list, char* item) {
  if (list->count + 1 >= list->capacity) {
    int32_t grown = list->capacity == 0 ? kListSlots : list->capacity * 2;
    auto** larger = static_cast<char**>(realloc(list->texts, sizeof(char*) * static_cast<size_t>(grown)));
    if (!larger) ReportFatalError(IDS_OUT_OF_MEMORY_ALLOCATING_SPACE_FOR_STRING, item);
    list->texts = larger;
    list->capacity = grown;
  }
  list->texts[list->count++] = item;
  list->texts[list->count] = nullptr;
}

struct PendingOpen {
  const char* name;
  bool reading;
  HANDLE file;
  DWORD error;
};

DWORD WINAPI OpenOnItsOwnThread(LPVOID argument) {
  auto* open = static_cast<PendingOpen*>(argument);
  open->file = CreateFileA(open->name, open->reading ? GENERIC_READ : GENERIC_WRITE,
                           open->reading ? FILE_SHARE_READ : 0, nullptr, open->reading ? OPEN_EXISTING : CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  open->error = GetLastError();
  return 0;
}

// Opening a FIFO waits for its other end, for ever if none comes. The open runs on a thread of
// its own while this one also watches the IDE's terminate request and the IDE's end, which end
// the run at once: the control-signal thread that watches them later does not run yet.
HANDLE OpenWhileWatchingIde(const char* name, bool reading) {
  PendingOpen open{name, reading, INVALID_HANDLE_VALUE, 0};
  HANDLE thread = CreateThread(nullptr, 0, OpenOnItsOwnThread, &open, 0, nullptr);
  if (!thread) ReportFatalError(IDS_UNABLE_TO_CREATE_THREAD);
  HANDLE terminate = OpenEventA(EVENT_ALL_ACCESS, FALSE, ide::kSaysTerminate);
  HANDLE handles[3] = {thread};
  DWORD count = 1;
  if (terminate) handles[count++] = terminate;
  if (settings.ideWaitHandle) handles[count++] = settings.ideWaitHandle;
  DWORD which = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
  // A wait handle that cannot be waited on fails the wait: then the open alone is waited for.
  if (which == WAIT_FAILED) which = WaitForSingleObject(thread, INFINITE);
  if (which != WAIT_OBJECT_0) TerminateRunner();
  if (terminate) CloseHandle(terminate);
  CloseHandle(thread);
  SetLastError(open.error);
  return open.file;
}

FILE* OpenRedirectFile(const char* name, Direction direction) {
  bool reading = direction == Direction::Reading;
  HANDLE file = OpenWhileWatchingIde(name, reading);
  FILE* stream = nullptr;
  if (file != INVALID_HANDLE_VALUE && reading) settings.inputFromDisk = GetFileType(file) == FILE_TYPE_DISK;
  if (file != INVALID_HANDLE_VALUE) {
    stream = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY), reading ? "rb" : "wb");
    if (!stream) {
      SetLastError(static_cast<DWORD>(errno));
      CloseHandle(file);
    }
  }
  if (stream) return stream;

  DWORD code = GetLastError();
  char systemText[512];
  GetSystemErrorText(code, systemText, sizeof systemText);
  ShowStringTableMessage(IDS_EXECUTION_OPEN_FILE_FAILED,
                         reading ? IDS_UNABLE_TO_OPEN_INPUT_FILE_FOR_READ : IDS_UNABLE_TO_OPEN_OUTPUT_FILE_FOR_WRITE, 0,
                         name, systemText, static_cast<int32_t>(code));
  TerminateRunner();
}

// Reads the rest of the options from the command pipe: one text ended by a NUL byte.
char* ReadPipedCommandLine() {
  int32_t capacity = 256;
  int32_t length = 0;
  char* buffer = static_cast<char*>(malloc(static_cast<size_t>(capacity)));
  if (!buffer) ReportFatalError(IDS_OUT_OF_MEMORY_ALLOCATING_SPACE_FOR_STRING, settings.savedCommandLine);
  for (;;) {
    DWORD count = 0;
    // A pipe that ends before its NUL means the IDE could not hand over the options.
    if (!ReadFile(settings.commandPipe, buffer + length, 255, &count, nullptr) || count == 0)
      ReportFatalError(IDS_MALFORMED_COMMAND_LINE_OPTION, settings.savedCommandLine);
    length += static_cast<int32_t>(count);
    if (buffer[length - 1] == '\0') break;
    capacity = length + 256;
    char* grown = static_cast<char*>(realloc(buffer, static_cast<size_t>(capacity)));
    if (!grown) ReportFatalError(IDS_OUT_OF_MEMORY_ALLOCATING_SPACE_FOR_STRING, settings.savedCommandLine);
    buffer = grown;
  }
  buffer[length] = '\0';
  return buffer;
}

// Converts by atoi's rules (leading white space, an optional sign, the digits up to the first
// other character; no digits give 0), into 32 bits: a number beyond them gives the nearest end
// of the range and false.
bool ConvertNumber(const char* token, int32_t* value) {
  const char* p = token;
  while (isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t magnitude = 0;
  bool fits = true;
  for (; isdigit(static_cast<unsigned char>(*p)) && fits; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    fits = magnitude <= (negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX);
  }
  *value = !fits ? (negative ? INT32_MIN : INT32_MAX) : static_cast<int32_t>(negative ? -magnitude : magnitude);
  return fits;
}

// A number for a value without a message of its own.
int32_t NumberValue(const char* token) {
  int32_t value;
  ConvertNumber(token, &value);
  return value;
}

// Handles arrive as decimal numbers and are used as they are: the IDE made them valid here.
HANDLE HandleValue(const char* token) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(NumberValue(token))); }

// A window's handle is a 32-bit number.
HWND WindowValue(const char* token) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(NumberValue(token))));
}

int32_t ParseFlag(const char* token, int messageId) {
  if (token[0] != '\0' && token[1] == '\0') {
    switch (token[0]) {
      case 'Y': case 'y': case 'T': case 't': return 1;
      case 'N': case 'n': case 'F': case 'f': return 0;
      default: break;
    }
  }
  ReportFatalError(messageId, token);
}

int32_t ParseNumber(const char* token, int messageId) {
  int32_t value;
  if (!ConvertNumber(token, &value) || value == 0) ReportFatalError(messageId, token);
  return value;
}

void ParseProperties(char** cursor) {
  ConsoleProperties properties{};
  ParseFlag(RequiredToken(cursor), IDS_BAD_FULLSCREEN_OPTION);  // full screen: read and checked, nothing more
  properties.textRows = ParseNumber(RequiredToken(cursor), IDS_BAD_TEXT_ROWS_OPTION);
  properties.textCols = ParseNumber(RequiredToken(cursor), IDS_BAD_TEXT_COLS_OPTION);
  properties.fontSize = ParseNumber(RequiredToken(cursor), IDS_BAD_FONT_SIZE_OPTION);
  // A face name longer than the field is cut; no face is that long, so the font's own
  // fallback then chooses one.
  strncpy(properties.fontName, RequiredToken(cursor), sizeof properties.fontName - 1);
  properties.caretWidth = ParseNumber(RequiredToken(cursor), IDS_BAD_CARET_WIDTH_OPTION);
  loggingEnabled = ParseFlag(RequiredToken(cursor), IDS_BAD_LOGGING_OPTION);
  settings.logFile = HandleValue(RequiredToken(cursor));
  // window-message logging: read and checked only
  ParseFlag(RequiredToken(cursor), IDS_BAD_WINDOWS_MESSAGE_LOGGING_OPTION);
  properties.dialogFontSize = ParseNumber(RequiredToken(cursor), IDS_BAD_DIALOG_FONT_SIZE_OPTION);
  properties.spacesPerTab = ParseNumber(RequiredToken(cursor), IDS_BAD_SPACES_PER_TAB_OPTION);
  settings.maxHeapMB = NumberValue(RequiredToken(cursor));
  settings.jre13Mode = ParseFlag(RequiredToken(cursor), IDS_BAD_RUNNING_JRE_1_3_OPTION);
  properties.verifyDB = ParseFlag(RequiredToken(cursor), IDS_BAD_VERIFY_DB_OPTION);
  InitConsoleModule(properties);
}

// Splits the applet's parameter text into its non-empty lines, without leading white space.
void SplitAppletParameters(char* text) {
  char* p = text;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (*p == '\0') return;
    char* start = p;
    while (*p != '\0' && *p != '\r' && *p != '\n') ++p;
    bool more = *p != '\0';
    *p = '\0';
    AppendToList(&settings.appletParams, start);
    if (!more) return;
    ++p;
  }
}

void ParseApplet(char** cursor) {
  settings.appletMode = 1;
  settings.appletText1 = NextOptionValue(cursor);
  settings.appletText2 = NextOptionValue(cursor);
  settings.appletNumber1 = NumberValue(RequiredToken(cursor));
  settings.appletNumber2 = NumberValue(RequiredToken(cursor));
  char* parameters = NextOptionValue(cursor);
  SplitAppletParameters(parameters);
  if (settings.appletParams.count == 0) free(parameters);  // otherwise the list points into it
}

void ParseArguments(char** cursor) {
  for (;;) {
    char* value = NextOptionValue(cursor);
    if (strcmp(value, ide::kArgumentsEnd) == 0) {
      free(value);
      return;
    }
    AppendToList(&settings.programArgs, value);
  }
}

void StartPrintJob() {
  settings.outputRedirected = 1;
  printJob = 1;
  free(printText.text);
  printText.text = static_cast<char*>(malloc(10000));
  if (!printText.text) ReportFatalError(IDS_OUT_OF_MEMORY_ALLOCATING_SPACE_FOR_STRING, "print job");
  printText.text[0] = '\0';
  printText.length = 0;
  printText.capacity = 10000;
}

void ParseOption(const char* name, char** cursor) {
  if (strcmp(name, "java") == 0) {
    settings.javaVmPath = NextOptionValue(cursor);
  } else if (strcmp(name, "cp") == 0) {
    settings.classPath = NextOptionValue(cursor);
  } else if (strcmp(name, "class") == 0) {
    settings.className = NextOptionValue(cursor);
  } else if (strcmp(name, "debugvorel") == 0) {
    // accepted for the IDE's sake; it changes nothing
  } else if (strcmp(name, "startindebugger") == 0) {
    settings.startInDebugger = 1;
  } else if (strcmp(name, "applet") == 0) {
    ParseApplet(cursor);
  } else if (strcmp(name, "i") == 0 || strcmp(name, "ii") == 0) {
    char* file = NextOptionValue(cursor);
    settings.inputRedirected = 1;
    if (name[1] == 'i') settings.echoInput = 1;
    inputFile.stream = OpenRedirectFile(file, Direction::Reading);
    free(file);
  } else if (strcmp(name, "o") == 0 || strcmp(name, "oo") == 0) {
    char* file = NextOptionValue(cursor);
    settings.outputRedirected = 1;
    if (name[1] == 'o') settings.outputToConsole = 1;
    outputFile.stream = OpenRedirectFile(file, Direction::Writing);
    free(settings.outputFileName);
    settings.outputFileName = file;
  } else if (strcmp(name, "p") == 0 || strcmp(name, "pp") == 0) {
    StartPrintJob();
    if (name[1] == 'p') settings.outputToConsole = 1;
  } else if (strcmp(name, "args") == 0) {
    ParseArguments(cursor);
  } else if (strcmp(name, "props") == 0) {
    ParseProperties(cursor);
  } else {
    ReportFatalError(IDS_UNKNOWN_COMMAND_LINE_OPTION, name);
  }
}

}  // namespace

void ParseCommandLine(char* commandLine) {
  char* cursor = commandLine;
  char* token = NextToken(&cursor);
  if (token && strcmp(token, ide::kPipeOption) == 0) {
    settings.commandPipe = HandleValue(RequiredToken(&cursor));
    settings.idePipe = HandleValue(RequiredToken(&cursor));
    settings.ideWaitHandle = HandleValue(RequiredToken(&cursor));
    settings.ideWindow = WindowValue(RequiredToken(&cursor));
    cursor = ReadPipedCommandLine();
    token = NextToken(&cursor);
  }
  while (token) {
    if (token[0] != '-' && token[0] != '/')
      ReportFatalError(IDS_MALFORMED_COMMAND_LINE_OPTION, settings.savedCommandLine);
    ParseOption(token + 1, &cursor);
    token = NextToken(&cursor);
  }
}
