// Text as the drawing calls need it: code page 1252 bytes as the characters Xft draws, their
// width in a font, and the font selected into a DC.
#pragma once

#include <string>

#include "device_context.h"

namespace tolvane::gdi {

std::u32string CodePointsOf(LPCSTR text, size_t length);
int TextWidth(const DeviceContext& context, XftFont* font, const std::u32string& codePoints);
// The DC's font opened on its connection; none when it cannot be opened.
XftFont* SelectedFont(const DeviceContext& context);

}  // namespace tolvane::gdi
