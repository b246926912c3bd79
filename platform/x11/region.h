// A set of pixels made of rectangles, as the server clips with it: update regions, clip regions
// and the regions of GDI. A value type; a region nobody made anything of is empty.
#pragma once

#include "../win32_types.h"

namespace tolvane::x11 {

class Region {
 public:
  Region() = default;
  // One rectangle; empty when the rectangle is.
  explicit Region(const RECT& rect);
  Region(const Region& other);
  Region& operator=(const Region& other);
  Region(Region&& other) noexcept;
  Region& operator=(Region&& other) noexcept;
  ~Region();

  bool IsEmpty() const;
  // The smallest rectangle around the region; all zeros when it is empty.
  RECT Box() const;
  bool operator==(const Region& other) const;

  void Unite(const Region& other);
  void Intersect(const Region& other);
  void Subtract(const Region& other);
  void ExclusiveOr(const Region& other);
  void Offset(int dx, int dy);

  // Xlib's region, made when first needed (xlib.h): only by the thread that owns the region.
  struct Native;
  Native* native() const;

 private:
  mutable Native* native_ = nullptr;
};

}  // namespace tolvane::x11
