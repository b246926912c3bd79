// The input method of a connection (XIM): dead keys, Compose and the desktop's own input method
// (XMODIFIERS) turn key presses into text. The top-level window that has the keyboard gets an
// input context of its own the first time; key events are read through it (events.h).
#pragma once

#include "connection.h"

namespace tolvane::x11 {

// The top-level window that has the keyboard now; 0 for none.
void FocusInputContext(const Connection& connection, WindowId topLevel);
// A top-level window goes away, and its input context with it.
void ForgetInputContext(const Connection& connection, WindowId topLevel);

}  // namespace tolvane::x11
