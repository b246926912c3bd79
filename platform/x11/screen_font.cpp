// Fonts: a request becomes a fontconfig pattern matched and opened with Xft.
#include "screen_font.h"

#include <X11/Xft/Xft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>

#include "xlib.h"

namespace tolvane::x11 {
namespace {

XftFont* NativeFont(const ScreenFont& font) { return reinterpret_cast<XftFont*>(font.native()); }

}  // namespace

std::unique_ptr<ScreenFont> ScreenFont::Open(const Connection& connection, const FontRequest& request) {
  // The face alone, so that fontconfig's own aliases (metric-compatible families) answer for
  // it; a generic family beside it in the same pattern would outrank them.
  if (!request.family.empty()) {
    auto font = OpenFamily(connection, request, request.family);
    if (font && (!request.fixedPitch || font->IsFixedPitch())) return font;
  }
  return OpenFamily(connection, request, request.generic);
}

std::unique_ptr<ScreenFont> ScreenFont::OpenFamily(const Connection& connection, const FontRequest& request,
                                                   const std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, request.pixelSize);
  int weight = request.weight > 0 ? static_cast<int>(FcWeightFromOpenTypeDouble(request.weight)) : FC_WEIGHT_REGULAR;
  FcPatternAddInteger(pattern, FC_WEIGHT, weight);
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcResult result;
  Display* display = DisplayOf(connection);
  FcPattern* match = XftFontMatch(display, connection.state().screen, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;
  XftFont* font = XftFontOpenPattern(display, match);
  if (!font) {
    FcPatternDestroy(match);
    return nullptr;
  }
  return std::unique_ptr<ScreenFont>(new ScreenFont(connection, reinterpret_cast<Native*>(font)));
}

ScreenFont::~ScreenFont() { XftFontClose(DisplayOf(connection_), NativeFont(*this)); }

int ScreenFont::Ascent() const { return NativeFont(*this)->ascent; }
int ScreenFont::Descent() const { return NativeFont(*this)->descent; }
int ScreenFont::MaxAdvance() const { return NativeFont(*this)->max_advance_width; }

double ScreenFont::PixelSize() const {
  double pixelSize = 0;
  FcPatternGetDouble(NativeFont(*this)->pattern, FC_PIXEL_SIZE, 0, &pixelSize);
  return pixelSize;
}

bool ScreenFont::IsFixedPitch() const {
  int spacing = FC_PROPORTIONAL;
  FcPatternGetInteger(NativeFont(*this)->pattern, FC_SPACING, 0, &spacing);
  return spacing >= FC_MONO || TextWidth(U"i") == TextWidth(U"W");
}

// Xft gives the advance in 16 bits: the text is measured in pieces that stay within them, and
// the advances added up.
int ScreenFont::TextWidth(std::u32string_view text) const {
  const size_t piece = static_cast<size_t>(std::max(1, 32767 / std::max(MaxAdvance(), 1)));
  long width = 0;
  for (size_t start = 0; start < text.size(); start += piece) {
    std::u32string_view part = text.substr(start, piece);
    XGlyphInfo extents;
    XftTextExtents32(DisplayOf(connection_), NativeFont(*this), reinterpret_cast<const FcChar32*>(part.data()),
                     static_cast<int>(part.size()), &extents);
    width += extents.xOff;
  }
  return static_cast<int>(std::min<long>(width, INT_MAX));
}

}  // namespace tolvane::x11
