// The natives of vorel.Bridge that suspend and resume Java threads through JVMTI, for the pause
// and resume of a running program.
#pragma once

#include <jni.h>

namespace tolvane::bridge {

bool RegisterThreadControlNatives(JNIEnv* env, jclass bridge);

}  // namespace tolvane::bridge
