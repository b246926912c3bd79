// Calls into the Java program and the IDE's support classes, on the main thread.
#include <cstring>
#include <string>

#include "common/text_encoding.h"
#include "iobridge.h"
#include "runner.h"

namespace {

void AppendModifiedUtf8Unit(std::string* out, uint32_t unit) {
  *out += static_cast<char>(0xE0 | (unit >> 12));
  *out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
  *out += static_cast<char>(0x80 | (unit & 0x3F));
}

// JNI takes modified UTF-8 (from well-formed UTF-8): a character beyond the Basic Multilingual
// Plane travels as its two UTF-16 surrogates of three bytes each, and NUL as two bytes.
std::string ModifiedUtf8(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte == 0) {
      out += "\xC0\x80";
    } else if (byte >= 0xF0) {
      auto next = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(utf8[i + k]) & 0x3F); };
      uint32_t offset = (((byte & 0x07u) << 18) | next(1) << 12 | next(2) << 6 | next(3)) - 0x10000;
      AppendModifiedUtf8Unit(&out, 0xD800 + (offset >> 10));
      AppendModifiedUtf8Unit(&out, 0xDC00 + (offset & 0x3FF));
      i += 3;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

// Command-line texts are UTF-8 on this system; anything else is read as code page 1252, so the
// VM always receives well-formed text.
jstring NewJavaString(JNIEnv* env, const char* text) {
  return env->NewStringUTF(ModifiedUtf8(tolvane::ToUtf8(text)).c_str());
}

jobjectArray NewStringArray(JNIEnv* env, const TextList& list, JavaStep arrayStep, JavaStep elementStep,
                            JavaStep stringClassStep) {
  int32_t count = list.count;
  jclass stringClass = env->FindClass("java/lang/String");
  if (!stringClass) {
    LogJavaFailure(env, stringClassStep);
    ReportFatalError(IDS_UNABLE_TO_LOCATE_THE_STRING_CLASS);
  }
  jobjectArray array = env->NewObjectArray(count, stringClass, nullptr);
  if (!array) {
    LogJavaFailure(env, arrayStep);
    ReportFatalError(IDS_UNABLE_TO_CREATE_A_STRING_ARRAY_FOR_THE_COMMAND_LINE_ARGUMENTS, count);
  }
  for (int32_t i = 0; i < count; ++i) {
    jstring element = NewJavaString(env, list.texts[i]);
    if (!element) {
      LogJavaFailure(env, elementStep);
      ReportFatalError(IDS_UNABLE_TO_CREATE_A_STRING_OBJECT_FOR_COMMAND_LINE_ARGUMENT, i + 1);
    }
    env->SetObjectArrayElement(array, i, element);
    env->DeleteLocalRef(element);
  }
  return array;
}

// The program ended with an exception: from now on its output is also the exception text. What
// it printed before is delivered first, so that none of it is taken for the exception's text. A
// run that another thread ended meanwhile (System.exit) captures nothing any more.
void CaptureProgramException(JNIEnv* env) {
  Sleep(200);
  WaitUntilOutputDelivered();
  StartExceptionCapture();
  env->ExceptionDescribe();
  ExceptionDescribed();
}

void InvokeDoPrintProp() {
  constexpr int kShortDescription = 1024;
  jclass printer = RequiredClass(mainEnv, "DoPrintProp", StepPrintPropClass, kShortDescription);
  jmethodID doIt =
      RequiredStaticMethod(mainEnv, printer, "DoPrintProp", "doIt", "()V", StepPrintPropMethod, kShortDescription);
  mainEnv->CallStaticVoidMethod(printer, doIt);
  if (mainEnv->ExceptionOccurred()) mainEnv->ExceptionDescribe();
}

void CopyDescription(char* buffer, int size, const char* text) {
  // A description longer than the buffer is cut; the IDE and the log get its beginning.
  strncpy(buffer, text, static_cast<size_t>(size) - 1);
  buffer[size - 1] = '\0';
}

}  // namespace

// The described exception is program output on its way to the console or the output file: it
// arrives there before the fatal report closes them.
void LogJavaFailure(JNIEnv* env, JavaStep step, int descriptionSize) {
  char description[kDescriptionSize];
  DescribePendingException(env, description, descriptionSize);
  LogLine(kLogJavaStepFailed, static_cast<int>(step), description);
  WaitUntilOutputDelivered();
}

jclass RequiredClass(JNIEnv* env, const char* name, JavaStep step, int descriptionSize) {
  jclass found = env->FindClass(name);
  if (!found) {
    LogJavaFailure(env, step, descriptionSize);
    ReportFatalError(IDS_UNABLE_TO_FIND_THE_CLASS, name);
  }
  return found;
}

jmethodID RequiredStaticMethod(JNIEnv* env, jclass owner, const char* ownerName, const char* name,
                               const char* signature, JavaStep step, int descriptionSize) {
  jmethodID method = env->GetStaticMethodID(owner, name, signature);
  if (!method) {
    LogJavaFailure(env, step, descriptionSize);
    ReportFatalError(IDS_UNABLE_TO_FIND_THE_METHOD_IN_THE_CLASS, ownerName, name);
  }
  return method;
}

