// Regions over X regions, and their fills and frames.
#include <algorithm>

#include "device_context.h"

namespace tolvane::gdi {
namespace {

int Complexity(Region region) {
  if (XEmptyRegion(region)) return NULLREGION;
  Region box = RegionOfRect(BoxOf(region));
  bool simple = XEqualRegion(box, region);
  XDestroyRegion(box);
  return simple ? SIMPLEREGION : COMPLEXREGION;
}

Region Copy(Region source) {
  Region copy = XCreateRegion();
  XUnionRegion(source, copy, copy);
  return copy;
}

void FillRegionWith(DeviceContext& context, Region region, COLORREF colour) {
  context.ApplyClip(region);
  FillArea(context, BoxOf(region), colour);
  context.ApplyClip();
}

}  // namespace

Region RegionOfRect(const RECT& rect) {
  Region region = XCreateRegion();
  if (rect.right > rect.left && rect.bottom > rect.top) {
    XRectangle box{static_cast<short>(rect.left), static_cast<short>(rect.top),
                   static_cast<unsigned short>(rect.right - rect.left), static_cast<unsigned short>(rect.bottom - rect.top)};
    XUnionRectWithRegion(&box, region, region);
  }
  return region;
}

RECT BoxOf(Region region) {
  if (XEmptyRegion(region)) return RECT{0, 0, 0, 0};
  XRectangle box;
  XClipBox(region, &box);
  return RECT{box.x, box.y, box.x + box.width, box.y + box.height};
}

}  // namespace tolvane::gdi

using namespace tolvane::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto handle = static_cast<HRGN>(AddObject(std::make_shared<RegionObject>()));
  SetRectRgn(handle, left, top, right, bottom);
  return handle;
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
  auto region = FindObjectOf<RegionObject>(handle);
  if (!region) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The corners may come in either order, as documented.
  RECT rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  XDestroyRegion(region->region);
  region->region = RegionOfRect(rect);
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
  Region result = XCreateRegion();
  switch (mode) {
    case RGN_AND:
      XIntersectRegion(first->region, second->region, result);
      break;
    case RGN_OR:
      XUnionRegion(first->region, second->region, result);
      break;
    case RGN_XOR:
      XXorRegion(first->region, second->region, result);
      break;
    case RGN_DIFF:
      XSubtractRegion(first->region, second->region, result);
      break;
    case RGN_COPY:
      XUnionRegion(first->region, result, result);
      break;
    default:
      XDestroyRegion(result);
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
  }
  XDestroyRegion(target->region);
  target->region = result;
  return Complexity(result);
}

int OffsetRgn(HRGN handle, int x, int y) {
  auto region = FindObjectOf<RegionObject>(handle);
  if (!region) return ERROR;
  XOffsetRegion(region->region, x, y);
  return Complexity(region->region);
}

int GetRgnBox(HRGN handle, LPRECT rect) {
  auto region = FindObjectOf<RegionObject>(handle);
  if (!region || !rect) return ERROR;
  *rect = BoxOf(region->region);
  return Complexity(region->region);
}

BOOL PtInRegion(HRGN handle, int x, int y) {
  auto region = FindObjectOf<RegionObject>(handle);
  return region && XPointInRegion(region->region, x, y);
}

BOOL EqualRgn(HRGN handle1, HRGN handle2) {
  auto first = FindObjectOf<RegionObject>(handle1);
  auto second = FindObjectOf<RegionObject>(handle2);
  return first && second && XEqualRegion(first->region, second->region);
}

BOOL FillRgn(HDC dc, HRGN handle, HBRUSH brushHandle) {
  DeviceContext* context = FindDc(dc);
  auto region = FindObjectOf<RegionObject>(handle);
  auto brush = BrushOf(brushHandle);
  if (!context || !region || !brush) return FALSE;
  if (!brush->IsHollow()) FillRegionWith(*context, region->region, brush->Colour());
  return TRUE;
}

BOOL FrameRgn(HDC dc, HRGN handle, HBRUSH brushHandle, int width, int height) {
  DeviceContext* context = FindDc(dc);
  auto region = FindObjectOf<RegionObject>(handle);
  auto brush = BrushOf(brushHandle);
  if (!context || !region || !brush || width <= 0 || height <= 0) return FALSE;
  // The inside is what stays of the region when it is shifted each way by the frame's width
  // and height; the frame is the rest of the region.
  Region inside = Copy(region->region);
  const int shifts[4][2] = {{width, 0}, {-width, 0}, {0, height}, {0, -height}};
  for (const auto& shift : shifts) {
    Region moved = Copy(region->region);
    XOffsetRegion(moved, shift[0], shift[1]);
    XIntersectRegion(inside, moved, inside);
    XDestroyRegion(moved);
  }
  Region frame = XCreateRegion();
  XSubtractRegion(region->region, inside, frame);
  if (!brush->IsHollow()) FillRegionWith(*context, frame, brush->Colour());
  XDestroyRegion(frame);
  XDestroyRegion(inside);
  return TRUE;
}
