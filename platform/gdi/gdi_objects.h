// GDI objects behind their handles: brushes, pens, fonts and regions. A handle is the address
// of its object, checked against the table of live objects before use.
#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <map>
#include <memory>
#include <mutex>

#include "../win32.h"

namespace tolvane::x11 {
class Connection;
}

namespace tolvane::gdi {

class GdiObject {
 public:
  virtual ~GdiObject() = default;
  virtual DWORD Type() const = 0;
  bool stock = false;
};

class BrushObject final : public GdiObject {
 public:
  static std::shared_ptr<BrushObject> Solid(COLORREF colour);
  // A brush that follows a system colour, as GetSysColorBrush's brushes do.
  static std::shared_ptr<BrushObject> System(int index);
  static std::shared_ptr<BrushObject> Hollow();
  DWORD Type() const override { return OBJ_BRUSH; }
  bool IsHollow() const { return hollow_; }
  COLORREF Colour() const;

 private:
  COLORREF colour_ = 0;
  int systemIndex_ = -1;
  bool hollow_ = false;
};

class PenObject final : public GdiObject {
 public:
  PenObject(int style, int width, COLORREF colour) : style(style), width(width), colour(colour) {}
  DWORD Type() const override { return OBJ_PEN; }
  const int style;
  const int width;
  const COLORREF colour;
};

// A font made from a LOGFONTA. Its Xft font is opened once per X connection that draws with it.
class FontObject final : public GdiObject {
 public:
  explicit FontObject(const LOGFONTA& description) : description(description) {}
  ~FontObject() override;
  DWORD Type() const override { return OBJ_FONT; }
  XftFont* Realize(const x11::Connection& connection);
  void Forget(Display* display);
  const LOGFONTA description;

 private:
  std::mutex mutex_;
  std::map<Display*, XftFont*> fonts_;
};

class RegionObject final : public GdiObject {
 public:
  RegionObject() : region(XCreateRegion()) {}
  ~RegionObject() override { XDestroyRegion(region); }
  DWORD Type() const override { return OBJ_REGION; }
  Region region;
};

HGDIOBJ AddObject(const std::shared_ptr<GdiObject>& object);
std::shared_ptr<GdiObject> FindObject(HGDIOBJ handle);

template <typename T>
std::shared_ptr<T> FindObjectOf(HGDIOBJ handle) {
  return std::dynamic_pointer_cast<T>(FindObject(handle));
}

// The brush a handle names: a brush object, or a system colour index plus one as window
// classes and FillRect accept it.
std::shared_ptr<BrushObject> BrushOf(HBRUSH brush);

// Closes the fonts opened on a connection that is going away.
void ForgetDisplay(Display* display);

// The default system colours (those of Windows 10) and their current values.
COLORREF SystemColour(int index);
void SetSystemColour(int index, COLORREF colour);

// Regions as X regions: a new region of one rectangle, and the rectangles of a region.
Region RegionOfRect(const RECT& rect);
RECT BoxOf(Region region);

}  // namespace tolvane::gdi
