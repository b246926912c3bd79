// Modules are shared objects: LoadLibraryA is dlopen by path and a module handle is the dlopen
// handle. The executable's own handle stands for its resources.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>

#include "../win32_resources.h"
#include "kernel_internal.h"

using namespace tolvane::kernel;

namespace {

HMODULE ExecutableModule() {
  static HMODULE self = reinterpret_cast<HMODULE>(dlopen(nullptr, RTLD_LAZY));
  return self;
}

DWORD CopyName(const char* name, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  size_t length = strlen(name);
  if (length >= size) {
    // Documented: the name is cut, terminated, and the result is the buffer size.
    memcpy(buffer, name, size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  memcpy(buffer, name, length + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(length);
}

}  // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  if (!moduleName) return ExecutableModule();
  void* handle = dlopen(moduleName, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) SetLastError(ERROR_FILE_NOT_FOUND);
  return reinterpret_cast<HMODULE>(handle);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (!module || module == ExecutableModule()) {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length < 0) return FailWithErrno<DWORD>(0);
    path[length] = '\0';
    return CopyName(path, fileName, size);
  }
  link_map* map = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return CopyName(map->l_name, fileName, size);
}

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* handle = dlopen(fileName, RTLD_NOW | RTLD_GLOBAL);
  if (handle) return reinterpret_cast<HMODULE>(handle);
  // The loader reports in words only: give the code of what is wrong with the file itself, and
  // call a readable file that does not load a bad executable format.
  if (!strchr(fileName, '/')) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (access(fileName, R_OK) != 0) return FailWithErrno<HMODULE>(nullptr);
  SetLastError(ERROR_BAD_EXE_FORMAT);
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (!module || !procName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* symbol = dlsym(module, procName);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

int LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int bufferMax) {
  if (!buffer || bufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = '\0';
  if (&tolvaneResources != nullptr) {
    const auto& table = tolvaneResources;
    for (unsigned i = 0; i < table.stringCount; ++i) {
      const auto& entry = table.strings[i];
      if (entry.id != id) continue;
      int length = static_cast<int>(entry.length) < bufferMax - 1 ? static_cast<int>(entry.length) : bufferMax - 1;
      memcpy(buffer, entry.text, static_cast<size_t>(length));
      buffer[length] = '\0';
      SetLastError(ERROR_SUCCESS);
      return length;
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return 0;
}
