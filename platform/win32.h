// The Win32 subset the runner is written against. On Windows this would include the system
// headers; on Linux it declares the project's own layer, one header per part.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <commdlg.h>
#else
#include "win32_types.h"
#include "win32_kernel.h"
#if __has_include("win32_user.h")
#include "win32_user.h"
#endif
#if __has_include("win32_gdi.h")
#include "win32_gdi.h"
#endif
#if __has_include("win32_comdlg.h")
#include "win32_comdlg.h"
#endif
#endif
