// Window classes: registered by the program, or built into the layer ("button" and the
// layer's own dialog, text-field and list classes). Names compare without regard to case.
#include <strings.h>

#include <cstring>

#include "windows_internal.h"

namespace tolvane::user {
namespace {

struct ClassTable {
  std::mutex mutex;
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
};

ClassTable& Table() {
  static ClassTable table;
  return table;
}

std::shared_ptr<WindowClass> BuiltIn(const char* name, WNDPROC procedure, int windowExtra, HBRUSH background) {
  auto windowClass = std::make_shared<WindowClass>();
  windowClass->name = name;
  windowClass->procedure = procedure;
  windowClass->windowExtra = windowExtra;
  windowClass->background = background;
  windowClass->builtIn = true;
  windowClass->cursor = LoadCursorA(nullptr, IDC_ARROW);
  return windowClass;
}

void AddBuiltInClasses(ClassTable& table) {
  HBRUSH face = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
  auto list = BuiltIn(kListClass, ListProcedure, 0, nullptr);
  list->style = CS_DBLCLKS;
  auto field = BuiltIn(kTextFieldClass, TextFieldProcedure, 0, nullptr);
  field->cursor = LoadCursorA(nullptr, IDC_IBEAM);
  for (auto windowClass :
       {BuiltIn("button", ButtonProcedure, 0, face), BuiltIn(kDialogClass, DialogProcedure, 0, face), list, field}) {
    windowClass->atom = table.nextAtom++;
    table.classes.push_back(windowClass);
  }
}

// Callers hold the table's lock.
std::shared_ptr<WindowClass> Lookup(ClassTable& table, LPCSTR name) {
  if (table.classes.empty()) AddBuiltInClasses(table);
  if (!name) return nullptr;
  for (auto& windowClass : table.classes) {
    if (IS_INTRESOURCE(name) ? windowClass->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                             : strcasecmp(windowClass->name.c_str(), name) == 0)
      return windowClass;
  }
  return nullptr;
}

ATOM Register(const WNDCLASSEXA& description) {
  if (!description.lpszClassName || !description.lpfnWndProc || description.cbWndExtra < 0 ||
      description.cbClsExtra < 0 || IS_INTRESOURCE(description.lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& table = Table();
  std::lock_guard guard(table.mutex);
  if (Lookup(table, description.lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto windowClass = std::make_shared<WindowClass>();
  windowClass->name = description.lpszClassName;
  windowClass->style = description.style;
  windowClass->procedure = description.lpfnWndProc;
  windowClass->windowExtra = description.cbWndExtra;
  windowClass->classBytes.assign(static_cast<size_t>(description.cbClsExtra), 0);
  windowClass->instance = description.hInstance;
  windowClass->icon = description.hIcon;
  windowClass->smallIcon = description.hIconSm;
  windowClass->cursor = description.hCursor;
  windowClass->background = description.hbrBackground;
  if (description.lpszMenuName && !IS_INTRESOURCE(description.lpszMenuName))
    windowClass->menuName = description.lpszMenuName;
  windowClass->atom = table.nextAtom++;
  table.classes.push_back(windowClass);
  return windowClass->atom;
}

std::shared_ptr<WindowClass> ClassOfWindow(HWND window) {
  auto object = FindWindowObject(window);
  if (!object) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return object->windowClass;
}

}  // namespace

std::shared_ptr<WindowClass> FindClass(LPCSTR name) {
  auto& table = Table();
  std::lock_guard guard(table.mutex);
  return Lookup(table, name);
}

}  // namespace tolvane::user

using namespace tolvane::user;

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
  if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(*windowClass);
}

int GetClassNameA(HWND window, LPSTR className, int maxCount) {
  auto windowClass = ClassOfWindow(window);
  if (!windowClass) return 0;
  if (!className || maxCount <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  int length = std::min<int>(static_cast<int>(windowClass->name.size()), maxCount - 1);
  memcpy(className, windowClass->name.data(), static_cast<size_t>(length));
  className[length] = '\0';
  return length;
}

namespace {

ULONG_PTR ClassValue(const WindowClass& windowClass, int index, bool* ok) {
  *ok = true;
  switch (index) {
    case GCLP_HBRBACKGROUND:
      return reinterpret_cast<ULONG_PTR>(windowClass.background);
    case GCLP_HCURSOR:
      return reinterpret_cast<ULONG_PTR>(windowClass.cursor);
    case GCLP_HICON:
      return reinterpret_cast<ULONG_PTR>(windowClass.icon);
    case GCLP_HICONSM:
      return reinterpret_cast<ULONG_PTR>(windowClass.smallIcon);
    case GCLP_HMODULE:
      return reinterpret_cast<ULONG_PTR>(windowClass.instance);
    case GCLP_WNDPROC:
      return reinterpret_cast<ULONG_PTR>(windowClass.procedure);
    case GCL_STYLE:
      return windowClass.style;
    case GCL_CBWNDEXTRA:
      return static_cast<ULONG_PTR>(windowClass.windowExtra);
    case GCL_CBCLSEXTRA:
      return windowClass.classBytes.size();
    case GCW_ATOM:
      return windowClass.atom;
    default:
      *ok = false;
      return 0;
  }
}

ULONG_PTR ReadClassBytes(const WindowClass& windowClass, int index, size_t size, bool* ok) {
  *ok = index >= 0 && static_cast<size_t>(index) + size <= windowClass.classBytes.size();
  ULONG_PTR value = 0;
  if (*ok) memcpy(&value, windowClass.classBytes.data() + index, size);
  return value;
}

ULONG_PTR SetClassWord(HWND window, int index, ULONG_PTR value, size_t size) {
  auto windowClass = ClassOfWindow(window);
  if (!windowClass) return 0;
  std::lock_guard guard(WindowsMutex());
  bool ok;
  ULONG_PTR previous;
  if (index >= 0) {
    previous = ReadClassBytes(*windowClass, index, size, &ok);
    if (ok) memcpy(windowClass->classBytes.data() + index, &value, size);
  } else {
    previous = ClassValue(*windowClass, index, &ok);
    switch (index) {
      case GCLP_HBRBACKGROUND:
        windowClass->background = reinterpret_cast<HBRUSH>(value);
        break;
      case GCLP_HCURSOR:
        windowClass->cursor = reinterpret_cast<HCURSOR>(value);
        break;
      case GCLP_HICON:
        windowClass->icon = reinterpret_cast<HICON>(value);
        break;
      case GCLP_HICONSM:
        windowClass->smallIcon = reinterpret_cast<HICON>(value);
        break;
      case GCLP_WNDPROC:
        windowClass->procedure = reinterpret_cast<WNDPROC>(value);
        break;
      case GCL_STYLE:
        windowClass->style = static_cast<UINT>(value);
        break;
      default:
        ok = false;
    }
  }
  if (!ok) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return previous;
}

}  // namespace

ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR newValue) {
  return SetClassWord(window, index, static_cast<ULONG_PTR>(newValue), sizeof(ULONG_PTR));
}
