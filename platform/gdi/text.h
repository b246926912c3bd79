// Text as the drawing calls need it: code page 1252 bytes as the characters the screen draws,
// and the font selected into a DC.
#pragma once

#include <string>

#include "device_context.h"

namespace tolvane::gdi {

std::u32string CodePointsOf(LPCSTR text, size_t length);
// The DC's font opened on its connection; none when it cannot be opened.
x11::ScreenFont* SelectedFont(const DeviceContext& context);

}  // namespace tolvane::gdi
