// The bridge's state, shared by the runner's exports and the Java natives: the output queue and
// the capture of descriptors 1 and 2, the line hand-over and the runner's events.
#pragma once

#include <cstddef>
#include <string>

#include "line_exchange.h"
#include "win32_types.h"

namespace tolvane::bridge {

// The output queue's bound: a writer waits while this much is queued.
constexpr size_t kOutputCapacity = 1 << 20;

// Opens the runner's events; false with a description when the runner did not create them.
bool ConnectToRunner(std::string& problem);

// Queues program output and wakes the runner when the queue was empty.
void WriteOutput(const char* data, size_t length);
// Everything queued, as a GMEM_FIXED block of length + 1 bytes ending in NUL.
HGLOBAL TakeWrittenOutput();
bool OutputPending();
// Captures descriptors 1 and 2 as program output once the Java streams are connected; returns a
// descriptor of the former descriptor 2, or -1 when nothing was captured.
int CaptureStandardOutput();

// Whether a line of input is always at hand (the input is a file on disk), so that a Java read
// never waits for one.
void SetInputWithoutWaiting(bool yes);
bool InputWithoutWaiting();

// Asks the runner for one input line once it has taken every byte written before the request,
// so that a prompt printed without a line end is shown before the program waits.
InputAnswer ReadInputLine();
bool AnswerInputLine(const char* line, size_t length);
// Answers with whole lines that this and the following reads take one by one; with `echo` each
// is queued as output when a read takes it.
bool AnswerInputBlock(const char* lines, size_t length, bool echo);
void SetInputError(std::string message);

}  // namespace tolvane::bridge
