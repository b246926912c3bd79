// Watches a window on an X display for a piece of text drawn by a terminal or the console.
//   screen_probe DISPLAY TITLE snap FILE             save the window's image when it stops changing
//   screen_probe DISPLAY TITLE learn WITH WITHOUT TEMPLATE
//                                                    the pixels in which two saved images differ
//                                                    (the marker line) become the template
//   screen_probe DISPLAY TITLE find TEMPLATE LIMIT_MS  print the monotonic time, in seconds, at
//                                                    which the template first shows in the window
//                                                    (at any height, in the columns it was
//                                                    learnt in)
// The window is the first one whose WM_NAME or _NET_WM_NAME contains TITLE.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct Template {
  int left = 0, width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

std::string TitleOf(Display* display, Window window) {
  for (const char* name : {"_NET_WM_NAME", "WM_NAME"}) {
    Atom atom = XInternAtom(display, name, False), type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      std::string title(reinterpret_cast<char*>(data), count);
      XFree(data);
      return title;
    }
  }
  return "";
}

Window FindWindow(Display* display, Window from, const std::string& title) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, from, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    if (TitleOf(display, children[i]).find(title) != std::string::npos)
      found = children[i];
    else
      found = FindWindow(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

Window WaitForWindow(Display* display, const std::string& title, double until) {
  while (Now() < until) {
    if (Window window = FindWindow(display, DefaultRootWindow(display), title)) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) return window;
    }
    usleep(2000);
  }
  return 0;
}

bool Grab(Display* display, Window window, int left, int width, Image* image) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  if (width <= 0 || left + width > attributes.width) width = attributes.width - left;
  XImage* grabbed = XGetImage(display, window, left, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!grabbed) return false;
  image->width = width;
  image->height = attributes.height;
  image->pixels.resize(static_cast<size_t>(width) * attributes.height);
  for (int y = 0; y < attributes.height; ++y)
    for (int x = 0; x < width; ++x)
      image->pixels[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(XGetPixel(grabbed, x, y) & 0xffffff);
  XDestroyImage(grabbed);
  return true;
}

void Save(const std::string& path, int left, const Image& image) {
  std::ofstream out(path, std::ios::binary);
  int header[3] = {left, image.width, image.height};
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size() * 4));
}

bool Load(const std::string& path, int* left, Image* image) {
  std::ifstream in(path, std::ios::binary);
  int header[3];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  *left = header[0];
  image->width = header[1];
  image->height = header[2];
  image->pixels.resize(static_cast<size_t>(image->width) * image->height);
  return static_cast<bool>(
      in.read(reinterpret_cast<char*>(image->pixels.data()), static_cast<std::streamsize>(image->pixels.size() * 4)));
}

int Snap(Display* display, Window window, const std::string& path) {
  Image last, now;
  Grab(display, window, 0, 0, &last);
  for (int stable = 0; stable < 10;) {
    usleep(50000);
    Grab(display, window, 0, 0, &now);
    stable = now.pixels == last.pixels ? stable + 1 : 0;
    last = now;
  }
  Save(path, 0, last);
  return 0;
}

int Learn(const std::string& withPath, const std::string& withoutPath, const std::string& templatePath) {
  Image with, without;
  int ignored;
  if (!Load(withPath, &ignored, &with) || !Load(withoutPath, &ignored, &without) || with.width != without.width ||
      with.height != without.height) {
    fprintf(stderr, "screen_probe: the two images do not match in size\n");
    return 2;
  }
  int left = with.width, right = -1, top = with.height, bottom = -1;
  for (int y = 0; y < with.height; ++y)
    for (int x = 0; x < with.width; ++x)
      if (with.At(x, y) != without.At(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) {
    fprintf(stderr, "screen_probe: the images do not differ\n");
    return 2;
  }
  Image piece;
  piece.width = right - left + 1;
  piece.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) piece.pixels.push_back(with.At(x, y));
  Save(templatePath, left, piece);
  return 0;
}

bool Shows(const Image& strip, const Image& piece) {
  for (int top = 0; top + piece.height <= strip.height; ++top) {
    bool same = true;
    for (int y = 0; y < piece.height && same; ++y)
      same = memcmp(&strip.pixels[static_cast<size_t>(top + y) * strip.width],
                    &piece.pixels[static_cast<size_t>(y) * piece.width], static_cast<size_t>(piece.width) * 4) == 0;
    if (same) return true;
  }
  return false;
}

int Find(Display* display, Window window, const std::string& templatePath, double until) {
  Image piece, strip;
  int left;
  if (!Load(templatePath, &left, &piece)) return 2;
  while (Now() < until) {
    if (Grab(display, window, left, piece.width, &strip) && strip.width == piece.width && Shows(strip, piece)) {
      printf("%.6f\n", Now());
      return 0;
    }
    usleep(3000);
  }
  fprintf(stderr, "screen_probe: the marker did not show in time\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr,
            "usage: screen_probe DISPLAY TITLE snap FILE | learn WITH WITHOUT TEMPLATE | find TEMPLATE LIMIT_MS\n");
    return 2;
  }
  const std::string mode = argv[3];
  if (mode == "learn" && argc == 7) return Learn(argv[4], argv[5], argv[6]);
  Display* display = XOpenDisplay(argv[1]);
  if (!display) {
    fprintf(stderr, "screen_probe: no display %s\n", argv[1]);
    return 2;
  }
  const double limit = mode == "find" && argc == 6 ? atof(argv[5]) / 1000 : 60;
  Window window = WaitForWindow(display, argv[2], Now() + limit);
  if (!window) {
    fprintf(stderr, "screen_probe: no window titled like \"%s\"\n", argv[2]);
    return 1;
  }
  if (mode == "snap") return Snap(display, window, argv[4]);
  if (mode == "find" && argc == 6) return Find(display, window, argv[4], Now() + limit);
  return 2;
}
