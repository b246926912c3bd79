// The runner's command line: the tokenizer, the option table, the console properties and the
// hand-over through the command pipe, compared with a reference model written from the option
// rules. The command line is the fuzzer's bytes, or "-pipe" with the rest of the options sent
// through a real pipe.
//
// The parser runs here as it runs in the runner, with the runner's routines around it stood in
// for: a fatal report or the end of the run is the end of the parse (the runner would end with
// exit code 0), and whatever the parse allocated is freed then, as the end of the process would.
// No file is ever opened: every redirection file is refused as if access were denied, so the
// fuzzer cannot create or empty files; the unit tests open real ones.
#include <algorithm>
#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "contract/ide_link.h"
#include "runner.h"

namespace {

[[noreturn]] void Finding(const std::string& problem) {
  fprintf(stderr, "command line differs from the model: %s\n", problem.c_str());
  abort();
}

// ---- What the parse did, as the stand-ins saw it.

struct ProcessEnded {};  // thrown where the runner's process would end

struct Observed {
  int messageId = 0;         // the fatal report's message or the refused file's box text
  std::string insert;        // its first insert
  std::vector<std::string> consoleProperties;  // each hand-over to the console module, as text
  std::vector<std::string> readHandles;        // handles the parse read from
};

Observed observed;
int commandPipeDescriptor = -1;  // the one descriptor the parse may read
thread_local DWORD lastError;

std::string Describe(const ConsoleProperties& p) {
  char text[1200];
  snprintf(text, sizeof text, "dialog %d tab %d verify %d rows %d cols %d size %d caret %d font [%.1023s]",
           p.dialogFontSize, p.spacesPerTab, p.verifyDB, p.textRows, p.textCols, p.fontSize, p.caretWidth,
           p.fontName);
  return text;
}

// ---- Every allocation of one parse, freed when it ends as the process's end would free them.

// Only the parsing thread records; libFuzzer's own threads allocate too.
thread_local bool recording;
thread_local bool inHook;
std::unordered_set<const volatile void*>* allocations;

void RecordAllocation(const volatile void* pointer, size_t) {
  if (!recording || inHook) return;
  inHook = true;
  allocations->insert(pointer);
  inHook = false;
}

void RecordFree(const volatile void* pointer) {
  if (!recording || inHook) return;
  inHook = true;
  allocations->erase(pointer);
  inHook = false;
}

// The harness's own allocations inside the parse (a report's text) are not the parse's.
struct HarnessWork {
  HarnessWork() { recording = false; }
  ~HarnessWork() { recording = true; }
};

void FreeWhatTheParseLeft() {
  recording = false;
  for (const volatile void* pointer : *allocations) free(const_cast<void*>(pointer));
  allocations->clear();
}

}  // namespace

// ---- The runner's routines and the layer's calls that the parser uses.

std::atomic<int32_t> loggingEnabled;
RedirectionFile inputFile;
RedirectionFile outputFile;
std::atomic<int32_t> printJob;
TextBuffer printText;

namespace {

// A message and its first insert, which is the text each of the parser's messages names.
void ObserveMessage(int messageId, va_list inserts) {
  HarnessWork harness;
  observed.messageId = messageId;
  observed.insert = va_arg(inserts, const char*);
}

}  // namespace

[[noreturn]] void ReportFatalError(int messageId, ...) {
  va_list inserts;
  va_start(inserts, messageId);
  ObserveMessage(messageId, inserts);
  va_end(inserts);
  throw ProcessEnded{};
}

[[noreturn]] void TerminateRunner() { throw ProcessEnded{}; }

int ShowStringTableMessage(int, int textId, UINT style, ...) {
  va_list inserts;
  va_start(inserts, style);
  ObserveMessage(textId, inserts);
  va_end(inserts);
  return 0;
}

void GetSystemErrorText(DWORD code, char* buffer, int size) { snprintf(buffer, static_cast<size_t>(size), "%s", strerror(static_cast<int>(code))); }

