// A font opened on one connection: a fontconfig match drawn with Xft. Which face to ask for is
// the drawing part's business; this is only where the answer comes from.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "connection.h"

namespace tolvane::x11 {

struct FontRequest {
  std::string family;   // UTF-8; empty for none
  std::string generic;  // the generic family ("monospace", "sans-serif") when the face gives no answer
  bool fixedPitch = false;  // a proportional answer for the face counts as none
  double pixelSize = 0;
  int weight = 0;  // on the OpenType scale (400 normal, 700 bold); 0 for normal
  bool italic = false;
};

class ScreenFont {
 public:
  // The face as fontconfig answers it (its own aliases included), else the generic family;
  // none when fontconfig has no match or Xft cannot open it.
  static std::unique_ptr<ScreenFont> Open(const Connection& connection, const FontRequest& request);
  ~ScreenFont();
  ScreenFont(const ScreenFont&) = delete;
  ScreenFont& operator=(const ScreenFont&) = delete;

  int Ascent() const;
  int Descent() const;
  int MaxAdvance() const;
  // The pixel size of the face that matched.
  double PixelSize() const;
  // True when the face says it is monospaced or a character cell font, or (for faces without
  // a spacing property, Type 1 and OpenType conversions among them) when a narrow and a wide
  // letter advance alike.
  bool IsFixedPitch() const;
  // The advance of the characters drawn one after the other.
  int TextWidth(std::u32string_view text) const;

  // Xft's font (xlib.h).
  struct Native;
  Native* native() const { return native_; }

 private:
  static std::unique_ptr<ScreenFont> OpenFamily(const Connection& connection, const FontRequest& request,
                                                const std::string& family);
  ScreenFont(const Connection& connection, Native* native) : connection_(connection), native_(native) {}
  const Connection& connection_;
  Native* native_;
};

}  // namespace tolvane::x11
