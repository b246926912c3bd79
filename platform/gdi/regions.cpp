// GDI regions, and their fills and frames.
#include <algorithm>

#include "device_context.h"
#include "window_drawing.h"

namespace tolvane::gdi {
namespace {

int Complexity(const x11::Region& region) {
  if (region.IsEmpty()) return NULLREGION;
  return x11::Region(region.Box()) == region ? SIMPLEREGION : COMPLEXREGION;
}

void FillRegionWith(DeviceContext& context, const x11::Region& region, COLORREF colour) {
  context.ApplyClip(region);
  FillArea(context, region.Box(), colour);
  context.ApplyClip();
}

}  // namespace

x11::Region RegionOfHandle(HRGN handle) {
  auto object = FindObjectOf<RegionObject>(handle);
  return object ? object->region : x11::Region();
}

}  // namespace tolvane::gdi

using namespace tolvane::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto handle = static_cast<HRGN>(AddObject(std::make_shared<RegionObject>()));
  SetRectRgn(handle, left, top, right, bottom);
  return handle;
}

BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
  auto region = FindObjectOf<RegionObject>(handle);
  if (!region) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The corners may come in either order, as documented.
  RECT rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  region->region = tolvane::x11::Region(rect);
  return TRUE;
}

int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
  auto target = FindObjectOf<RegionObject>(destination);
  auto first = FindObjectOf<RegionObject>(source1);
  auto second = mode == RGN_COPY ? first : FindObjectOf<RegionObject>(source2);
  if (!target || !first || !second) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  tolvane::x11::Region result = first->region;
  switch (mode) {
    case RGN_AND:
      result.Intersect(second->region);
      break;
    case RGN_OR:
      result.Unite(second->region);
      break;
    case RGN_XOR:
      result.ExclusiveOr(second->region);
      break;
    case RGN_DIFF:
      result.Subtract(second->region);
      break;
    case RGN_COPY:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
  }
  target->region = std::move(result);
  return Complexity(target->region);
}

int GetRgnBox(HRGN handle, LPRECT rect) {
  auto region = FindObjectOf<RegionObject>(handle);
  if (!region || !rect) return ERROR;
  *rect = region->region.Box();
  return Complexity(region->region);
}

int GetClipBox(HDC dc, LPRECT rect) {
  DeviceContext* context = FindDc(dc);
  if (!context || !rect) return ERROR;
  *rect = context->clip.Box();
  return Complexity(context->clip);
}

BOOL FrameRgn(HDC dc, HRGN handle, HBRUSH brushHandle, int width, int height) {
  DeviceContext* context = FindDc(dc);
  auto region = FindObjectOf<RegionObject>(handle);
  auto brush = BrushOf(brushHandle);
  if (!context || !region || !brush || width <= 0 || height <= 0) return FALSE;
  // The inside is what stays of the region when it is shifted each way by the frame's width
  // and height; the frame is the rest of the region.
  tolvane::x11::Region inside = region->region;
  const int shifts[4][2] = {{width, 0}, {-width, 0}, {0, height}, {0, -height}};
  for (const auto& shift : shifts) {
    tolvane::x11::Region moved = region->region;
    moved.Offset(shift[0], shift[1]);
    inside.Intersect(moved);
  }
  tolvane::x11::Region frame = region->region;
  frame.Subtract(inside);
  if (!brush->IsHollow()) FillRegionWith(*context, frame, brush->Colour());
  return TRUE;
}
