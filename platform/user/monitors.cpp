#include "monitors.h"

#include <algorithm>
#include <cstdint>

namespace tolvane::user {
namespace {

int64_t OverlapArea(const RECT& a, const RECT& b) {
  const int64_t width = std::min(a.right, b.right) - std::max(a.left, b.left);
  const int64_t height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return width > 0 && height > 0 ? width * height : 0;
}

// The squared distance from a point to the nearest point of a rectangle (0 inside).
int64_t DistanceSquared(const RECT& rect, LONG x, LONG y) {
  const int64_t dx = x < rect.left ? rect.left - x : x >= rect.right ? x - rect.right + 1 : 0;
  const int64_t dy = y < rect.top ? rect.top - y : y >= rect.bottom ? y - rect.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

const RECT& ChooseMonitor(const std::vector<RECT>& monitors, const RECT& reference) {
  const RECT* best = &monitors.front();
  int64_t bestOverlap = 0;
  for (const RECT& monitor : monitors) {
    const int64_t overlap = OverlapArea(monitor, reference);
    if (overlap > bestOverlap) {
      best = &monitor;
      bestOverlap = overlap;
    }
  }
  if (bestOverlap > 0) return *best;
  // Off every monitor (a window dragged away, or of no size): the one nearest its centre.
  const LONG x = reference.left + (reference.right - reference.left) / 2;
  const LONG y = reference.top + (reference.bottom - reference.top) / 2;
  int64_t nearest = INT64_MAX;
  for (const RECT& monitor : monitors) {
    const int64_t distance = DistanceSquared(monitor, x, y);
    if (distance < nearest) {
      best = &monitor;
      nearest = distance;
    }
  }
  return *best;
}

}  // namespace

RECT WorkAreaOnMonitor(const std::vector<RECT>& monitors, const RECT& workArea, const RECT* reference) {
  if (monitors.empty()) return workArea;
  const RECT& monitor = reference ? ChooseMonitor(monitors, *reference) : monitors.front();
  const RECT part{std::max(monitor.left, workArea.left), std::max(monitor.top, workArea.top),
                  std::min(monitor.right, workArea.right), std::min(monitor.bottom, workArea.bottom)};
  if (part.right <= part.left || part.bottom <= part.top) return monitor;
  return part;
}

}  // namespace tolvane::user
