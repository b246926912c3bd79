// A stand-in for the runner around tldll.dll and the support jar: it creates the two events,
// loads the bridge, creates a real VM, calls vorel/VorelSetUp.initialize and the program, and
// plays the runner's I/O thread. What it sees is written to a transcript that the tests read:
//   "O <n>\n" followed by n bytes   output handed over by one DLL_GetWrittenLine
//   "R\n"                             the bridge asked for an input line
//   "P\n" "Q\n" "U\n"                 paused; all output before the pause fetched; resuming
//   "X\n"                             the VM's exit hook ran: the program ended the VM
//   "F <n>\n" followed by n bytes     initialize failed with this exception
//   "E\n"                             the run is over
// With --output FILE the output goes to that file instead, written and flushed per block as the
// runner does for an output file. With --blocks BOUND the input is answered as the runner answers
// a file on disk, in blocks of whole lines read by the runner's own reader (--echo: echoed by the
// bridge); --fail-after N makes the input's reads fail with EIO once N bytes were read.
#include <dlfcn.h>
#include <fcntl.h>
#include <jni.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "contract/tldll.h"
#include "file_lines.h"
#include "javavm.h"
#include "win32.h"

namespace {

struct Options {
  std::string classPath;
  std::string className;
  std::string transcript;
  std::string output;
  std::string input;
  std::optional<std::string> readError;
  int blockBound = 0;
  bool echo = false;
  long failAfter = -1;
  std::string log;
  std::string pauseOn;
  bool noEvents = false;
  bool printProperties = false;
  bool applet = false;
  int appletWidth = 0;
  int appletHeight = 0;
  std::string appletText1;
  std::string appletText2;
  std::vector<std::string> appletParams;
  std::vector<std::string> programArgs;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "bridge_harness: %s\n", message.c_str());
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) Fail(std::string("missing value after ") + argv[i]);
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    if (name == "--classpath") options.classPath = value(i);
    else if (name == "--class") options.className = value(i);
    else if (name == "--transcript") options.transcript = value(i);
    else if (name == "--output") options.output = value(i);
    else if (name == "--input") options.input = value(i);
    else if (name == "--read-error") options.readError = value(i);
    else if (name == "--blocks") options.blockBound = std::atoi(value(i).c_str());
    else if (name == "--echo") options.echo = true;
    else if (name == "--fail-after") options.failAfter = std::atol(value(i).c_str());
    else if (name == "--log") options.log = value(i);
    else if (name == "--pause-on") options.pauseOn = value(i);
    else if (name == "--no-events") options.noEvents = true;
    else if (name == "--print-props") options.printProperties = true;
    else if (name == "--applet") {
      options.applet = true;
      options.appletWidth = std::atoi(value(i).c_str());
      options.appletHeight = std::atoi(value(i).c_str());
      options.appletText1 = value(i);
      options.appletText2 = value(i);
    } else if (name == "--param") options.appletParams.push_back(value(i));
    else if (name == "--") {
      options.programArgs.assign(argv + i + 1, argv + argc);
      break;
    } else Fail("unknown option " + std::string(name));
  }
  if (options.className.empty()) Fail("--class is required");
  return options;
}

// ---- The transcript, written by several threads.
class Transcript {
 public:
  void Open(const std::string& path) {
    if (path.empty()) return;
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0) Fail("cannot create the transcript " + path);
  }
  void Mark(char kind) { Write(std::string(1, kind) + "\n"); }
  void Record(char kind, std::string_view bytes) {
    Write(std::string(1, kind) + " " + std::to_string(bytes.size()) + "\n" + std::string(bytes));
  }

 private:
  void Write(const std::string& text) {
    std::lock_guard guard(lock_);
    if (fd_ < 0) return;
    DWORD written;
    WriteFile(reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd_)), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
  }
  std::mutex lock_;
  int fd_ = -1;
};

// ---- The bridge's exports.
using BridgeExports = tldll::Imports;

BridgeExports LoadBridge() {
  std::string path = std::string(TOLVANE_BRIDGE_DIR) + "/" + tldll::kLibraryName;
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) Fail("cannot load " + path + ": " + dlerror());
  BridgeExports bridge{};
  if (const char* missing = tldll::ImportExports(library, &bridge))
    Fail(std::string(tldll::kLibraryName) + " does not export " + missing);
  return bridge;
}

