// The I/O bridge thread: input lines from the input file or the console, output to the console,
// the output file, the print job and the exception capture.
#pragma once

#include "contract/tldll.h"
#include "runner.h"

// The bridge library's exports.
extern tldll::Imports bridge;

// Loads the bridge library from the runner's directory and looks up its exports; fails the run
// with the loader's message when it cannot.
void LoadBridgeLibrary();

// 1 while the bridge thread waits for the user to enter a line.
extern std::atomic<int32_t> waitingForConsoleLine;

// From now on what the process writes to its descriptors 1 and 2 is program output too, when the
// Java streams are connected; the runner's own texts keep the standard error it was started with.
void CaptureStandardOutput();

DWORD WINAPI IoBridgeThread(LPVOID);
void DeliverOutputLine(const char* text, int32_t length);
// Returns once every output text the program wrote so far has reached its destinations, or at
// once when the bridge thread is held up waiting for an input line.
void WaitUntilOutputDelivered();
