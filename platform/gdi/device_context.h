// Device contexts: where a window's drawing goes (a canvas on the window, or during a paint on an
// off-screen buffer that is copied to the window at the end), what it may touch, and the
// selected objects and colours.
#pragma once

#include <memory>

#include "../win32.h"
#include "../x11/canvas.h"
#include "gdi_objects.h"

namespace tolvane::gdi {

struct DeviceContext {
  const x11::Connection* connection = nullptr;
  std::unique_ptr<x11::Canvas> canvas;
  POINT origin{0, 0};  // the client coordinates of the target's pixel (0, 0)
  x11::Region clip;    // what may be drawn, in client coordinates

  COLORREF textColour = 0;
  COLORREF backgroundColour = RGB(255, 255, 255);
  int backgroundMode = OPAQUE;
  int mapMode = MM_TEXT;
  POINT position{0, 0};
  std::shared_ptr<FontObject> font;
  std::shared_ptr<BrushObject> brush;
  std::shared_ptr<PenObject> pen;

  bool persistent = false;  // a class's own DC, kept for the window's life
  // While a paint is in progress: what the DC held before.
  POINT savedOrigin{0, 0};
  x11::Region savedClip;

  // Makes the canvas follow origin and clip.
  void ApplyClip();
  // The same with a further limit, for one call; ApplyClip() restores the DC's own clip.
  void ApplyClip(const x11::Region& limit);
  int DeviceX(int x) const { return x - origin.x; }
  int DeviceY(int y) const { return y - origin.y; }
  RECT DeviceRect(const RECT& rect) const {
    return RECT{DeviceX(rect.left), DeviceY(rect.top), DeviceX(rect.right), DeviceY(rect.bottom)};
  }
};

DeviceContext* FindDc(HDC dc);
// Fills a rectangle (client coordinates) with a colour, inside the DC's clip.
void FillArea(DeviceContext& context, const RECT& rect, COLORREF colour);

}  // namespace tolvane::gdi