// ---- State shared by the harness's threads. It is never destroyed: when the program calls
// System.exit the VM ends the process while the I/O thread may still be using it.
struct Harness {
  Options options;
  BridgeExports bridge;
  Transcript transcript;
  JavaVM* javaVm = nullptr;
  std::atomic<bool> mainReturned{false};
  std::mutex deliveredLock;
  std::condition_variable delivered;  // notified after each block of output is recorded
  std::string allOutput;              // guarded by deliveredLock
  bool pauseRequested = false;        // guarded by deliveredLock
  bool exiting = false;               // guarded by deliveredLock
};
Harness& harness = *std::make_unique<Harness>().release();
Options& options = harness.options;
BridgeExports& bridge = harness.bridge;
Transcript& transcript = harness.transcript;

// Waits until the bridge has nothing left to hand over and the last block has been recorded.
void WaitUntilOutputDrained() {
  std::unique_lock guard(harness.deliveredLock);
  while (bridge.outputPending()) harness.delivered.wait_for(guard, std::chrono::milliseconds(10));
}

// ---- The I/O thread.

// A stream over the input file whose reads fail with EIO once `failAfter` bytes were read: a
// device going bad in the middle of the file.
struct FailingFile {
  FILE* file;
  long left;
};

ssize_t ReadUntilFailure(void* cookie, char* buffer, size_t size) {
  auto* failing = static_cast<FailingFile*>(cookie);
  if (failing->left <= 0) {
    errno = EIO;
    return -1;
  }
  size_t count = std::fread(buffer, 1, std::min(size, static_cast<size_t>(failing->left)), failing->file);
  failing->left -= static_cast<long>(count);
  return static_cast<ssize_t>(count);
}

class InputLines {
 public:
  void Open(const std::string& path) {
    if (path.empty()) return;
    if (!(file_ = std::fopen(path.c_str(), "rb"))) Fail("cannot open the input " + path);
    if (options.failAfter < 0) return;
    failing_ = FailingFile{file_, options.failAfter};
    cookie_io_functions_t io{ReadUntilFailure, nullptr, nullptr, nullptr};
    if (!(file_ = fopencookie(&failing_, "rb", io))) Fail("fopencookie failed");
  }
  // The next line with its "\n", or empty at end of input.
  std::string Next() {
    if (!file_) return {};
    std::string line;
    int c;
    while ((c = std::fgetc(file_)) != EOF) {
      line += static_cast<char>(c);
      if (c == '\n') break;
    }
    if (!line.empty() && line.back() != '\n') line += '\n';
    return line;
  }
  // Answers a request as the runner does for a file on disk: a block of whole lines; a read
  // error after some lines reaches the program at its next request.
  void AnswerWithBlock() {
    if (!pendingError_.empty()) {
      bridge.setReadError(pendingError_.c_str());
      pendingError_.clear();
    } else if (file_) {
      block_.length = 0;
      int readError = 0;
      if (ReadLineBlock(file_, &block_, options.blockBound, &readError) == LineBlockResult::kFailed) {
        clearerr(file_);
        pendingError_ = std::strerror(readError);
      }
      if (block_.length > 0) {
        bridge.setLinesToRead(block_.text, block_.length, options.echo ? 1 : 0);
        return;
      }
      if (!pendingError_.empty()) return AnswerWithBlock();
    }
    bridge.setLineToReadLength("", 0);
  }

 private:
  FILE* file_ = nullptr;
  FailingFile failing_{};
  TextBuffer block_{};
  std::string pendingError_;
};

void DeliverOutput(FILE* outputFile) {
  HGLOBAL block = bridge.getWrittenLine();
  if (!block) Fail("DLL_GetWrittenLine returned no block");
  std::string_view text(static_cast<const char*>(block), tldll::WrittenLength(block));
  if (outputFile) {
    std::fwrite(text.data(), 1, text.size(), outputFile);
    std::fflush(outputFile);
  } else {
    transcript.Record('O', text);
  }
  {
    std::lock_guard guard(harness.deliveredLock);
    if (!options.pauseOn.empty() && !harness.pauseRequested) {
      harness.allOutput += text;
      harness.pauseRequested = harness.allOutput.find(options.pauseOn) != std::string::npos;
    }
  }
  harness.delivered.notify_all();
  if (GlobalFree(block) != nullptr) Fail("GlobalFree refused the output block");
}

