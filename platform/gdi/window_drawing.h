// What the window part asks of gdi beyond the Win32 API: device contexts on its windows, the
// region behind a region handle, the system colours and the end of a connection. gdi knows of a
// window only what the window part hands over here.
#pragma once

#include "../win32.h"
#include "../x11/connection.h"
#include "../x11/region.h"

namespace tolvane::gdi {

// A window as drawing sees it.
struct WindowSurface {
  const x11::Connection* connection;  // the calling thread's
  x11::WindowId window;
  RECT area;  // what its DCs may touch, in client coordinates: the client area or the whole window
};

HDC CreateWindowDc(const WindowSurface& surface, bool persistent);
// Points an existing DC at its window's client area again, as GetDC does with an own DC.
void ResetWindowDc(HDC dc, const RECT& clientArea);
// Starts a paint of `update` (client coordinates) into a buffer. `reuse` is the window's own DC,
// retargeted for the paint, or none for a new DC.
HDC BeginPaintDc(const WindowSurface& surface, x11::Region update, HDC reuse, RECT* paintBox);
// Copies the buffer to the window and ends the paint; a DC made for the paint is deleted.
void EndPaintDc(HDC dc);
// Limits a DC to the part of its window that a region covers.
void LimitDc(HDC dc, const x11::Region& region);
// Sends what the DC drew and deletes it unless it is an own DC; false when it is no DC.
bool ReleaseWindowDc(HDC dc);
void DestroyDc(HDC dc);

// A copy of the region behind a handle; empty when the handle is no region.
x11::Region RegionOfHandle(HRGN region);

void SetSystemColour(int index, COLORREF colour);

// Closes the fonts opened on a connection that is going away.
void ForgetConnection(const x11::Connection& connection);

}  // namespace tolvane::gdi
