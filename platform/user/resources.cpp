// Icons from the executable's resources, and the standard cursors.
#include "../win32_resources.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

struct StandardCursor {
  unsigned id;
  x11::PointerShape shape;
};

using enum x11::PointerShape;
constexpr StandardCursor kCursors[] = {
    {32512, kArrow},          {32513, kIBeam},          {32514, kWait},         {32515, kCross},
    {32642, kDiagonalSize},   {32643, kDiagonalSize},   {32644, kHorizontalSize}, {32645, kVerticalSize},
    {32646, kMove},           {32648, kNo},             {32649, kHand},
};

const StandardCursor* CursorEntry(HCURSOR cursor) {
  for (const auto& entry : kCursors)
    if (reinterpret_cast<HCURSOR>(const_cast<StandardCursor*>(&entry)) == cursor) return &entry;
  return nullptr;
}

const tolvane::resources::IconImage* IconEntry(HICON icon) {
  if (!icon || &tolvaneResources == nullptr) return nullptr;
  const auto& table = tolvaneResources;
  for (unsigned i = 0; i < table.iconCount; ++i)
    if (reinterpret_cast<HICON>(const_cast<tolvane::resources::IconImage*>(&table.icons[i])) == icon &&
        table.icons[i].argb)
      return &table.icons[i];
  return nullptr;
}

}  // namespace

x11::PointerShape PointerShapeOf(HCURSOR cursor) {
  const StandardCursor* entry = CursorEntry(cursor);
  return entry ? entry->shape : x11::PointerShape::kNone;
}

std::optional<x11::IconImage> IconImageOf(HICON icon) {
  const auto* image = IconEntry(icon);
  if (!image) return std::nullopt;
  return x11::IconImage{image->width, image->height, image->argb};
}

}  // namespace tolvane::user

using namespace tolvane::user;

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  if (&tolvaneResources != nullptr && IS_INTRESOURCE(name)) {
    const auto& table = tolvaneResources;
    auto id = static_cast<unsigned>(reinterpret_cast<uintptr_t>(name));
    for (unsigned i = 0; i < table.iconCount; ++i)
      if (table.icons[i].id == id && table.icons[i].argb)
        return reinterpret_cast<HICON>(const_cast<tolvane::resources::IconImage*>(&table.icons[i]));
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  if (IS_INTRESOURCE(name)) {
    auto id = static_cast<unsigned>(reinterpret_cast<uintptr_t>(name));
    for (const auto& entry : kCursors)
      if (entry.id == id) return reinterpret_cast<HCURSOR>(const_cast<StandardCursor*>(&entry));
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}