void InitConsoleModule(ConsoleProperties properties) {
  HarnessWork harness;
  observed.consoleProperties.push_back(Describe(properties));
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

HANDLE CreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_HANDLE_VALUE;
}

// The open of a redirection file runs on a thread of its own; here it runs at once, and the
// wait for it ends with it. No IDE is there to ask for the run's end meanwhile.
HANDLE const kOpeningThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7e57));

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE routine, LPVOID argument, DWORD, LPDWORD) {
  routine(argument);
  return kOpeningThread;
}
HANDLE OpenEventA(DWORD, BOOL, LPCSTR) { return nullptr; }
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL, DWORD) {
  if (count == 0 || handles[0] != kOpeningThread) Finding("a wait for the opening missed its thread");
  return WAIT_OBJECT_0;
}
DWORD WaitForSingleObject(HANDLE handle, DWORD) {
  if (handle != kOpeningThread) Finding("a wait for a handle that was never made");
  return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE handle) {
  if (handle != kOpeningThread) Finding("a handle was closed that was never opened");
  return TRUE;
}
DWORD GetFileType(HANDLE) { Finding("the type of a refused file was asked for"); }
int _open_osfhandle(intptr_t, int) { Finding("a refused file was turned into a descriptor"); }
FILE* _fdopen(int, const char*) { Finding("a refused file was turned into a stream"); }

// Reads the harness's pipe for real; any other handle is refused, as one that is not open would be.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED) {
  const auto descriptor = static_cast<int>(reinterpret_cast<intptr_t>(file));
  {
    HarnessWork harness;
    observed.readHandles.push_back(std::to_string(descriptor));
  }
  if (descriptor != commandPipeDescriptor || descriptor < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const ssize_t count = read(descriptor, buffer, bytesToRead);
  if (count < 0) {
    SetLastError(static_cast<DWORD>(errno));
    return FALSE;
  }
  *bytesRead = static_cast<DWORD>(count);
  return TRUE;
}

namespace {

// ---- The reference model.

struct ModelEnded {};

struct Expected {
  int messageId = 0;
  std::string insert;
  std::vector<std::string> consoleProperties;
  std::vector<std::string> readHandles;
  std::optional<std::string> javaVmPath, classPath, className, appletText1, appletText2;
  int32_t startInDebugger = 0, appletMode = 0, appletNumber1 = 0, appletNumber2 = 0;
  std::vector<std::string> appletParams, programArgs;
  int32_t inputRedirected = 0, echoInput = 0, outputRedirected = 0, outputToConsole = 0, printJob = 0;
  int32_t loggingEnabled = 0, maxHeapMB = 0, jre13Mode = 0;
  intptr_t logFile = 0, commandPipe = 0, idePipe = 0, ideWaitHandle = 0;
  uint32_t ideWindow = 0;
};

class Model {
 public:
  Model(std::string commandLine, std::string piped, int pipeDescriptor)
      : saved_(commandLine.c_str()), text_(commandLine.c_str()), piped_(std::move(piped)), pipeDescriptor_(pipeDescriptor) {}

  Expected Run() {
    try {
      Parse();
    } catch (const ModelEnded&) {
    }
    return result_;
  }

 private:
  [[noreturn]] void End(int messageId, const std::string& insert) {
    result_.messageId = messageId;
    result_.insert = insert;
    throw ModelEnded{};
  }

  // Space ends a token, a double quotation mark or the byte 0xFF quotes one up to the next of
  // the same character.
  std::optional<std::string> Token() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    if (at_ >= text_.size()) return std::nullopt;
    const char first = text_[at_];
    if (first == '"' || static_cast<unsigned char>(first) == 0xFF) {
      const size_t close = text_.find(first, at_ + 1);
      if (close == std::string::npos) End(IDS_MALFORMED_COMMAND_LINE_OPTION, saved_);
      std::string token = text_.substr(at_ + 1, close - at_ - 1);
      at_ = close + 1;
      return token;
    }
    const size_t space = text_.find(' ', at_);
    std::string token = text_.substr(at_, space == std::string::npos ? std::string::npos : space - at_);
    at_ = space == std::string::npos ? text_.size() : space + 1;
    return token;
  }

