// The update regions of windows, as the queue, the X event translation and placement use them.
#pragma once

#include "thread_state.h"
#include "window_object.h"

namespace tolvane::user {

// The first visible window of the thread (or the given one) with something to repaint.
HWND WindowNeedingPaint(ThreadState& thread, HWND only);
// Adds a rectangle of the window (X window coordinates) to its update region, to be erased.
void AddExposure(WindowObject& window, const RECT& rect);
void InvalidateClient(WindowObject& window, const RECT* rect, bool erase);

}  // namespace tolvane::user
