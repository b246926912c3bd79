// Regions over Xlib's regions. An empty region may have no Xlib region behind it yet.
#include "region.h"

#include <utility>

#include "xlib.h"

namespace tolvane::x11 {

::Region NativeRegion(const Region& region) { return reinterpret_cast<::Region>(region.native()); }

// Const but may write native_: an empty region gets its Xlib region here on first use, so
// operations that need none test native_ or IsEmpty first.
Region::Native* Region::native() const {
  if (!native_) native_ = reinterpret_cast<Native*>(XCreateRegion());
  return native_;
}

Region::Region(const RECT& rect) {
  // An empty or inverted rectangle must stop here: a width of -1 would turn into 65535 as an
  // unsigned short.
  if (rect.right > rect.left && rect.bottom > rect.top) {
    XRectangle box{static_cast<short>(rect.left), static_cast<short>(rect.top),
                   static_cast<unsigned short>(rect.right - rect.left), static_cast<unsigned short>(rect.bottom - rect.top)};
    XUnionRectWithRegion(&box, NativeRegion(*this), NativeRegion(*this));
  }
}

Region::Region(const Region& other) {
  // A union with a fresh empty region makes the deep copy; an empty source leaves native_ null.
  if (!other.IsEmpty()) XUnionRegion(NativeRegion(other), NativeRegion(*this), NativeRegion(*this));
}

Region& Region::operator=(const Region& other) {
  if (this != &other) {
    Region copy(other);
    // The old Xlib region leaves with copy, whose destructor frees it.
    std::swap(native_, copy.native_);
  }
  return *this;
}

// The source is left null, which is a valid empty region that can be used again.
Region::Region(Region&& other) noexcept : native_(std::exchange(other.native_, nullptr)) {}

Region& Region::operator=(Region&& other) noexcept {
  // The other region takes over the old Xlib region and frees it in its destructor.
  std::swap(native_, other.native_);
  return *this;
}

Region::~Region() {
  if (native_) XDestroyRegion(NativeRegion(*this));
}

bool Region::IsEmpty() const { return !native_ || XEmptyRegion(NativeRegion(*this)); }

RECT Region::Box() const {
  if (IsEmpty()) return RECT{0, 0, 0, 0};
  XRectangle box;
  XClipBox(NativeRegion(*this), &box);
  // Position and size become exclusive edges: x 10 with width 20 gives left 10 and right 30.
  return RECT{box.x, box.y, box.x + box.width, box.y + box.height};
}

bool Region::operator==(const Region& other) const {
  // Emptiness has two forms, a null pointer and an Xlib region without rectangles, and they must
  // compare equal.
  if (IsEmpty() || other.IsEmpty()) return IsEmpty() && other.IsEmpty();
  return XEqualRegion(NativeRegion(*this), NativeRegion(other));
}

// An empty operand is decided here, so that reading a region never makes its Xlib region.

void Region::Unite(const Region& other) {
  if (!other.IsEmpty()) XUnionRegion(NativeRegion(*this), NativeRegion(other), NativeRegion(*this));
}

void Region::Intersect(const Region& other) {
  // The move assignment swaps in a null pointer, and the temporary destroys the former region.
  if (other.IsEmpty()) *this = Region();
  else XIntersectRegion(NativeRegion(*this), NativeRegion(other), NativeRegion(*this));
}

void Region::Subtract(const Region& other) {
  if (!other.IsEmpty()) XSubtractRegion(NativeRegion(*this), NativeRegion(other), NativeRegion(*this));
}

void Region::ExclusiveOr(const Region& other) {
  // Combining a region with itself leaves it empty, while an empty operand changes nothing.
  if (!other.IsEmpty()) XXorRegion(NativeRegion(*this), NativeRegion(other), NativeRegion(*this));
}

void Region::Offset(int dx, int dy) {
  if (native_) XOffsetRegion(NativeRegion(*this), dx, dy);
}

}  // namespace tolvane::x11
