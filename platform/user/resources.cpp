// Icons from the executable's resources, and the standard cursors as X cursor-font shapes.
#include <X11/cursorfont.h>

#include <map>

#include "../win32_resources.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

struct StandardCursor {
  unsigned id;
  unsigned shape;
};

constexpr StandardCursor kCursors[] = {
    {32512, XC_left_ptr}, {32513, XC_xterm},      {32514, XC_watch},          {32515, XC_crosshair},
    {32642, XC_sizing},   {32643, XC_sizing},     {32644, XC_sb_h_double_arrow}, {32645, XC_sb_v_double_arrow},
    {32646, XC_fleur},    {32648, XC_X_cursor},   {32649, XC_hand2},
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

Cursor XCursorOf(HCURSOR cursor, Display* display) {
  const StandardCursor* entry = CursorEntry(cursor);
  if (!entry) return None;
  static std::mutex mutex;
  static std::map<std::pair<Display*, unsigned>, Cursor> made;
  std::lock_guard guard(mutex);
  auto key = std::make_pair(display, entry->shape);
  auto it = made.find(key);
  if (it != made.end()) return it->second;
  Cursor created = XCreateFontCursor(display, entry->shape);
  made[key] = created;
  return created;
}

bool IconPixels(HICON icon, int* width, int* height, const uint32_t** argb) {
  const auto* image = IconEntry(icon);
  if (!image) return false;
  *width = image->width;
  *height = image->height;
  *argb = image->argb;
  return true;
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

HCURSOR SetCursor(HCURSOR cursor) {
  static thread_local HCURSOR current = nullptr;
  HCURSOR previous = current;
  current = cursor;
  ThreadState& thread = CurrentThread();
  HWND window = thread.capture ? thread.capture : thread.focus;
  if (auto object = FindOwnWindow(window)) {
    XDefineCursor(object->display, object->xid, XCursorOf(cursor, object->display));
    XFlush(object->display);
  }
  return previous;
}

BOOL DestroyIcon(HICON icon) { return IconEntry(icon) != nullptr; }
