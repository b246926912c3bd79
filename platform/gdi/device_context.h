// Device contexts: where a window's drawing goes (the window, or during a paint an off-screen
// buffer that is copied to the window at the end), what it may touch, and the selected
// objects and colours.
#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

#include "../win32.h"
#include "../x11/connection.h"
#include "gdi_objects.h"

namespace tolvane::gdi {

struct DeviceContext {
  ~DeviceContext();

  HWND window = nullptr;
  const x11::Connection* connection = nullptr;
  Display* display = nullptr;
  Drawable target = 0;
  POINT origin{0, 0};  // the client coordinates of the target's pixel (0, 0)
  Region clip = nullptr;  // what may be drawn, in client coordinates
  GC gc = nullptr;
  XftDraw* draw = nullptr;

  COLORREF textColour = 0;
  COLORREF backgroundColour = RGB(255, 255, 255);
  int backgroundMode = OPAQUE;
  int mapMode = MM_TEXT;
  UINT textAlign = TA_LEFT | TA_TOP;
  POINT position{0, 0};
  std::shared_ptr<FontObject> font;
  std::shared_ptr<BrushObject> brush;
  std::shared_ptr<PenObject> pen;

  bool persistent = false;  // a class's own DC, kept for the window's life
  // While a paint is in progress: the off-screen buffer and what the DC held before.
  Pixmap buffer = 0;
  RECT bufferBox{};  // client coordinates of the buffer
  Drawable savedTarget = 0;
  POINT savedOrigin{0, 0};
  Region savedClip = nullptr;

  // Makes the GC and the Xft drawable follow target, origin and clip.
  void ApplyClip();
  // The same with a further limit, for one call; ApplyClip() restores the DC's own clip.
  void ApplyClip(Region limit);
  int DeviceX(int x) const { return x - origin.x; }
  int DeviceY(int y) const { return y - origin.y; }
};

DeviceContext* FindDc(HDC dc);
// Fills a rectangle (client coordinates) with a colour, inside the DC's clip.
void FillArea(DeviceContext& context, const RECT& rect, COLORREF colour);

// A DC for drawing into a window on the calling thread's connection: its client area, or with
// `wholeWindow` the whole window including the scroll-bar strips.
HDC CreateWindowDc(HWND window, bool wholeWindow, bool persistent);
// Points an existing DC at the window again (its client area), as GetDC does with an own DC.
void ResetWindowDc(HDC dc);
// Starts a paint of `update` (client coordinates; the DC takes it over) into a buffer.
// `reuse` is the window's own DC, retargeted for the paint, or none for a new DC.
HDC BeginPaintDc(HWND window, Region update, HDC reuse, RECT* paintBox);
// Copies the buffer to the window and ends the paint; a DC made for the paint is deleted.
void EndPaintDc(HDC dc);
void DestroyDc(HDC dc);

}  // namespace tolvane::gdi
