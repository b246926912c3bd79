// The bridge's state, shared by the runner's exports and the Java natives: the output queue, the
// line hand-over, the runner's events and the runner's exit handler.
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

// Asks the runner for one input line once it has taken every byte written before the request,
// so that a prompt printed without a line end is shown before the program waits.
InputAnswer ReadInputLine();
bool AnswerInputLine(const char* line, size_t length);
void SetInputError(std::string message);

void SetExitHandler(void (*handler)());
void CallExitHandler();

}  // namespace tolvane::bridge
