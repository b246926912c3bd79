#include "device_context.h"

#include <map>
#include <mutex>

#include "../user/thread_state.h"
#include "../user/window_object.h"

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

RECT AreaOf(const user::WindowObject& window, bool wholeWindow) {
  std::lock_guard guard(user::WindowsMutex());
  if (!wholeWindow) return user::ClientRectOf(window);
  return RECT{0, 0, window.rect.right - window.rect.left, window.rect.bottom - window.rect.top};
}

}  // namespace

DeviceContext::~DeviceContext() {
  if (draw) XftDrawDestroy(draw);
  if (gc) XFreeGC(display, gc);
  if (buffer) XFreePixmap(display, buffer);
  if (clip) XDestroyRegion(clip);
  if (savedClip) XDestroyRegion(savedClip);
}

void DeviceContext::ApplyClip() { ApplyClip(nullptr); }

void DeviceContext::ApplyClip(Region limit) {
  Region device = XCreateRegion();
  XUnionRegion(clip, device, device);
  if (limit) XIntersectRegion(device, limit, device);
  XOffsetRegion(device, -origin.x, -origin.y);
  XSetRegion(display, gc, device);
  XftDrawSetClip(draw, device);
  XDestroyRegion(device);
}

DeviceContext* FindDc(HDC dc) {
  std::lock_guard guard(dcMutex);
  auto it = LiveDcs().find(dc);
  return it == LiveDcs().end() ? nullptr : it->second.get();
}

HDC CreateWindowDc(HWND window, bool wholeWindow, bool persistent) {
  auto object = user::FindWindowObject(window);
  if (!object) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const x11::Connection* connection = user::ThreadConnection();
  if (!connection) return nullptr;
  auto context = std::make_unique<DeviceContext>();
  context->window = window;
  context->connection = connection;
  context->display = connection->display();
  context->target = object->xid;
  context->persistent = persistent;
  context->clip = RegionOfRect(AreaOf(*object, wholeWindow));
  XGCValues values{};
  values.graphics_exposures = False;
  context->gc = XCreateGC(context->display, context->target, GCGraphicsExposures, &values);
  context->draw = XftDrawCreate(context->display, context->target, connection->visual(), connection->colormap());
  context->brush = FindObjectOf<BrushObject>(GetStockObject(WHITE_BRUSH));
  context->pen = FindObjectOf<PenObject>(GetStockObject(BLACK_PEN));
  context->font = FindObjectOf<FontObject>(GetStockObject(SYSTEM_FONT));
  context->ApplyClip();
  return Register(std::move(context));
}

void ResetWindowDc(HDC dc) {
  DeviceContext* context = FindDc(dc);
  auto object = context ? user::FindWindowObject(context->window) : nullptr;
  if (!object || context->buffer) return;
  XDestroyRegion(context->clip);
  context->clip = RegionOfRect(AreaOf(*object, false));
  context->ApplyClip();
}

HDC BeginPaintDc(HWND window, Region update, HDC reuse, RECT* paintBox) {
  auto object = user::FindWindowObject(window);
  HDC dc = reuse ? reuse : CreateWindowDc(window, false, false);
  DeviceContext* context = FindDc(dc);
  if (!object || !context) {
    XDestroyRegion(update);
    return nullptr;
  }
  Region client = RegionOfRect(AreaOf(*object, false));
  XIntersectRegion(update, client, update);
  XDestroyRegion(client);
  RECT box = BoxOf(update);
  context->savedTarget = context->target;
  context->savedOrigin = context->origin;
  context->savedClip = context->clip;
  context->clip = update;
  if (box.right > box.left && box.bottom > box.top) {
    // The buffer starts as a copy of the screen, so that what the paint leaves alone stays.
    unsigned width = static_cast<unsigned>(box.right - box.left);
    unsigned height = static_cast<unsigned>(box.bottom - box.top);
    context->buffer = XCreatePixmap(context->display, object->xid, width, height,
                                    static_cast<unsigned>(context->connection->depth()));
    XSetClipMask(context->display, context->gc, None);
    XCopyArea(context->display, object->xid, context->buffer, context->gc, box.left, box.top, width, height, 0, 0);
    context->bufferBox = box;
    context->target = context->buffer;
    context->origin = POINT{box.left, box.top};
    XftDrawChange(context->draw, context->buffer);
  }
  context->ApplyClip();
  if (paintBox) *paintBox = box;
  return dc;
}

void EndPaintDc(HDC dc) {
  DeviceContext* context = FindDc(dc);
  if (!context) return;
  if (context->buffer) {
    XSetRegion(context->display, context->gc, context->clip);
    const RECT& box = context->bufferBox;
    XCopyArea(context->display, context->buffer, context->savedTarget, context->gc, 0, 0,
              static_cast<unsigned>(box.right - box.left), static_cast<unsigned>(box.bottom - box.top), box.left,
              box.top);
    XFreePixmap(context->display, context->buffer);
    context->buffer = 0;
  }
  context->target = context->savedTarget;
  context->origin = context->savedOrigin;
  XDestroyRegion(context->clip);
  context->clip = context->savedClip;
  context->savedClip = nullptr;
  XftDrawChange(context->draw, context->target);
  context->ApplyClip();
  XFlush(context->display);
  if (!context->persistent) DestroyDc(dc);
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