void IoThread(HANDLE needALine, HANDLE haveALine, HANDLE stop) {
  FILE* outputFile = nullptr;
  if (!options.output.empty() && !(outputFile = std::fopen(options.output.c_str(), "wb")))
    Fail("cannot create the output " + options.output);
  InputLines input;
  input.Open(options.input);
  // Output first, as the runner does: a prompt is taken before the line it asks for.
  HANDLE handles[3] = {haveALine, needALine, stop};
  for (;;) {
    DWORD which = WaitForMultipleObjects(3, handles, FALSE, INFINITE);
    if (which == WAIT_OBJECT_0 + 1) {
      ResetEvent(needALine);
      transcript.Mark('R');
      if (options.blockBound > 0) {
        input.AnswerWithBlock();
        continue;
      }
      std::string line = input.Next();
      if (line.empty() && options.readError) bridge.setReadError(options.readError->c_str());
      bridge.setLineToReadLength(line.data(), static_cast<int>(line.size()));
    } else if (which == WAIT_OBJECT_0) {
      ResetEvent(haveALine);
      DeliverOutput(outputFile);
    } else if (which == WAIT_OBJECT_0 + 2) {
      break;
    } else {
      Fail("the I/O thread's wait failed");
    }
  }
  if (outputFile) std::fclose(outputFile);
}

// ---- Java calls.
std::string PendingExceptionText(JNIEnv* env) {
  jthrowable exception = env->ExceptionOccurred();
  if (!exception) return {};
  env->ExceptionClear();
  jclass throwable = env->FindClass("java/lang/Throwable");
  jmethodID toString = env->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
  auto text = static_cast<jstring>(env->CallObjectMethod(exception, toString));
  const char* chars = env->GetStringUTFChars(text, nullptr);
  std::string result = chars;
  env->ReleaseStringUTFChars(text, chars);
  return result;
}

jclass RequireClass(JNIEnv* env, const char* name) {
  jclass type = env->FindClass(name);
  if (!type) Fail(std::string("class not found: ") + name + " " + PendingExceptionText(env));
  return type;
}

void CallStatic(JNIEnv* env, const char* className, const char* method, const char* signature) {
  jclass type = RequireClass(env, className);
  jmethodID id = env->GetStaticMethodID(type, method, signature);
  if (!id) Fail(std::string("method not found: ") + className + "." + method);
  env->CallStaticVoidMethod(type, id);
}

jobjectArray StringArray(JNIEnv* env, const std::vector<std::string>& texts) {
  jobjectArray array = env->NewObjectArray(static_cast<jsize>(texts.size()), RequireClass(env, "java/lang/String"), nullptr);
  for (size_t i = 0; i < texts.size(); ++i)
    env->SetObjectArrayElement(array, static_cast<jsize>(i), env->NewStringUTF(texts[i].c_str()));
  return array;
}

void RunMain(JNIEnv* env) {
  jclass program = RequireClass(env, options.className.c_str());
  jmethodID main = env->GetStaticMethodID(program, "main", "([Ljava/lang/String;)V");
  if (!main) Fail("no main in " + options.className);
  env->CallStaticVoidMethod(program, main, StringArray(env, options.programArgs));
  if (env->ExceptionCheck()) env->ExceptionDescribe();
  CallStatic(env, "kru/Console", "mainReturned", "()V");
}

