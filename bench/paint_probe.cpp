// Counts the console's paints while a program streams into it, from the X protocol: the runner's
// requests are recorded (X RECORD) and every paint of the text window ends by filling its
// two-pixel left margin, a 2-pixel-wide rectangle at (0, 0).
//   paint_probe DISPLAY TITLE    waits for the window titled TITLE..., records its client until
//                                the title says "Finished" (and half a second more), then prints
//                                "PAINTS FIRST_MS LAST_MS" (the server times of the first and
//                                last paint)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string TitleOf(Display* display, Window window) {
  Atom atom = XInternAtom(display, "_NET_WM_NAME", False), type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data)
    title.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return title;
}

Window FindTitled(Display* display, Window from, const std::string& prefix) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, from, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    if (TitleOf(display, children[i]).rfind(prefix, 0) == 0)
      found = children[i];
    else
      found = FindTitled(display, children[i], prefix);
  }
  if (children) XFree(children);
  return found;
}

struct Counts {
  long paints = 0;
  unsigned long first = 0, last = 0;
};

uint16_t Card16(const unsigned char* bytes) {
  uint16_t value;
  memcpy(&value, bytes, 2);
  return value;
}

// A PolyFillRectangle request: header, drawable, gc, then x, y, width, height per rectangle.
void Intercept(XPointer closure, XRecordInterceptData* data) {
  auto* counts = reinterpret_cast<Counts*>(closure);
  if (data->category == XRecordFromClient && data->data[0] == X_PolyFillRectangle) {
    const unsigned char* request = data->data;
    const size_t bytes = static_cast<size_t>(data->data_len) * 4;
    for (size_t at = 12; at + 8 <= bytes; at += 8)
      if (Card16(request + at) == 0 && Card16(request + at + 2) == 0 && Card16(request + at + 4) == 2) {
        if (counts->paints++ == 0) counts->first = data->server_time;
        counts->last = data->server_time;
      }
  }
  XRecordFreeData(data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: paint_probe DISPLAY TITLE\n");
    return 2;
  }
  Display* control = XOpenDisplay(argv[1]);
  Display* data = XOpenDisplay(argv[1]);
  if (!control || !data) {
    fprintf(stderr, "paint_probe: no display %s\n", argv[1]);
    return 2;
  }
  const std::string running = std::string(argv[2]) + " - ";
  Window window = 0;
  for (int tries = 0; tries < 60000 && !window; ++tries) {
    window = FindTitled(control, DefaultRootWindow(control), running);
    if (!window) usleep(1000);
  }
  if (!window) {
    fprintf(stderr, "paint_probe: no window titled %s\n", argv[2]);
    return 2;
  }
  XRecordRange* range = XRecordAllocRange();
  range->core_requests = {X_PolyFillRectangle, X_PolyFillRectangle};
  XRecordClientSpec client = window;
  XRecordContext context = XRecordCreateContext(control, 0, &client, 1, &range, 1);
  XFree(range);
  XSync(control, False);
  Counts counts;
  XRecordEnableContextAsync(data, context, Intercept, reinterpret_cast<XPointer>(&counts));
  while (TitleOf(control, window).find(" - Finished ") == std::string::npos) {
    XRecordProcessReplies(data);
    usleep(2000);
  }
  for (int i = 0; i < 250; ++i) {
    XRecordProcessReplies(data);
    usleep(2000);
  }
  XRecordDisableContext(control, context);
  XSync(control, False);
  XRecordProcessReplies(data);
  printf("%ld %lu %lu\n", counts.paints, counts.first, counts.last);
  return 0;
}
