// Where drawing goes on one connection: a window, or while a paint runs an off-screen buffer of
// part of it that is copied to the window at the end. Coordinates are those of the current
// target; every call keeps to the clip last set.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "connection.h"
#include "region.h"
#include "screen_font.h"

namespace tolvane::x11 {

class Canvas {
 public:
  Canvas(const Connection& connection, WindowId window);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void SetClip(const Region& clip);
  void FillRectangle(const RECT& rect, COLORREF colour);
  void DrawPoints(const std::vector<POINT>& points, COLORREF colour);
  // A line of the given width with round ends.
  void DrawWideLine(POINT from, POINT to, int width, COLORREF colour);
  // Text from `x` along the baseline; with DrawCharacters each character at its own position.
  void DrawText(const ScreenFont& font, COLORREF colour, int x, int baseline, std::u32string_view text);
  void DrawCharacters(const ScreenFont& font, COLORREF colour, const std::vector<int>& xs, int baseline,
                      std::u32string_view text);

  // Starts drawing into a buffer that holds a copy of `box` of the window; the target's pixel
  // (0, 0) is then the window's (box.left, box.top).
  void StartBuffer(const RECT& box);
  bool Buffered() const;
  // Copies the buffer back into the window, inside `windowClip` (window coordinates), and draws
  // into the window again.
  void FinishBuffer(const Region& windowClip);
  void Flush() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tolvane::x11
