// Raising a Java exception from a native of the bridge.
#pragma once

#include <jni.h>

#include <string>

namespace tolvane::bridge {

// Leaves an exception of the named class pending on this thread (or the lookup's own failure).
inline void ThrowJava(JNIEnv* env, const char* className, const std::string& message) {
  jclass type = env->FindClass(className);
  if (!type) return;
  env->ThrowNew(type, message.c_str());
  env->DeleteLocalRef(type);
}

}  // namespace tolvane::bridge
