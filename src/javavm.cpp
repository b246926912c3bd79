// Creating and destroying the Java VM that runs the program in this process.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner.h"

JavaVM* javaVm;
JNIEnv* mainEnv;

namespace {

constexpr int kMaxOptions = 6;
char* optionTexts[kMaxOptions];
int optionCount;

void AddOption(const char* format, const char* value) {
  int length = snprintf(nullptr, 0, format, value);
  char* text = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (!text) ReportFatalError(1012, value);
  snprintf(text, static_cast<size_t>(length) + 1, format, value);
  optionTexts[optionCount++] = text;
}

// The library path names the runner's directory without its final slash, except for the root.
void AddLibraryPathOption() {
  char directory[1024];
  strcpy(directory, runnerDirectory);
  int length = static_cast<int>(strlen(directory));
  if (length > kRootDirectoryLength && directory[length - 1] == kPathSeparator) directory[length - 1] = '\0';
  AddOption("-Djava.library.path=%s", directory);
}

void BuildOptions() {
  AddOption("-Djava.class.path=%s", classPath);
  AddLibraryPathOption();
  if (jre13Mode) {
    AddOption("%s", "-Djava.compiler=NONE");
  } else {
    AddOption("%s", "-enableassertions");
    AddOption("%s", "-Xdebug");
    AddOption("%s", "-Xrunjdwp:transport=dt_shmem,address=vorelshmem,server=y,suspend=n");
  }
  if (maxHeapMB > 0) {
    char heap[20];
    wsprintfA(heap, "-Xmx%dm", maxHeapMB);
    AddOption("%s", heap);
  }
}

// The debugging agent loads its transport by name; the runner's own transport, loaded first
// by full path, is the one the agent's load then finds. Without it the VM would abort.
void PreloadDebuggingTransport() {
  char path[2048];
  wsprintfA(path, "%s%s", runnerDirectory, kTransportLibraryFile);
  if (LoadLibraryA(path)) return;
  ReportLibraryLoadFailure(1016, path);
}

}  // namespace

void StartJavaVM() {
  BuildOptions();
  for (int i = 0; i < optionCount; ++i) SendDiagnostic("JVM Option: \"%s\"", optionTexts[i]);

  JavaVMOption options[kMaxOptions] = {};
  for (int i = 0; i < optionCount; ++i) options[i].optionString = optionTexts[i];
  JavaVMInitArgs arguments{};
  arguments.version = jre13Mode ? JNI_VERSION_1_2 : JNI_VERSION_1_4;
  arguments.nOptions = optionCount;
  arguments.options = options;
  arguments.ignoreUnrecognized = JNI_TRUE;

  HMODULE library = LoadLibraryA(javaVmPath);
  if (!library) ReportLibraryLoadFailure(1006, javaVmPath);
  using CreateJavaVM = jint (*)(JavaVM**, void**, void*);
  auto create = reinterpret_cast<CreateJavaVM>(reinterpret_cast<void*>(GetProcAddress(library, "JNI_CreateJavaVM")));
  if (!create) ReportFatalError(1007, "JNI_CreateJavaVM", javaVmPath);
  if (!jre13Mode) PreloadDebuggingTransport();
  if (create(&javaVm, reinterpret_cast<void**>(&mainEnv), &arguments) < 0) ReportFatalError(1015);

  LogLine("[105] Options to VM");
  for (int i = 0; i < optionCount; ++i) LogLine("[106] %s", optionTexts[i]);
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
