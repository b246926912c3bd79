// Which monitor's work area a window belongs on, from the monitors, the window manager's work
// area and a reference window.
#include "user/monitors.h"

#include <gtest/gtest.h>

namespace {

using tolvane::user::WorkAreaOnMonitor;

bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Monitors, TheWorkAreaOfTheMonitorThatShowsTheReference) {
  // A 1920x1080 monitor and a 1280x1024 one right of it; a panel of 30 pixels along the top of
  // the screen, as _NET_WORKAREA tells it for the whole screen.
  const std::vector<RECT> two{{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
  const RECT panelled{0, 30, 3200, 1080};
  struct Case {
    const char* what;
    std::vector<RECT> monitors;
    RECT workArea;
    bool hasReference;
    RECT reference;
    RECT expected;
  } cases[] = {
      {"no reference: the primary", two, panelled, false, {}, {0, 30, 1920, 1080}},
      {"on the first", two, panelled, true, {100, 100, 500, 400}, {0, 30, 1920, 1080}},
      {"on the second", two, panelled, true, {2000, 100, 2400, 400}, {1920, 30, 3200, 1024}},
      {"mostly on the second", two, panelled, true, {1800, 100, 2400, 400}, {1920, 30, 3200, 1024}},
      {"mostly on the first", two, panelled, true, {1500, 100, 2000, 400}, {0, 30, 1920, 1080}},
      {"off every monitor, nearest the second", two, panelled, true, {3300, 50, 3400, 90}, {1920, 30, 3200, 1024}},
      {"below the shorter second", two, panelled, true, {2000, 1030, 2100, 1070}, {1920, 30, 3200, 1024}},
      {"of no size", two, panelled, true, {2500, 500, 2500, 500}, {1920, 30, 3200, 1024}},
      {"a work area that leaves the monitor out", two, {0, 0, 1920, 1080}, true, {2000, 100, 2400, 400},
       {1920, 0, 3200, 1024}},
      {"no monitors told", {}, panelled, true, {2000, 100, 2400, 400}, panelled},
      {"one monitor", {{0, 0, 1024, 768}}, {0, 0, 1024, 740}, true, {-500, -500, -400, -400}, {0, 0, 1024, 740}},
  };
  for (const Case& c : cases) {
    const RECT got = WorkAreaOnMonitor(c.monitors, c.workArea, c.hasReference ? &c.reference : nullptr);
    EXPECT_TRUE(got == c.expected) << c.what << ": " << got.left << "," << got.top << "," << got.right << ","
                                   << got.bottom;
  }
}

}  // namespace
