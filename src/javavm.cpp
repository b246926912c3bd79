// Creating and destroying the Java VM that runs the program in this process.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "javavm.h"

#include "contract/ide_link.h"
#include "runner.h"

JavaVM* javaVm;
JNIEnv* mainEnv;

namespace {

constexpr int kMaxOptions = 6;
char* optionTexts[kMaxOptions];
int optionCount;

// On the system the runner was made for, the VM takes code page 1252 from the system as its
// default charset; here the VM is told. So the program's own readers and writers (Scanner on
// System.in, FileWriter, String.getBytes) agree with System.out and the console. It is the
// platform's, not one of the run's options: the IDE is not told of it, nor the log.
char codePageOption[] = "-Dfile.encoding=windows-1252";

void AddOption(const char* format, const char* value) {
  int length = snprintf(nullptr, 0, format, value);
  char* text = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (!text) ReportFatalError(IDS_OUT_OF_MEMORY_ALLOCATING_SPACE_FOR_STRING, value);
  snprintf(text, static_cast<size_t>(length) + 1, format, value);
  optionTexts[optionCount++] = text;
}

// The library path names the runner's directory without its final slash, except for the root.
void AddLibraryPathOption() {
  char directory[1024];
  strcpy(directory, settings.runnerDirectory);
  int length = static_cast<int>(strlen(directory));
  if (length > kRootDirectoryLength && directory[length - 1] == kPathSeparator) directory[length - 1] = '\0';
  AddOption("-Djava.library.path=%s", directory);
}

void BuildOptions() {
  AddOption("-Djava.class.path=%s", settings.classPath);
  AddLibraryPathOption();
  if (settings.jre13Mode) {
    AddOption("%s", "-Djava.compiler=NONE");
  } else {
    AddOption("%s", "-enableassertions");
    for (const char* option : ide::kDebugAgentOptions) AddOption("%s", option);
  }
  if (settings.maxHeapMB > 0) {
    char heap[20];
    wsprintfA(heap, "-Xmx%dm", settings.maxHeapMB);
    AddOption("%s", heap);
  }
}

// The debugging agent loads its transport by name; the runner's own transport, loaded first
// by full path, is the one the agent's load then finds. Without it the VM would abort.
void PreloadDebuggingTransport() {
  char path[2048];
  wsprintfA(path, "%s%s", settings.runnerDirectory, kTransportLibraryFile);
  if (LoadLibraryA(path)) return;
  ReportLibraryLoadFailure(IDS_UNABLE_TO_LOAD_LIBRARY, path);
}

// What the VM says while it is being created: the reason it gives when it cannot be created.
std::mutex creationLock;
std::atomic<int32_t> creatingVm;
std::string creationMessages;

jint JNICALL PrintFromVm(FILE* stream, const char* format, va_list arguments) {
  if (creatingVm) {
    va_list copy;
    va_copy(copy, arguments);
    char text[2048];
    vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    std::lock_guard guard(creationLock);
    creationMessages += text;
  }
  return vfprintf(stream, format, arguments);
}

[[noreturn]] void ReportCreationFailure() {
  std::string reason;
  {
    std::lock_guard guard(creationLock);
    reason = creationMessages;
  }
  size_t start = reason.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) ReportFatalError(IDS_UNABLE_TO_CREATE_JAVA_VM_1015);
  reason = reason.substr(start, reason.find_last_not_of(" \t\r\n") + 1 - start);
  ReportFatalErrorToIde(IDS_UNABLE_TO_CREATE_JAVA_VM_1048, reason.c_str());
}

// A VM that gives up while it is being created ends the process from inside its creation (the
// heap it was given cannot be reserved): the run ends in order with the VM's reason instead.
// Later the VM calls this when the program ends it (System.exit once the program's shutdown
// hooks have run, or Runtime.halt), never when it is destroyed: the run ends in order, as after
// main, with all the output the hooks wrote. An abort goes on.
void JNICALL VmExits(jint) {
  if (creatingVm) ReportCreationFailure();
  StopThreadControlForVmExit();
  EndExceptionCaptureForVmExit();
  EndRunFromVmExit();
}

void JNICALL VmAborts() {
  if (creatingVm) ReportCreationFailure();
}

// The VM's monitor deflation thread wakes several times a second for as long as the process
// lives, even after DestroyJavaVM, so an open console of a finished program would never be idle.
// With a guaranteed deflation every second, the thread's first wake after the VM is destroyed
// meets the VM's final safepoint and sleeps there for good. Like the code page, these are the
// platform's, not the run's options.
char unlockDiagnostics[] = "-XX:+UnlockDiagnosticVMOptions";
char deflateEverySecond[] = "-XX:GuaranteedAsyncDeflationInterval=1000";
// The VM's performance-data file in the temporary directory is read only by the JDK's
// monitoring tools; making and removing it costs every run over a millisecond.
char noPerformanceFile[] = "-XX:-UsePerfData";
constexpr int kPlatformOptionCount = 5;

// An archive of the JDK classes a run loads, which the IDE host made with this same VM: mapping
// it is quicker than mapping the JDK's archive of all its tools' classes.
char* ClassArchiveOption() {
  static std::string option;
  const char* archive = getenv(ide::kClassArchiveVariable);
  if (!archive || !*archive) return nullptr;
  option = std::string("-XX:SharedArchiveFile=") + archive;
  return option.data();
}

char* const* VmOptionsWithPlatformOptions(int& count) {
  static char* all[kMaxOptions + kPlatformOptionCount];
  count = 0;
  for (int i = 0; i < optionCount; ++i) all[count++] = optionTexts[i];
  for (char* option : {codePageOption, unlockDiagnostics, deflateEverySecond, noPerformanceFile, ClassArchiveOption()})
    if (option) all[count++] = option;
  return all;
}

}  // namespace

void StartJavaVM() {
  BuildOptions();
  for (int i = 0; i < optionCount; ++i) SendDiagnostic("JVM Option: \"%s\"", optionTexts[i]);

  JavaVmLibrary library = LoadJavaVmLibrary(settings.javaVmPath);
  if (!library.module) ReportLibraryLoadFailure(IDS_UNABLE_TO_LOAD_JAVA_VM_DLL_LOCATED_AT, settings.javaVmPath);
  if (!library.create)
    ReportFatalError(IDS_UNABLE_TO_LOCATE_PROCEDURE_IN_DLL_LOCATED_AT, kCreateJavaVmExport, settings.javaVmPath);
  if (!settings.jre13Mode) PreloadDebuggingTransport();
  jint version = settings.jre13Mode ? JNI_VERSION_1_2 : JNI_VERSION_1_4;
  creatingVm = 1;
  int vmOptionCount = 0;
  char* const* vmOptions = VmOptionsWithPlatformOptions(vmOptionCount);
  jint created =
      CreateJavaVm(library, version, vmOptions, vmOptionCount, &javaVm, &mainEnv, {PrintFromVm, VmExits, VmAborts});
  if (created < 0) ReportCreationFailure();
  creatingVm = 0;

  LogLine(kLogVmOptions);
  for (int i = 0; i < optionCount; ++i) LogLine(kLogVmOption, optionTexts[i]);
}

namespace {

// A thread still running after main returned may call System.exit while this thread waits in
// DestroyJavaVM: the VM then ends the process through exit(), and the run must still end in order.
void EndRunAtProcessExit() {
  if (!finished) EndRunFromVmExit();
}

}  // namespace

void StopJavaVM() {
  atexit(EndRunAtProcessExit);
  javaVm->DestroyJavaVM();
}