void DescribePendingException(JNIEnv* env, char* buffer, int size) {
  if (!env->ExceptionCheck()) return CopyDescription(buffer, size, "No exception");
  jthrowable exception = env->ExceptionOccurred();
  if (!exception) return CopyDescription(buffer, size, "JNI Error - cannot get exception object");
  env->ExceptionDescribe();
  jclass throwable = env->FindClass("java/lang/Throwable");
  if (!throwable) return CopyDescription(buffer, size, "JNI Error - cannot find class 'java/lang/Throwable'");
  jmethodID toString = env->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
  if (!toString) return CopyDescription(buffer, size, "JNI Error - cannot get method ID for 'toString'");
  auto text = static_cast<jstring>(env->CallObjectMethod(exception, toString));
  if (!text) return CopyDescription(buffer, size, "JNI Error - cannot get method ID for 'toString'");
  const char* characters = env->GetStringUTFChars(text, nullptr);
  if (!characters) return CopyDescription(buffer, size, "JNI Error - 'GetStringUTFChars' returned NULL");
  CopyDescription(buffer, size, characters);
  env->ReleaseStringUTFChars(text, characters);
  env->DeleteLocalRef(text);
  env->DeleteLocalRef(exception);
}

void InvokeInitialize() {
  jclass setUp = mainEnv->FindClass(kSetUpClass);
  if (!setUp) {
    if (loggingEnabled) {
      LogJavaFailure(mainEnv, StepInitializeSetUpClass);
      InvokeDoPrintProp();
    }
    ReportFatalError(IDS_UNABLE_TO_FIND_THE_CLASS, kSetUpClass);
  }
  jmethodID initialize = RequiredStaticMethod(mainEnv, setUp, kSetUpClass, "initialize", "()V", StepInitializeMethod);
  mainEnv->CallStaticVoidMethod(setUp, initialize);
  if (mainEnv->ExceptionOccurred()) mainEnv->ExceptionDescribe();
}

// In JRE 1.3 mode pause and resume attach threads to the VM, which must not happen while it is
// destroyed: the program's last threads are waited for first, while pause and resume still act
// on them, so that destroying the VM waits for none.
void AwaitProgramThreads() {
  if (mainEnv->ExceptionCheck()) mainEnv->ExceptionClear();
  jclass setUp = RequiredClass(mainEnv, kSetUpClass, StepPauseSetUpClass);
  jmethodID await = RequiredStaticMethod(mainEnv, setUp, kSetUpClass, "awaitProgramThreads", "()V", StepPauseMethod);
  mainEnv->CallStaticVoidMethod(setUp, await);
  if (mainEnv->ExceptionCheck()) mainEnv->ExceptionClear();
}

void InvokeMain() {
  jclass program = mainEnv->FindClass(settings.className);
  if (!program) {
    char description[kDescriptionSize];
    DescribePendingException(mainEnv, description, sizeof description);
    LogLine(kLogJavaStepFailed, StepMainClass, description);
    WaitUntilOutputDelivered();
    SendDiagnostic("Unable to open \"%s\": %s", settings.className, description);
    char directory[1024];
    DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
    if (length == 0 || length >= sizeof directory) {  // unreadable, or longer than the buffer
      char reason[512];
      GetSystemErrorText(length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER, reason, sizeof reason);
      wsprintfA(directory, "(unavailable: %s)", reason);
    }
    SendDiagnostic("Current directory: \"%s\"", directory);
    ReportFatalError(IDS_UNABLE_TO_FIND_THE_CLASS, settings.className);
  }
  jmethodID main =
      RequiredStaticMethod(mainEnv, program, settings.className, "main", "([Ljava/lang/String;)V", StepMainMethod);
  jobjectArray arguments =
      NewStringArray(mainEnv, settings.programArgs, StepArgumentArray, StepArgumentString, StepMainStringClass);
  mainEnv->CallStaticVoidMethod(program, main, arguments);
  if (mainEnv->ExceptionCheck()) CaptureProgramException(mainEnv);

  jclass console = mainEnv->FindClass("kru/Console");
  jmethodID mainReturned = console ? mainEnv->GetStaticMethodID(console, "mainReturned", "()V") : nullptr;
  if (!mainReturned) {
    mainEnv->ExceptionClear();  // a class path without the console class runs without it
    return;
  }
  mainEnv->CallStaticVoidMethod(console, mainReturned);
}

void InvokeAppletRunner() {
  jclass appletClass = RequiredClass(mainEnv, settings.className, StepAppletClass);
  // The applet runner takes any object where it expects an applet: another class would crash
  // the VM there.
  jclass appletBase = RequiredClass(mainEnv, "java/applet/Applet", StepAppletBaseClass);
  if (!mainEnv->IsAssignableFrom(appletClass, appletBase))
    ReportFatalError(IDS_THE_CLASS_IS_NOT_AN_APPLET, settings.className);
  jmethodID constructor = mainEnv->GetMethodID(appletClass, "<init>", "()V");
  if (!constructor) {
    LogJavaFailure(mainEnv, StepAppletConstructor);
    ReportFatalError(IDS_UNABLE_TO_FIND_THE_METHOD_IN_THE_CLASS, settings.className, "<init>");
  }
  jobject applet = mainEnv->NewObject(appletClass, constructor);
  if (mainEnv->ExceptionCheck()) return CaptureProgramException(mainEnv);

  jclass setUp = RequiredClass(mainEnv, kSetUpClass, StepAppletSetUpClass);
  jmethodID runApplet = RequiredStaticMethod(
      mainEnv, setUp, kSetUpClass, "runApplet",
      "(Ljava/applet/Applet;II[Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", StepRunAppletMethod);
  jobjectArray parameters = NewStringArray(mainEnv, settings.appletParams, StepAppletParameterArray,
                                           StepAppletParameterString, StepAppletStringClass);
  jstring text1 = NewJavaString(mainEnv, settings.appletText1);
  jstring text2 = NewJavaString(mainEnv, settings.appletText2);
  mainEnv->CallStaticVoidMethod(setUp, runApplet, applet, settings.appletNumber1, settings.appletNumber2, parameters,
                                text1, text2);
  if (mainEnv->ExceptionCheck()) CaptureProgramException(mainEnv);
}
