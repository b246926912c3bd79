// The table of GDI objects, brushes, pens, stock objects and the system colours.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "device_context.h"
#include "gdi_objects.h"
#include "window_drawing.h"

namespace tolvane::gdi {
namespace {

struct ObjectTable {
  std::mutex mutex;
  std::map<HGDIOBJ, std::shared_ptr<GdiObject>> objects;
};

ObjectTable& Objects() {
  static ObjectTable table;
  return table;
}

constexpr int kSystemColourCount = 31;

struct SystemColourTable {
  std::atomic<COLORREF> values[kSystemColourCount];
  SystemColourTable() {
    const COLORREF defaults[kSystemColourCount] = {
        RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
        RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
        RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
        RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
        RGB(240, 240, 240)};
    for (int i = 0; i < kSystemColourCount; ++i) values[i] = defaults[i];
  }
};

SystemColourTable& SystemColours() {
  static SystemColourTable table;
  return table;
}

HGDIOBJ AddStock(const std::shared_ptr<GdiObject>& object) {
  object->stock = true;
  return AddObject(object);
}

LOGFONTA StockFontDescription(bool fixedPitch) {
  LOGFONTA description{};
  description.lfHeight = fixedPitch ? -13 : -12;
  description.lfPitchAndFamily = fixedPitch ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS);
  return description;
}

}  // namespace

std::shared_ptr<BrushObject> BrushObject::Solid(COLORREF colour) {
  auto brush = std::make_shared<BrushObject>();
  brush->colour_ = colour & 0xffffff;
  return brush;
}

std::shared_ptr<BrushObject> BrushObject::System(int index) {
  auto brush = std::make_shared<BrushObject>();
  brush->systemIndex_ = index;
  return brush;
}

std::shared_ptr<BrushObject> BrushObject::Hollow() {
  auto brush = std::make_shared<BrushObject>();
  brush->hollow_ = true;
  return brush;
}

COLORREF BrushObject::Colour() const { return systemIndex_ >= 0 ? SystemColour(systemIndex_) : colour_; }

HGDIOBJ AddObject(const std::shared_ptr<GdiObject>& object) {
  auto handle = static_cast<HGDIOBJ>(object.get());
  std::lock_guard guard(Objects().mutex);
  Objects().objects[handle] = object;
  return handle;
}

std::shared_ptr<GdiObject> FindObject(HGDIOBJ handle) {
  std::lock_guard guard(Objects().mutex);
  auto& objects = Objects().objects;
  auto it = objects.find(handle);
  return it == objects.end() ? nullptr : it->second;
}

std::shared_ptr<BrushObject> BrushOf(HBRUSH brush) {
  auto value = reinterpret_cast<uintptr_t>(brush);
  if (value >= 1 && value <= kSystemColourCount) return FindObjectOf<BrushObject>(GetSysColorBrush(static_cast<int>(value - 1)));
  return FindObjectOf<BrushObject>(brush);
}

COLORREF SystemColour(int index) {
  if (index < 0 || index >= kSystemColourCount) return 0;
  return SystemColours().values[index].load();
}

void SetSystemColour(int index, COLORREF colour) {
  if (index >= 0 && index < kSystemColourCount) SystemColours().values[index] = colour & 0xffffff;
}

void ForgetConnection(const x11::Connection& connection) {
  std::vector<std::shared_ptr<FontObject>> fonts;
  {
    std::lock_guard guard(Objects().mutex);
    for (auto& [handle, object] : Objects().objects)
      if (auto font = std::dynamic_pointer_cast<FontObject>(object)) fonts.push_back(font);
  }
  for (auto& font : fonts) font->Forget(connection);
}

}  // namespace tolvane::gdi

using namespace tolvane::gdi;

