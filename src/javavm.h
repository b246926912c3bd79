// Creating a Java VM through the invocation interface of its library, the way the runner does it;
// the tests' stand-ins for the runner create theirs through the same two calls.
#pragma once

#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "win32.h"

// The export that creates a VM, looked up by this name.
inline constexpr char kCreateJavaVmExport[] = "JNI_CreateJavaVM";

struct JavaVmLibrary {
  HMODULE module;                      // null when the library did not load (GetLastError says why)
  decltype(&JNI_CreateJavaVM) create;  // null when it did not load or lacks kCreateJavaVmExport
};

// Loads the VM library by path and finds its creation export.
inline JavaVmLibrary LoadJavaVmLibrary(const char* path) {
  JavaVmLibrary library{LoadLibraryA(path), nullptr};
  if (library.module)
    library.create = reinterpret_cast<decltype(&JNI_CreateJavaVM)>(
        reinterpret_cast<void*>(GetProcAddress(library.module, kCreateJavaVmExport)));
  return library;
}

// What the VM calls instead of its own routines (the invocation interface's "vfprintf", "exit"
// and "abort" options): where it prints, and its ends, which may come while it is being created.
// Null ones are left to the VM.
struct JavaVmHooks {
  jint(JNICALL* print)(FILE* stream, const char* format, va_list arguments);
  void(JNICALL* exit)(jint code);
  void(JNICALL* abort)();
};

// Creates the VM with the option texts in order, unrecognised options ignored, and the hooks
// given. Returns the creation's result: negative on failure, else *vm and *env are valid on this
// thread.
inline jint CreateJavaVm(const JavaVmLibrary& library, jint version, char* const* optionTexts, int count, JavaVM** vm,
                         JNIEnv** env, const JavaVmHooks& hooks = {}) {
  std::vector<JavaVMOption> options(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) options[static_cast<size_t>(i)].optionString = optionTexts[i];
  auto addHook = [&](const char* name, auto* hook) {
    if (hook) options.push_back({const_cast<char*>(name), reinterpret_cast<void*>(hook)});
  };
  addHook("vfprintf", hooks.print);
  addHook("exit", hooks.exit);
  addHook("abort", hooks.abort);
  JavaVMInitArgs arguments{};
  arguments.version = version;
  arguments.nOptions = static_cast<jint>(options.size());
  arguments.options = options.data();
  arguments.ignoreUnrecognized = JNI_TRUE;
  return library.create(vm, reinterpret_cast<void**>(env), &arguments);
}
