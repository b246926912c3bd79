// The natives of vorel.Bridge that carry System.out, System.err and System.in, registered when
// the VM loads the library. No bridge lock is held across a JNI call, so a Java thread that the
// pause suspends inside the VM never blocks the runner's I/O thread.
#include <jni.h>

#include <string>
#include <vector>

#include "bridge_core.h"
#include "bridge_log.h"
#include "common/text_encoding.h"
#include "contract/tldll.h"
#include "java_exceptions.h"
#include "thread_control.h"

using namespace tolvane::bridge;

namespace {

constexpr const char* kBridgeClass = "vorel/Bridge";
// Writes up to this size are copied on the stack; larger ones get a heap copy of their own.
constexpr jint kStackCopy = 8192;

void JNICALL Connect(JNIEnv* env, jclass) {
  std::string problem;
  if (ConnectToRunner(problem)) {
    LogLine(201, "Java streams connected");
    return;
  }
  LogLine(202, "%s", problem.c_str());
  ThrowJava(env, "java/io/IOException", std::string(tldll::kLibraryName) + " cannot reach the runner. " + problem);
}

void JNICALL Write(JNIEnv* env, jclass, jbyteArray bytes, jint offset, jint length) {
  if (length <= 0) return;
  if (length <= kStackCopy) {
    char copy[kStackCopy];
    env->GetByteArrayRegion(bytes, offset, length, reinterpret_cast<jbyte*>(copy));
    if (!env->ExceptionCheck()) WriteOutput(copy, static_cast<size_t>(length));
    return;
  }
  std::vector<char> copy;
  try {
    copy.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    ThrowJava(env, "java/lang/OutOfMemoryError", "No memory to pass " + std::to_string(length) + " bytes of output");
    return;
  }
  env->GetByteArrayRegion(bytes, offset, length, reinterpret_cast<jbyte*>(copy.data()));
  if (!env->ExceptionCheck()) WriteOutput(copy.data(), copy.size());
}

void JNICALL WriteByte(JNIEnv*, jclass, jint value) {
  char byte = static_cast<char>(value);
  WriteOutput(&byte, 1);
}

jbyteArray JNICALL ReadLine(JNIEnv* env, jclass) {
  InputAnswer answer = ReadInputLine();
  if (answer.error) {
    // The runner's message is in the console's code page; Java wants (modified) UTF-8.
    ThrowJava(env, "java/io/IOException", tolvane::Cp1252ToUtf8(*answer.error));
    return nullptr;
  }
  auto length = static_cast<jsize>(answer.line.size());
  jbyteArray line = env->NewByteArray(length);
  if (!line) return nullptr;
  env->SetByteArrayRegion(line, 0, length, reinterpret_cast<const jbyte*>(answer.line.data()));
  return line;
}

jboolean JNICALL InputIsAtHand(JNIEnv*, jclass) { return InputWithoutWaiting() ? JNI_TRUE : JNI_FALSE; }

bool RegisterStreamNatives(JNIEnv* env, jclass bridge) {
  static const JNINativeMethod methods[] = {
      {const_cast<char*>("connect"), const_cast<char*>("()V"), reinterpret_cast<void*>(Connect)},
      {const_cast<char*>("write"), const_cast<char*>("([BII)V"), reinterpret_cast<void*>(Write)},
      {const_cast<char*>("writeByte"), const_cast<char*>("(I)V"), reinterpret_cast<void*>(WriteByte)},
      {const_cast<char*>("readLine"), const_cast<char*>("()[B"), reinterpret_cast<void*>(ReadLine)},
      {const_cast<char*>("inputWithoutWaiting"), const_cast<char*>("()Z"),
       reinterpret_cast<void*>(InputIsAtHand)},
  };
  return env->RegisterNatives(bridge, methods, sizeof methods / sizeof methods[0]) == JNI_OK;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) return JNI_ERR;
  jclass bridge = env->FindClass(kBridgeClass);
  if (!bridge) return JNI_ERR;
  bool registered = RegisterStreamNatives(env, bridge) && RegisterThreadControlNatives(env, bridge);
  env->DeleteLocalRef(bridge);
  return registered ? JNI_VERSION_1_4 : JNI_ERR;
}
