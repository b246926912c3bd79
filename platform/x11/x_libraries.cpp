// Opening the X libraries on first use and finding the layer's functions in them.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xlib.h"

namespace tolvane::x11 {
namespace {

// The libraries by the names their packages install for programs (the runtime names).
struct Library {
  const char* id;
  const char* file;
  void* handle = nullptr;
};

Library libraries[] = {{"X11", "libX11.so.6"},
                       {"Xinerama", "libXinerama.so.1"},
                       {"Xft", "libXft.so.2"},
                       {"Fontconfig", "libfontconfig.so.1"}};

[[noreturn]] void CannotLoad(const char* what) {
  // The same end as a program linked with the library that the loader cannot find.
  std::fprintf(stderr, "tolvane: error while loading the X libraries: %s\n", what);
  std::fflush(stderr);
  _exit(127);
}

void* Find(const char* id, const char* name) {
  for (auto& library : libraries) {
    if (std::strcmp(library.id, id) != 0) continue;
    if (!library.handle) library.handle = dlopen(library.file, RTLD_NOW | RTLD_LOCAL);
    if (!library.handle) CannotLoad(dlerror());
    void* function = dlsym(library.handle, name);
    if (!function) CannotLoad(dlerror());
    return function;
  }
  CannotLoad(id);
}

XFunctions Load() {
  XFunctions functions;
#define TOLVANE_X_FUNCTION(library, name) \
  functions.name = reinterpret_cast<decltype(functions.name)>(Find(#library, #name));
#include "xlib_functions.h"
#undef TOLVANE_X_FUNCTION
  return functions;
}

}  // namespace

const XFunctions& LoadedX() {
  static const XFunctions functions = Load();
  return functions;
}

}  // namespace tolvane::x11
