// The machine-dependent part of the JNI headers for 64-bit Windows, which the JDK's jni.h
// includes: how exported natives are declared and called, and the integer types whose sizes the
// JNI fixes (jint 32 bits, jlong 64 bits, jbyte 8 bits, all signed).
#pragma once

#include <stdint.h>

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef int32_t jint;
typedef int64_t jlong;
typedef int8_t jbyte;
