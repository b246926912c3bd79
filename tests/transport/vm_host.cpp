// Hosts a Java VM the way the runner does: loads libjvm.so, loads the transport library from the
// runner's directory by full path, creates the VM through the invocation interface with the
// runner's option list, calls the class's main on this thread and destroys the VM.
//
//   transport_vm_host [--no-preload] [--no-agent] [--linger] LIBJVM RUNNER_DIR CLASS_PATH CLASS [ARGS...]
//
// --no-preload leaves the transport for the agent to find on its own; --no-agent drops the
// debugging options (for measuring what the agent costs); --linger keeps the process after the
// VM is gone, as the runner does while its console stays open, until standard input ends.
// Writes "DestroyJavaVM returned" to standard error (and with --linger "VM destroyed" to
// standard output); exit codes: 0 main returned, 1 main threw, 2 no VM, 3 bad usage.
#include <dlfcn.h>
#include <jni.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "contract/ide_link.h"
#include "javavm.h"

namespace {

struct Settings {
  bool preload = true;
  bool agent = true;
  bool linger = false;
  std::string libjvm;
  std::string runnerDirectory;
  std::string classPath;
  std::string mainClass;
  std::vector<std::string> arguments;
};

bool ParseArguments(int argc, char** argv, Settings& settings) {
  int next = 1;
  for (; next < argc && argv[next][0] == '-' && argv[next][1] == '-'; ++next) {
    if (std::strcmp(argv[next], "--no-preload") == 0)
      settings.preload = false;
    else if (std::strcmp(argv[next], "--no-agent") == 0)
      settings.agent = false;
    else if (std::strcmp(argv[next], "--linger") == 0)
      settings.linger = true;
    else
      return false;
  }
  if (argc - next < 4) return false;
  settings.libjvm = argv[next];
  settings.runnerDirectory = argv[next + 1];
  settings.classPath = argv[next + 2];
  settings.mainClass = argv[next + 3];
  settings.arguments.assign(argv + next + 4, argv + argc);
  return true;
}

std::vector<std::string> VmOptions(const Settings& settings) {
  std::vector<std::string> options = {"-Djava.class.path=" + settings.classPath,
                                      "-Djava.library.path=" + settings.runnerDirectory};
  options.push_back("-enableassertions");
  if (settings.agent)
    options.insert(options.end(), std::begin(ide::kDebugAgentOptions), std::end(ide::kDebugAgentOptions));
  return options;
}

// Calls CLASS.main(String[]); false when the class or method is missing or main threw.
bool RunMain(JNIEnv* env, const Settings& settings) {
  std::string slashed = settings.mainClass;
  for (char& c : slashed)
    if (c == '.') c = '/';
  jclass mainClass = env->FindClass(slashed.c_str());
  jmethodID main = mainClass ? env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V") : nullptr;
  jclass stringClass = env->FindClass("java/lang/String");
  if (!main || !stringClass) {
    env->ExceptionDescribe();
    return false;
  }
  jobjectArray arguments = env->NewObjectArray(static_cast<jsize>(settings.arguments.size()), stringClass, nullptr);
  for (std::size_t i = 0; arguments && i < settings.arguments.size(); ++i)
    env->SetObjectArrayElement(arguments, static_cast<jsize>(i), env->NewStringUTF(settings.arguments[i].c_str()));
  env->CallStaticVoidMethod(mainClass, main, arguments);
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!ParseArguments(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: %s [--no-preload] [--no-agent] [--linger] LIBJVM RUNNER_DIR CLASS_PATH CLASS [ARGS...]\n",
                 argv[0]);
    return 3;
  }
  JavaVmLibrary vmLibrary = LoadJavaVmLibrary(settings.libjvm.c_str());
  if (!vmLibrary.create) {
    std::fprintf(stderr, "cannot load the VM from %s: %s\n", settings.libjvm.c_str(), dlerror());
    return 2;
  }
  if (settings.preload && settings.agent) {
    std::string transport = settings.runnerDirectory + "/libdt_shmem.so";
    if (!dlopen(transport.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
      std::fprintf(stderr, "cannot load %s: %s\n", transport.c_str(), dlerror());
      return 2;
    }
  }

  std::vector<std::string> texts = VmOptions(settings);
  std::vector<char*> options;
  for (std::string& text : texts) options.push_back(text.data());
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  if (CreateJavaVm(vmLibrary, JNI_VERSION_1_4, options.data(), static_cast<int>(options.size()), &vm, &env) < 0) {
    std::fprintf(stderr, "JNI_CreateJavaVM failed\n");
    return 2;
  }
  bool returned = RunMain(env, settings);
  vm->DestroyJavaVM();
  std::fprintf(stderr, "DestroyJavaVM returned\n");
  if (settings.linger) {
    std::printf("VM destroyed\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
  }
  return returned ? 0 : 1;
}
