#include "thread_control.h"

#include <jvmti.h>

#include <mutex>
#include <string>
#include <vector>

#include "bridge_log.h"
#include "java_exceptions.h"

namespace tolvane::bridge {
namespace {

// One JVMTI environment with the suspend capability, made on first use and kept.
jvmtiEnv* ThreadControl(JNIEnv* env, std::string& problem) {
  static std::mutex lock;
  static jvmtiEnv* jvmti = nullptr;
  std::lock_guard guard(lock);
  if (jvmti) return jvmti;
  JavaVM* vm = nullptr;
  jvmtiEnv* made = nullptr;
  if (env->GetJavaVM(&vm) != JNI_OK || vm->GetEnv(reinterpret_cast<void**>(&made), JVMTI_VERSION_1_0) != JNI_OK) {
    problem = "this Java VM offers no JVMTI";
    return nullptr;
  }
  jvmtiCapabilities capabilities{};
  capabilities.can_suspend = 1;
  if (jvmtiError error = made->AddCapabilities(&capabilities); error != JVMTI_ERROR_NONE) {
    problem = "this Java VM cannot suspend threads (JVMTI error " + std::to_string(error) + ")";
    made->DisposeEnvironment();
    return nullptr;
  }
  jvmti = made;
  return jvmti;
}

// The threads of a Thread[] as local references, with their places in the array; null entries
// are left out.
struct ThreadList {
  std::vector<jthread> threads;
  std::vector<jsize> positions;
};

ThreadList ThreadsOf(JNIEnv* env, jobjectArray array) {
  ThreadList list;
  jsize count = array ? env->GetArrayLength(array) : 0;
  for (jsize i = 0; i < count; ++i) {
    if (jobject thread = env->GetObjectArrayElement(array, i)) {
      list.threads.push_back(thread);
      list.positions.push_back(i);
    }
  }
  return list;
}

void ReleaseThreads(JNIEnv* env, const ThreadList& list) {
  for (jthread thread : list.threads) env->DeleteLocalRef(thread);
}

jvmtiEnv* ThreadControlOrThrow(JNIEnv* env) {
  std::string problem;
  jvmtiEnv* jvmti = ThreadControl(env, problem);
  if (!jvmti) {
    LogLine(211, "Threads cannot be paused: %s", problem.c_str());
    ThrowJava(env, "java/lang/UnsupportedOperationException", "Java threads cannot be paused: " + problem);
  }
  return jvmti;
}

// Suspends the given threads together and returns, for each array element, whether this call
// suspended it (a thread that has ended or was already suspended gives false).
jbooleanArray JNICALL SuspendThreads(JNIEnv* env, jclass, jobjectArray array) {
  jvmtiEnv* jvmti = ThreadControlOrThrow(env);
  if (!jvmti) return nullptr;
  jsize count = array ? env->GetArrayLength(array) : 0;
  jbooleanArray suspended = env->NewBooleanArray(count);
  if (!suspended) return nullptr;
  ThreadList list = ThreadsOf(env, array);
  auto listed = static_cast<jint>(list.threads.size());
  std::vector<jvmtiError> results(list.threads.size(), JVMTI_ERROR_NONE);
  int done = 0;
  if (listed > 0 && jvmti->SuspendThreadList(listed, list.threads.data(), results.data()) == JVMTI_ERROR_NONE) {
    for (size_t i = 0; i < results.size(); ++i) {
      if (results[i] != JVMTI_ERROR_NONE) continue;
      jboolean yes = JNI_TRUE;
      env->SetBooleanArrayRegion(suspended, list.positions[i], 1, &yes);
      ++done;
    }
  }
  ReleaseThreads(env, list);
  LogLine(209, "Java threads paused: %d of %d", done, static_cast<int>(listed));
  return suspended;
}

void JNICALL ResumeThreads(JNIEnv* env, jclass, jobjectArray array) {
  jvmtiEnv* jvmti = ThreadControlOrThrow(env);
  if (!jvmti) return;
  ThreadList list = ThreadsOf(env, array);
  auto listed = static_cast<jint>(list.threads.size());
  std::vector<jvmtiError> results(list.threads.size(), JVMTI_ERROR_NONE);
  int done = 0;
  if (listed > 0 && jvmti->ResumeThreadList(listed, list.threads.data(), results.data()) == JVMTI_ERROR_NONE) {
    for (jvmtiError result : results) done += result == JVMTI_ERROR_NONE;
  }
  ReleaseThreads(env, list);
  LogLine(210, "Java threads resumed: %d of %d", done, static_cast<int>(listed));
}

}  // namespace

bool RegisterThreadControlNatives(JNIEnv* env, jclass bridge) {
  static const JNINativeMethod methods[] = {
      {const_cast<char*>("suspendThreads"), const_cast<char*>("([Ljava/lang/Thread;)[Z"),
       reinterpret_cast<void*>(SuspendThreads)},
      {const_cast<char*>("resumeThreads"), const_cast<char*>("([Ljava/lang/Thread;)V"),
       reinterpret_cast<void*>(ResumeThreads)},
  };
  return env->RegisterNatives(bridge, methods, sizeof methods / sizeof methods[0]) == JNI_OK;
}

}  // namespace tolvane::bridge
