// Which monitor a window belongs on: pure geometry, no window system, so that it is tested
// without a server.
#pragma once

#include <vector>

#include "../win32_types.h"

namespace tolvane::user {

// The part of the desktop's work area on the monitor that shows most of `reference` (the one
// that holds its centre when it lies on none; the first, the primary, when there is no
// reference). The work area comes from the window manager for the whole screen: where it
// leaves nothing of that monitor, the monitor itself.
RECT WorkAreaOnMonitor(const std::vector<RECT>& monitors, const RECT& workArea, const RECT* reference);

}  // namespace tolvane::user