  std::string Required() {
    std::optional<std::string> token = Token();
    if (!token) End(IDS_MALFORMED_COMMAND_LINE_OPTION, saved_);
    return *token;
  }

  std::string Value() {
    std::string value = Required();
    for (char& c : value)
      if (c == '\'') c = '"';
    return value;
  }

  // Decimal as atoi reads it, kept to 32 bits: beyond them the nearest end of the range.
  static int64_t WideNumber(const std::string& token) { return strtoll(token.c_str(), nullptr, 10); }
  static bool Fits(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }
  static int32_t Number(const std::string& token) {
    return static_cast<int32_t>(std::clamp<int64_t>(WideNumber(token), INT32_MIN, INT32_MAX));
  }

  int32_t Flag(int messageId) {
    const std::string token = Required();
    if (token == "Y" || token == "y" || token == "T" || token == "t") return 1;
    if (token == "N" || token == "n" || token == "F" || token == "f") return 0;
    End(messageId, token);
  }

  int32_t NonZero(int messageId) {
    const std::string token = Required();
    const int64_t value = WideNumber(token);
    if (value == 0 || !Fits(value)) End(messageId, token);
    return static_cast<int32_t>(value);
  }

  void Properties() {
    ConsoleProperties p{};
    Flag(IDS_BAD_FULLSCREEN_OPTION);
    p.textRows = NonZero(IDS_BAD_TEXT_ROWS_OPTION);
    p.textCols = NonZero(IDS_BAD_TEXT_COLS_OPTION);
    p.fontSize = NonZero(IDS_BAD_FONT_SIZE_OPTION);
    const std::string face = Required();
    strncpy(p.fontName, face.c_str(), sizeof p.fontName - 1);
    p.caretWidth = NonZero(IDS_BAD_CARET_WIDTH_OPTION);
    result_.loggingEnabled = Flag(IDS_BAD_LOGGING_OPTION);
    result_.logFile = Number(Required());
    Flag(IDS_BAD_WINDOWS_MESSAGE_LOGGING_OPTION);
    p.dialogFontSize = NonZero(IDS_BAD_DIALOG_FONT_SIZE_OPTION);
    p.spacesPerTab = NonZero(IDS_BAD_SPACES_PER_TAB_OPTION);
    result_.maxHeapMB = Number(Required());
    result_.jre13Mode = Flag(IDS_BAD_RUNNING_JRE_1_3_OPTION);
    p.verifyDB = Flag(IDS_BAD_VERIFY_DB_OPTION);
    result_.consoleProperties.push_back(Describe(p));
  }