HGDIOBJ GetStockObject(int index) {
  static const std::array<HGDIOBJ, DEFAULT_GUI_FONT + 1> stock = [] {
    std::array<HGDIOBJ, DEFAULT_GUI_FONT + 1> objects{};
    objects[WHITE_BRUSH] = AddStock(BrushObject::Solid(RGB(255, 255, 255)));
    objects[LTGRAY_BRUSH] = AddStock(BrushObject::Solid(RGB(192, 192, 192)));
    objects[GRAY_BRUSH] = AddStock(BrushObject::Solid(RGB(128, 128, 128)));
    objects[DKGRAY_BRUSH] = AddStock(BrushObject::Solid(RGB(64, 64, 64)));
    objects[BLACK_BRUSH] = AddStock(BrushObject::Solid(RGB(0, 0, 0)));
    objects[NULL_BRUSH] = AddStock(BrushObject::Hollow());
    objects[WHITE_PEN] = AddStock(std::make_shared<PenObject>(PS_SOLID, 1, RGB(255, 255, 255)));
    objects[BLACK_PEN] = AddStock(std::make_shared<PenObject>(PS_SOLID, 1, RGB(0, 0, 0)));
    objects[NULL_PEN] = AddStock(std::make_shared<PenObject>(PS_NULL, 1, RGB(0, 0, 0)));
    HGDIOBJ fixed = AddStock(std::make_shared<FontObject>(StockFontDescription(true)));
    HGDIOBJ variable = AddStock(std::make_shared<FontObject>(StockFontDescription(false)));
    for (int font : {OEM_FIXED_FONT, ANSI_FIXED_FONT, SYSTEM_FIXED_FONT}) objects[static_cast<size_t>(font)] = fixed;
    for (int font : {ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, DEFAULT_GUI_FONT})
      objects[static_cast<size_t>(font)] = variable;
    return objects;
  }();
  if (index < 0 || index >= static_cast<int>(stock.size()) || !stock[static_cast<size_t>(index)]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return stock[static_cast<size_t>(index)];
}

HBRUSH CreateSolidBrush(COLORREF colour) { return static_cast<HBRUSH>(AddObject(BrushObject::Solid(colour))); }

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard guard(Objects().mutex);
  auto& objects = Objects().objects;
  auto it = objects.find(object);
  if (it == objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Stock objects stay; deleting one succeeds without effect, as documented.
  if (!it->second->stock) objects.erase(it);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ object) {
  if (FindDc(static_cast<HDC>(object))) return OBJ_DC;
  auto found = FindObject(object);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return found->Type();
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  auto font = FindObjectOf<FontObject>(object);
  if (!font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!buffer) return sizeof(LOGFONTA);
  int copied = std::min<int>(size, sizeof(LOGFONTA));
  memcpy(buffer, &font->description, static_cast<size_t>(copied));
  return copied;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* context = FindDc(dc);
  auto found = FindObject(object);
  if (!context || !found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  switch (found->Type()) {
    case OBJ_BRUSH: {
      HGDIOBJ previous = context->brush.get();
      context->brush = std::static_pointer_cast<BrushObject>(found);
      return previous;
    }
    case OBJ_PEN: {
      HGDIOBJ previous = context->pen.get();
      context->pen = std::static_pointer_cast<PenObject>(found);
      return previous;
    }
    case OBJ_FONT: {
      HGDIOBJ previous = context->font.get();
      context->font = std::static_pointer_cast<FontObject>(found);
      return previous;
    }
    case OBJ_REGION: {
      // Selecting a region sets the clip region (a copy) and returns its complexity.
      auto region = std::static_pointer_cast<RegionObject>(found);
      context->clip = region->region;
      context->ApplyClip();
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(context->clip.IsEmpty() ? NULLREGION : COMPLEXREGION));
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
  }
}

DWORD GetSysColor(int index) { return SystemColour(index); }

HBRUSH GetSysColorBrush(int index) {
  static const std::array<HGDIOBJ, 31> brushes = [] {
    std::array<HGDIOBJ, 31> objects{};
    for (int i = 0; i < 31; ++i) objects[static_cast<size_t>(i)] = AddStock(BrushObject::System(i));
    return objects;
  }();
  if (index < 0 || index >= 31) return nullptr;
  return static_cast<HBRUSH>(brushes[static_cast<size_t>(index)]);
}