void RunApplet(JNIEnv* env) {
  jclass program = RequireClass(env, options.className.c_str());
  jobject applet = env->NewObject(program, env->GetMethodID(program, "<init>", "()V"));
  if (!applet) Fail("the applet could not be made: " + PendingExceptionText(env));
  jclass setUp = RequireClass(env, "vorel/VorelSetUp");
  jmethodID runApplet = env->GetStaticMethodID(
      setUp, "runApplet", "(Ljava/applet/Applet;II[Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
  if (!runApplet) Fail("no runApplet in vorel/VorelSetUp");
  env->CallStaticVoidMethod(setUp, runApplet, applet, options.appletWidth, options.appletHeight,
                            StringArray(env, options.appletParams), env->NewStringUTF(options.appletText1.c_str()),
                            env->NewStringUTF(options.appletText2.c_str()));
  if (env->ExceptionCheck()) env->ExceptionDescribe();
}

// Pauses the program once the output shows options.pauseOn, holds it paused for a while, then
// resumes it: on a thread of its own attached to the VM, as the runner's pause worker is.
void PauseController() {
  {
    std::unique_lock guard(harness.deliveredLock);
    harness.delivered.wait(guard, [] { return harness.pauseRequested || harness.mainReturned || harness.exiting; });
    if (!harness.pauseRequested || harness.exiting) return;
  }
  JNIEnv* env = nullptr;
  if (harness.javaVm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) Fail("cannot attach");
  CallStatic(env, "vorel/VorelSetUp", "pauseJavaThreads", "()V");
  if (env->ExceptionCheck()) Fail("pauseJavaThreads threw " + PendingExceptionText(env));
  transcript.Mark('P');
  WaitUntilOutputDrained();
  transcript.Mark('Q');
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  transcript.Mark('U');
  CallStatic(env, "vorel/VorelSetUp", "resumeJavaThreads", "()V");
  if (env->ExceptionCheck()) Fail("resumeJavaThreads threw " + PendingExceptionText(env));
  harness.javaVm->DetachCurrentThread();
}

// The VM calls its exit hook when the program ends it (System.exit, Runtime.halt), never when it
// is destroyed: the program's output must still reach us. The VM exits once this returns.
void JNICALL VmExitHook(jint) {
  {
    std::lock_guard guard(harness.deliveredLock);
    harness.exiting = true;
  }
  harness.delivered.notify_all();
  transcript.Mark('X');
  WaitUntilOutputDrained();
  transcript.Mark('E');
}

JNIEnv* CreateVm() {
  JavaVmLibrary library = LoadJavaVmLibrary(TOLVANE_JVM_LIBRARY);
  if (!library.module) Fail(std::string("cannot load the VM: ") + dlerror());
  if (!library.create) Fail(std::string("no ") + kCreateJavaVmExport);
  std::string classPath = "-Djava.class.path=" + std::string(TOLVANE_SUPPORT_JAR);
  if (!options.classPath.empty()) classPath += ":" + options.classPath;
  std::string libraryPath = "-Djava.library.path=" + std::string(TOLVANE_BRIDGE_DIR);
  char* vmOptions[] = {classPath.data(), libraryPath.data()};
  JNIEnv* env = nullptr;
  if (CreateJavaVm(library, JNI_VERSION_1_4, vmOptions, 2, &harness.javaVm, &env, {nullptr, VmExitHook, nullptr}) < 0)
    Fail("the VM could not be created");
  return env;
}

}  // namespace

int main(int argc, char** argv) {
  options = ParseOptions(argc, argv);
  transcript.Open(options.transcript);

  HANDLE needALine = nullptr;
  HANDLE haveALine = nullptr;
  if (!options.noEvents) {
    needALine = CreateEventA(nullptr, TRUE, FALSE, tldll::kNeedALine);
    haveALine = CreateEventA(nullptr, TRUE, FALSE, tldll::kHaveALine);
    if (!needALine || !haveALine) Fail("cannot create the events");
  }
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);

  bridge = LoadBridge();
  HANDLE logFile = nullptr;
  if (!options.log.empty()) {
    logFile = CreateFileA(options.log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (logFile == INVALID_HANDLE_VALUE) Fail("cannot create the log " + options.log);
  }
  bridge.setLogging(logFile ? 1 : 0, logFile);

  std::thread io;
  if (!options.noEvents) io = std::thread(IoThread, needALine, haveALine, stop);
  JNIEnv* env = CreateVm();
  std::thread pauser(PauseController);

  CallStatic(env, "vorel/VorelSetUp", "initialize", "()V");
  std::string failure = PendingExceptionText(env);
  if (!failure.empty()) {
    transcript.Record('F', failure);
  } else {
    if (options.printProperties) CallStatic(env, "DoPrintProp", "doIt", "()V");
    if (options.applet)
      RunApplet(env);
    else
      RunMain(env);
  }

  {
    std::lock_guard guard(harness.deliveredLock);
    harness.mainReturned = true;
  }
  harness.delivered.notify_all();
  pauser.join();
  if (!options.noEvents) WaitUntilOutputDrained();
  harness.javaVm->DestroyJavaVM();
  SetEvent(stop);
  if (io.joinable()) io.join();
  transcript.Mark('E');
  return 0;
}