  // The non-empty lines of the text, each without its leading white space.
  void AppletParameters(const std::string& text) {
    size_t i = 0;
    for (;;) {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
      if (i >= text.size()) return;
      const size_t end = text.find_first_of("\r\n", i);
      result_.appletParams.push_back(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
      if (end == std::string::npos) return;
      i = end + 1;
    }
  }

  void Option(const std::string& name) {
    if (name == "java") {
      result_.javaVmPath = Value();
    } else if (name == "cp") {
      result_.classPath = Value();
    } else if (name == "class") {
      result_.className = Value();
    } else if (name == "debugvorel") {
    } else if (name == "startindebugger") {
      result_.startInDebugger = 1;
    } else if (name == "applet") {
      result_.appletMode = 1;
      result_.appletText1 = Value();
      result_.appletText2 = Value();
      result_.appletNumber1 = Number(Required());
      result_.appletNumber2 = Number(Required());
      AppletParameters(Value());
    } else if (name == "i" || name == "ii") {
      const std::string file = Value();
      result_.inputRedirected = 1;
      if (name == "ii") result_.echoInput = 1;
      End(IDS_UNABLE_TO_OPEN_INPUT_FILE_FOR_READ, file);  // refused by the stand-in for the file system
    } else if (name == "o" || name == "oo") {
      const std::string file = Value();
      result_.outputRedirected = 1;
      if (name == "oo") result_.outputToConsole = 1;
      End(IDS_UNABLE_TO_OPEN_OUTPUT_FILE_FOR_WRITE, file);
    } else if (name == "p" || name == "pp") {
      result_.outputRedirected = 1;
      result_.printJob = 1;
      if (name == "pp") result_.outputToConsole = 1;
    } else if (name == "args") {
      for (std::string value = Value(); value != ide::kArgumentsEnd; value = Value()) result_.programArgs.push_back(value);
    } else if (name == "props") {
      Properties();
    } else {
      End(IDS_UNKNOWN_COMMAND_LINE_OPTION, name);
    }
  }

  // The pipe is read 255 bytes at a time until a read ends with a NUL.
  void TakePipedOptions() {
    const intptr_t handle = result_.commandPipe;
    size_t taken = 0;
    for (;;) {
      result_.readHandles.push_back(std::to_string(static_cast<int>(handle)));
      if (handle != pipeDescriptor_ || handle < 0 || taken >= piped_.size())
        End(IDS_MALFORMED_COMMAND_LINE_OPTION, saved_);
      const size_t count = std::min<size_t>(255, piped_.size() - taken);
      taken += count;
      if (piped_[taken - 1] == '\0') break;
    }
    text_ = piped_.substr(0, taken).c_str();
    at_ = 0;
  }

  void Parse() {
    std::optional<std::string> token = Token();
    if (token == ide::kPipeOption) {
      result_.commandPipe = Number(Required());
      result_.idePipe = Number(Required());
      result_.ideWaitHandle = Number(Required());
      result_.ideWindow = static_cast<uint32_t>(Number(Required()));
      TakePipedOptions();
      token = Token();
    }
    for (; token; token = Token()) {
      if ((*token)[0] != '-' && (*token)[0] != '/') End(IDS_MALFORMED_COMMAND_LINE_OPTION, saved_);
      Option(token->substr(1));
    }
  }

  std::string saved_;
  std::string text_;
  size_t at_ = 0;
  std::string piped_;
  intptr_t pipeDescriptor_;
  Expected result_;
};

// ---- Running the parser and comparing.

std::vector<std::string> Texts(const TextList& list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list.count; ++i) texts.emplace_back(list.texts[i]);
  if (list.count > 0 && list.texts[list.count] != nullptr) Finding("a list does not end with a null entry");
  return texts;
}

std::optional<std::string> Text(const char* text) { return text ? std::optional<std::string>(text) : std::nullopt; }

template <typename T>
void Same(const char* what, const T& expected, const T& actual) {
  if (!(expected == actual)) Finding(what);
}

void Same(const char* what, const std::string& expected, const std::string& actual) {
  if (expected != actual) Finding(std::string(what) + ": expected \"" + expected + "\", got \"" + actual + "\"");
}

