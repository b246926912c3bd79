// The device contexts of windows: made for a surface the window part hands over, retargeted to a
// buffer while a paint runs.
#include "device_context.h"

#include <map>
#include <mutex>

#include "window_drawing.h"

namespace tolvane::gdi {
namespace {

std::mutex dcMutex;
std::map<HDC, std::unique_ptr<DeviceContext>>& LiveDcs() {
  static std::map<HDC, std::unique_ptr<DeviceContext>> dcs;
  return dcs;
}

HDC Register(std::unique_ptr<DeviceContext> context) {
  auto handle = reinterpret_cast<HDC>(context.get());
  std::lock_guard guard(dcMutex);
  LiveDcs()[handle] = std::move(context);
  return handle;
}

}  // namespace

void DeviceContext::ApplyClip() {
  x11::Region device = clip;
  device.Offset(-origin.x, -origin.y);
  canvas->SetClip(device);
}

void DeviceContext::ApplyClip(const x11::Region& limit) {
  x11::Region device = clip;
  device.Intersect(limit);
  device.Offset(-origin.x, -origin.y);
  canvas->SetClip(device);
}

DeviceContext* FindDc(HDC dc) {
  std::lock_guard guard(dcMutex);
  auto it = LiveDcs().find(dc);
  return it == LiveDcs().end() ? nullptr : it->second.get();
}

HDC CreateWindowDc(const WindowSurface& surface, bool persistent) {
  auto context = std::make_unique<DeviceContext>();
  context->connection = surface.connection;
  context->canvas = std::make_unique<x11::Canvas>(*surface.connection, surface.window);
  context->persistent = persistent;
  context->clip = x11::Region(surface.area);
  context->brush = FindObjectOf<BrushObject>(GetStockObject(WHITE_BRUSH));
  context->pen = FindObjectOf<PenObject>(GetStockObject(BLACK_PEN));
  context->font = FindObjectOf<FontObject>(GetStockObject(SYSTEM_FONT));
  context->ApplyClip();
  return Register(std::move(context));
}

void ResetWindowDc(HDC dc, const RECT& clientArea) {
  DeviceContext* context = FindDc(dc);
  if (!context || context->canvas->Buffered()) return;
  context->clip = x11::Region(clientArea);
  context->ApplyClip();
}

HDC BeginPaintDc(const WindowSurface& surface, x11::Region update, HDC reuse, RECT* paintBox) {
  HDC dc = reuse ? reuse : CreateWindowDc(surface, false);
  DeviceContext* context = FindDc(dc);
  if (!context) return nullptr;
  update.Intersect(x11::Region(surface.area));
  RECT box = update.Box();
  context->savedOrigin = context->origin;
  context->savedClip = std::move(context->clip);
  context->clip = std::move(update);
  if (box.right > box.left && box.bottom > box.top) {
    context->canvas->StartBuffer(box);
    context->origin = POINT{box.left, box.top};
  }
  context->ApplyClip();
  if (paintBox) *paintBox = box;
  return dc;
}

void EndPaintDc(HDC dc) {
  DeviceContext* context = FindDc(dc);
  if (!context) return;
  context->canvas->FinishBuffer(context->clip);
  context->origin = context->savedOrigin;
  context->clip = std::move(context->savedClip);
  context->savedClip = x11::Region();
  context->ApplyClip();
  context->canvas->Flush();
  if (!context->persistent) DestroyDc(dc);
}

void LimitDc(HDC dc, const x11::Region& region) {
  if (DeviceContext* context = FindDc(dc)) {
    context->clip.Intersect(region);
    context->ApplyClip();
  }
}

bool ReleaseWindowDc(HDC dc) {
  DeviceContext* context = FindDc(dc);
  if (!context) return false;
  context->canvas->Flush();
  if (!context->persistent) DestroyDc(dc);
  return true;
}

void DestroyDc(HDC dc) {
  std::unique_ptr<DeviceContext> context;
  {
    std::lock_guard guard(dcMutex);
    auto it = LiveDcs().find(dc);
    if (it == LiveDcs().end()) return;
    context = std::move(it->second);
    LiveDcs().erase(it);
  }
}

}  // namespace tolvane::gdi
