// Fonts: a LOGFONTA becomes a request for a face of the font system. A face that it does not
// have falls back to the fixed-pitch face when the name or the pitch asks for one (so
// "Courier New" stays a grid font: a proportional stand-in does not count), else to the
// sans-serif face.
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

x11::FontRequest RequestFor(const LOGFONTA& description, double pixelSize) {
  x11::FontRequest request;
  request.family = ToUtf8(std::string(description.lfFaceName, strnlen(description.lfFaceName, LF_FACESIZE)));
  request.fixedPitch = WantsFixedPitch(description, request.family);
  request.generic = request.fixedPitch ? "monospace" : "sans-serif";
  request.pixelSize = pixelSize;
  request.weight = description.lfWeight > 0 ? static_cast<int>(description.lfWeight) : 0;
  request.italic = description.lfItalic != 0;
  return request;
}

}  // namespace

x11::ScreenFont* FontObject::Realize(const x11::Connection& connection) {
  std::lock_guard guard(mutex_);
  auto it = fonts_.find(&connection);
  if (it != fonts_.end()) return it->second.get();
  // A negative height is the character height in pixels; a positive one the cell height,
  // which the first opening measures.
  LONG height = description.lfHeight == 0 ? kDefaultCellHeight : description.lfHeight;
  // The stock fonts are the layer's own choice, made for 96 dots per inch.
  if (stock) height = connection.Scaled(height);
  auto font = x11::ScreenFont::Open(connection, RequestFor(description, std::abs(height)));
  if (font && height > 0) {
    int cell = font->Ascent() + font->Descent();
    if (cell > 0 && cell != height) {
      font.reset();
      font = x11::ScreenFont::Open(connection, RequestFor(description, static_cast<double>(height) * height / cell));
    }
  }
  if (!font) return nullptr;
  return (fonts_[&connection] = std::move(font)).get();
}

void FontObject::Forget(const x11::Connection& connection) {
  std::lock_guard guard(mutex_);
  fonts_.erase(&connection);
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

x11::ScreenFont* SelectedFont(const DeviceContext& context) {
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
  tolvane::x11::ScreenFont* font = context ? SelectedFont(*context) : nullptr;
  if (!font || !metrics) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const LOGFONTA& description = context->font->description;
  const bool fixed = font->IsFixedPitch();

  *metrics = TEXTMETRICA{};
  metrics->tmAscent = font->Ascent();
  metrics->tmDescent = font->Descent();
  metrics->tmHeight = font->Ascent() + font->Descent();
  metrics->tmInternalLeading =
      std::max<LONG>(0, metrics->tmHeight - static_cast<LONG>(std::lround(font->PixelSize())));
  metrics->tmAveCharWidth = font->TextWidth(U"x");
  metrics->tmMaxCharWidth = font->MaxAdvance();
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
  tolvane::x11::ScreenFont* font = context ? SelectedFont(*context) : nullptr;
  if (!font || !size || (length > 0 && !text) || length < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size->cx = font->TextWidth(CodePointsOf(text, static_cast<size_t>(length)));
  size->cy = font->Ascent() + font->Descent();
  return TRUE;
}