void CompareSettings(const Expected& e) {
  Same("javaVmPath", e.javaVmPath, Text(settings.javaVmPath));
  Same("classPath", e.classPath, Text(settings.classPath));
  Same("className", e.className, Text(settings.className));
  Same("startInDebugger", e.startInDebugger, settings.startInDebugger);
  Same("appletMode", e.appletMode, settings.appletMode);
  Same("appletText1", e.appletText1, Text(settings.appletText1));
  Same("appletText2", e.appletText2, Text(settings.appletText2));
  Same("appletNumber1", e.appletNumber1, settings.appletNumber1);
  Same("appletNumber2", e.appletNumber2, settings.appletNumber2);
  Same("appletParams", e.appletParams, Texts(settings.appletParams));
  Same("programArgs", e.programArgs, Texts(settings.programArgs));
  Same("inputRedirected", e.inputRedirected, settings.inputRedirected);
  Same("echoInput", e.echoInput, settings.echoInput);
  Same("outputRedirected", e.outputRedirected, settings.outputRedirected);
  Same("outputToConsole", e.outputToConsole, settings.outputToConsole);
  Same("printJob", e.printJob, printJob.load());
  if (printJob && (printText.capacity != 10000 || printText.length != 0 || !printText.text || printText.text[0]))
    Finding("the print job's buffer is not a new one of 10000 bytes");
  Same("loggingEnabled", e.loggingEnabled, loggingEnabled.load());
  Same("logFile", e.logFile, reinterpret_cast<intptr_t>(settings.logFile));
  Same("maxHeapMB", e.maxHeapMB, settings.maxHeapMB);
  Same("jre13Mode", e.jre13Mode, settings.jre13Mode);
  Same("commandPipe", e.commandPipe, reinterpret_cast<intptr_t>(settings.commandPipe));
  Same("idePipe", e.idePipe, reinterpret_cast<intptr_t>(settings.idePipe));
  Same("ideWaitHandle", e.ideWaitHandle, reinterpret_cast<intptr_t>(settings.ideWaitHandle));
  Same("ideWindow", static_cast<uintptr_t>(e.ideWindow), reinterpret_cast<uintptr_t>(settings.ideWindow));
}

void ResetSettings() {
  settings = RunnerSettings{};
  printJob = 0;
  printText = TextBuffer{};
  inputFile = outputFile = RedirectionFile{};
  loggingEnabled = 0;
  observed = Observed{};
}

void Check(const std::string& commandLine, const std::string& piped) {
  const Expected expected = Model(commandLine, piped, commandPipeDescriptor).Run();

  std::string line = commandLine.c_str();  // the process's command line ends at its first NUL
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  settings.savedCommandLine = line.data();
  recording = true;
  try {
    ParseCommandLine(buffer.data());
  } catch (const ProcessEnded&) {
  }
  recording = false;

  Same("the message that ended the parse", expected.messageId, observed.messageId);
  Same("the message's insert", expected.insert, observed.insert);
  Same("the console properties handed over", expected.consoleProperties, observed.consoleProperties);
  Same("the handles read", expected.readHandles, observed.readHandles);
  if (expected.messageId == 0) CompareSettings(expected);
  FreeWhatTheParseLeft();
  ResetSettings();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static std::unordered_set<const volatile void*> live;
  allocations = &live;
  __sanitizer_install_malloc_and_free_hooks(RecordAllocation, RecordFree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    Check(input.ConsumeRemainingBytesAsString(), "");
    return 0;
  }
  // "-pipe" and its four numbers, then text the parser must not read, and the options that
  // arrive through the pipe, whose writer then closes it.
  int descriptors[2];
  if (pipe2(descriptors, O_CLOEXEC) != 0) Finding("no pipe");
  commandPipeDescriptor = descriptors[0];
  std::string commandLine = std::string(ide::kPipeOption) + " " + std::to_string(descriptors[0]);
  for (int i = 0; i < 3; ++i) commandLine += " " + std::to_string(input.ConsumeIntegral<int32_t>());
  commandLine += " " + input.ConsumeRandomLengthString(32);
  std::string piped = input.ConsumeRemainingBytesAsString();
  piped.resize(std::min<size_t>(piped.size(), 60000));  // within what a pipe holds unread
  if (write(descriptors[1], piped.data(), piped.size()) != static_cast<ssize_t>(piped.size())) Finding("short pipe write");
  close(descriptors[1]);
  Check(commandLine, piped);
  close(descriptors[0]);
  commandPipeDescriptor = -1;
  return 0;
}
