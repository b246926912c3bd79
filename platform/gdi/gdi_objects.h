// GDI objects behind their handles: brushes, pens, fonts and regions. A handle is the address
// of its object, checked against the table of live objects before use.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "../win32.h"
#include "../x11/region.h"
#include "../x11/screen_font.h"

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

// A font made from a LOGFONTA. It is opened once per X connection that draws with it.
class FontObject final : public GdiObject {
 public:
  explicit FontObject(const LOGFONTA& description) : description(description) {}
  DWORD Type() const override { return OBJ_FONT; }
  x11::ScreenFont* Realize(const x11::Connection& connection);
  void Forget(const x11::Connection& connection);
  const LOGFONTA description;

 private:
  std::mutex mutex_;
  std::map<const x11::Connection*, std::unique_ptr<x11::ScreenFont>> fonts_;
};

class RegionObject final : public GdiObject {
 public:
  DWORD Type() const override { return OBJ_REGION; }
  x11::Region region;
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

// The current value of a system colour (at first that of Windows 10).
COLORREF SystemColour(int index);

}  // namespace tolvane::gdi
