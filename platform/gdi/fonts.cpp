// Fonts: a LOGFONTA becomes a fontconfig pattern opened with Xft. A face that fontconfig does
// not have falls back to the fixed-pitch face when the name or the pitch asks for one (so
// "Courier New" stays a grid font), else to the sans-serif face.
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "../common/text_encoding.h"
#include "device_context.h"
#include "text.h"

namespace tolvane::gdi {
namespace {

constexpr int kDefaultCellHeight = 16;

bool IsKnownFixedFace(const std::string& face) {
  static const char* const fixedFaces[] = {"Courier New", "Courier", "Lucida Console", "Consolas", "Fixedsys",
                                           "Terminal", "Lucida Sans Typewriter", "Monaco", "Monospace"};
  for (const char* known : fixedFaces)
    if (strcasecmp(face.c_str(), known) == 0) return true;
  return false;
}

bool WantsFixedPitch(const LOGFONTA& description, const std::string& face) {
  return (description.lfPitchAndFamily & 0x03) == FIXED_PITCH || (description.lfPitchAndFamily & 0xf0) == FF_MODERN ||
         IsKnownFixedFace(face);
}

XftFont* Open(const x11::Connection& connection, const LOGFONTA& description, double pixelSize) {
  std::string face = ToUtf8(std::string(description.lfFaceName, strnlen(description.lfFaceName, LF_FACESIZE)));
  FcPattern* pattern = FcPatternCreate();
  if (!face.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  const char* fallback = WantsFixedPitch(description, face) ? "monospace" : "sans-serif";
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(fallback));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
  int weight = description.lfWeight > 0 ? static_cast<int>(FcWeightFromOpenTypeDouble(description.lfWeight))
                                        : FC_WEIGHT_REGULAR;
  FcPatternAddInteger(pattern, FC_WEIGHT, weight);
  FcPatternAddInteger(pattern, FC_SLANT, description.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcResult result;
  FcPattern* match = XftFontMatch(connection.display(), connection.screen(), pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;
  XftFont* font = XftFontOpenPattern(connection.display(), match);
  if (!font) FcPatternDestroy(match);
  return font;
}

}  // namespace

FontObject::~FontObject() {
  for (auto& [display, font] : fonts_) XftFontClose(display, font);
}

XftFont* FontObject::Realize(const x11::Connection& connection) {
  std::lock_guard guard(mutex_);
  auto it = fonts_.find(connection.display());
  if (it != fonts_.end()) return it->second;
  // A negative height is the character height in pixels; a positive one the cell height,
  // which the first opening measures.
  LONG height = description.lfHeight == 0 ? kDefaultCellHeight : description.lfHeight;
  XftFont* font = Open(connection, description, std::abs(height));
  if (font && height > 0) {
    int cell = font->ascent + font->descent;
    if (cell > 0 && cell != height) {
      XftFontClose(connection.display(), font);
      font = Open(connection, description, static_cast<double>(height) * height / cell);
    }
  }
  if (font) fonts_[connection.display()] = font;
  return font;
}

void FontObject::Forget(Display* display) {
  std::lock_guard guard(mutex_);
  auto it = fonts_.find(display);
  if (it == fonts_.end()) return;
  XftFontClose(display, it->second);
  fonts_.erase(it);
}

std::u32string CodePointsOf(LPCSTR text, size_t length) {
  std::u32string codePoints;
  codePoints.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    char32_t codePoint = Cp1252ToCodePoint(byte);
    // Controls and the bytes the code page leaves out show as a replacement mark of one cell.
    if (codePoint < 0x20 || codePoint == 0x7f) codePoint = 0xFFFD;
    codePoints.push_back(codePoint);
  }
  return codePoints;
}

int TextWidth(const DeviceContext& context, XftFont* font, const std::u32string& codePoints) {
  if (codePoints.empty()) return 0;
  XGlyphInfo extents;
  XftTextExtents32(context.display, font, reinterpret_cast<const FcChar32*>(codePoints.data()),
                   static_cast<int>(codePoints.size()), &extents);
  return extents.xOff;
}

XftFont* SelectedFont(const DeviceContext& context) {
  if (!context.font || !context.connection) return nullptr;
  return context.font->Realize(*context.connection);
}

}  // namespace tolvane::gdi

using namespace tolvane::gdi;

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HFONT>(AddObject(std::make_shared<FontObject>(*font)));
}

BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics) {
  DeviceContext* context = FindDc(dc);
  XftFont* font = context ? SelectedFont(*context) : nullptr;
  if (!font || !metrics) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const LOGFONTA& description = context->font->description;
  double pixelSize = 0;
  FcPatternGetDouble(font->pattern, FC_PIXEL_SIZE, 0, &pixelSize);
  // Some faces (Type 1 and OpenType conversions among them) come without a spacing property:
  // equal advances of a narrow and a wide letter tell a fixed pitch too.
  int spacing = FC_PROPORTIONAL;
  FcPatternGetInteger(font->pattern, FC_SPACING, 0, &spacing);
  const bool fixed = spacing >= FC_MONO || TextWidth(*context, font, U"i") == TextWidth(*context, font, U"W");

  *metrics = TEXTMETRICA{};
  metrics->tmAscent = font->ascent;
  metrics->tmDescent = font->descent;
  metrics->tmHeight = font->ascent + font->descent;
  metrics->tmInternalLeading = std::max<LONG>(0, metrics->tmHeight - static_cast<LONG>(std::lround(pixelSize)));
  metrics->tmAveCharWidth = TextWidth(*context, font, U"x");
  metrics->tmMaxCharWidth = font->max_advance_width;
  metrics->tmWeight = description.lfWeight > 0 ? description.lfWeight : FW_NORMAL;
  metrics->tmDigitizedAspectX = context->connection->LogicalDpi();
  metrics->tmDigitizedAspectY = context->connection->LogicalDpi();
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xff;
  metrics->tmDefaultChar = '?';
  metrics->tmBreakChar = ' ';
  metrics->tmItalic = description.lfItalic;
  metrics->tmUnderlined = description.lfUnderline;
  metrics->tmStruckOut = description.lfStrikeOut;
  metrics->tmPitchAndFamily =
      static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | (fixed ? FF_MODERN : FF_SWISS));
  metrics->tmCharSet = ANSI_CHARSET;
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size) {
  DeviceContext* context = FindDc(dc);
  XftFont* font = context ? SelectedFont(*context) : nullptr;
  if (!font || !size || (length > 0 && !text) || length < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size->cx = TextWidth(*context, font, CodePointsOf(text, static_cast<size_t>(length)));
  size->cy = font->ascent + font->descent;
  return TRUE;
}
