// The I/O bridge thread: input lines from the input file or the console, output to the console,
// the output file, the print job and the exception capture.
#pragma once

#include "runner.h"

// The bridge library's exports.
struct BridgeExports {
  int (*setLogging)(int enabled, HANDLE logFile);
  int (*setLineToRead)(const char* line);
  int (*setLineToReadLength)(const char* line, int length);
  HGLOBAL (*getWrittenLine)();
  int (*setReadError)(const char* message);
  int (*outputPending)();
  void (*setExitHandler)(void (*handler)());
};
extern BridgeExports bridge;

// Loads tldll.dll from the runner's directory and looks up its exports; fails the run with the
// loader's message when it cannot.
void LoadBridgeLibrary();

extern volatile int32_t waitingForConsoleLine;

DWORD WINAPI IoBridgeThread(LPVOID);
void DeliverOutputLine(const char* text, int32_t length);
// Returns once every output text the program wrote so far has reached its destinations, or at
// once when the bridge thread is held up waiting for an input line.
void WaitUntilOutputDelivered();
