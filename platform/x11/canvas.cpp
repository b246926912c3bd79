// Drawing with a GC and an Xft drawable that follow the canvas's target and clip.
#include "canvas.h"

#include <X11/Xft/Xft.h>

#include "../win32_gdi.h"
#include "xlib.h"

namespace tolvane::x11 {

struct Canvas::State {
  const Connection& connection;
  Display* display;
  Window window;
  GC gc = nullptr;
  XftDraw* draw = nullptr;
  Drawable target = 0;
  Pixmap buffer = 0;
  RECT bufferBox{};
};

namespace {

XftFont* NativeFont(const ScreenFont& font) { return reinterpret_cast<XftFont*>(font.native()); }

class TextColour {
 public:
  TextColour(const Connection& connection, COLORREF colour) : connection_(connection) {
    XRenderColor render{static_cast<unsigned short>(GetRValue(colour) * 257),
                        static_cast<unsigned short>(GetGValue(colour) * 257),
                        static_cast<unsigned short>(GetBValue(colour) * 257), 0xffff};
    const Connection::State& state = connection.state();
    XftColorAllocValue(state.display, state.visual, state.colormap, &render, &colour_);
  }
  ~TextColour() {
    const Connection::State& state = connection_.state();
    XftColorFree(state.display, state.visual, state.colormap, &colour_);
  }
  TextColour(const TextColour&) = delete;
  TextColour& operator=(const TextColour&) = delete;
  const XftColor* get() const { return &colour_; }

 private:
  const Connection& connection_;
  XftColor colour_{};
};

}  // namespace

Canvas::Canvas(const Connection& connection, WindowId window)
    : state_(std::make_unique<State>(State{connection, DisplayOf(connection), window})) {
  State& s = *state_;
  const Connection::State& server = connection.state();
  XGCValues values{};
  values.graphics_exposures = False;
  s.gc = XCreateGC(s.display, window, GCGraphicsExposures, &values);
  s.draw = XftDrawCreate(s.display, window, server.visual, server.colormap);
  s.target = window;
}

Canvas::~Canvas() {
  State& s = *state_;
  XftDrawDestroy(s.draw);
  XFreeGC(s.display, s.gc);
  if (s.buffer) XFreePixmap(s.display, s.buffer);
}

void Canvas::SetClip(const Region& clip) {
  XSetRegion(state_->display, state_->gc, NativeRegion(clip));
  XftDrawSetClip(state_->draw, NativeRegion(clip));
}

void Canvas::FillRectangle(const RECT& rect, COLORREF colour) {
  State& s = *state_;
  XSetForeground(s.display, s.gc, s.connection.PixelOf(colour));
  XFillRectangle(s.display, s.target, s.gc, rect.left, rect.top, static_cast<unsigned>(rect.right - rect.left),
                 static_cast<unsigned>(rect.bottom - rect.top));
}

void Canvas::DrawPoints(const std::vector<POINT>& points, COLORREF colour) {
  if (points.empty()) return;
  State& s = *state_;
  std::vector<XPoint> xpoints;
  xpoints.reserve(points.size());
  for (const POINT& point : points) xpoints.push_back(XPoint{static_cast<short>(point.x), static_cast<short>(point.y)});
  XSetForeground(s.display, s.gc, s.connection.PixelOf(colour));
  XDrawPoints(s.display, s.target, s.gc, xpoints.data(), static_cast<int>(xpoints.size()), CoordModeOrigin);
}

void Canvas::DrawWideLine(POINT from, POINT to, int width, COLORREF colour) {
  State& s = *state_;
  XSetForeground(s.display, s.gc, s.connection.PixelOf(colour));
  XSetLineAttributes(s.display, s.gc, static_cast<unsigned>(width), LineSolid, CapRound, JoinRound);
  XDrawLine(s.display, s.target, s.gc, from.x, from.y, to.x, to.y);
  XSetLineAttributes(s.display, s.gc, 0, LineSolid, CapButt, JoinMiter);
}

void Canvas::DrawText(const ScreenFont& font, COLORREF colour, int x, int baseline, std::u32string_view text) {
  TextColour textColour(state_->connection, colour);
  XftDrawString32(state_->draw, textColour.get(), NativeFont(font), x, baseline,
                  reinterpret_cast<const FcChar32*>(text.data()), static_cast<int>(text.size()));
}

void Canvas::DrawCharacters(const ScreenFont& font, COLORREF colour, const std::vector<int>& xs, int baseline,
                            std::u32string_view text) {
  TextColour textColour(state_->connection, colour);
  for (size_t i = 0; i < text.size() && i < xs.size(); ++i)
    XftDrawString32(state_->draw, textColour.get(), NativeFont(font), xs[i], baseline,
                    reinterpret_cast<const FcChar32*>(&text[i]), 1);
}

void Canvas::StartBuffer(const RECT& box) {
  State& s = *state_;
  unsigned width = static_cast<unsigned>(box.right - box.left);
  unsigned height = static_cast<unsigned>(box.bottom - box.top);
  s.buffer = XCreatePixmap(s.display, s.window, width, height, static_cast<unsigned>(s.connection.Depth()));
  // The buffer starts as a copy of the screen, so that what the paint leaves alone stays.
  XSetClipMask(s.display, s.gc, None);
  XCopyArea(s.display, s.window, s.buffer, s.gc, box.left, box.top, width, height, 0, 0);
  s.bufferBox = box;
  s.target = s.buffer;
  XftDrawChange(s.draw, s.buffer);
}

bool Canvas::Buffered() const { return state_->buffer != 0; }

void Canvas::FinishBuffer(const Region& windowClip) {
  State& s = *state_;
  if (s.buffer) {
    XSetRegion(s.display, s.gc, NativeRegion(windowClip));
    const RECT& box = s.bufferBox;
    XCopyArea(s.display, s.buffer, s.window, s.gc, 0, 0, static_cast<unsigned>(box.right - box.left),
              static_cast<unsigned>(box.bottom - box.top), box.left, box.top);
    XFreePixmap(s.display, s.buffer);
    s.buffer = 0;
  }
  s.target = s.window;
  XftDrawChange(s.draw, s.window);
}

void Canvas::Flush() const { XFlush(state_->display); }

}  // namespace tolvane::x11
