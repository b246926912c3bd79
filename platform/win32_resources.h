// The compiled form of the runner's resources (res/tolvane.rc), as the resource compiler of
// this project emits it. LoadStringA, LoadAcceleratorsA and LoadIconA read these tables.
#pragma once

#include <cstdint>

namespace tolvane::resources {

struct StringEntry {
  unsigned id;
  const char* text;
  unsigned length;
};

struct AcceleratorEntry {
  unsigned char flags;  // FVIRTKEY, FCONTROL, FALT, FSHIFT
  unsigned short key;
  unsigned short command;
};

struct AcceleratorTable {
  unsigned id;
  const AcceleratorEntry* entries;
  unsigned count;
};

struct IconImage {
  unsigned id;
  int width;
  int height;
  const uint32_t* argb;  // rows top to bottom, 0xAARRGGBB
};

struct Table {
  const StringEntry* strings;
  unsigned stringCount;
  const AcceleratorTable* accelerators;
  unsigned acceleratorCount;
  const IconImage* icons;
  unsigned iconCount;
};

}  // namespace tolvane::resources

// Defined by the generated resource object of the executable; programs without resources
// (the IDE host, the bridge library) leave it undefined and every load fails cleanly.
extern const tolvane::resources::Table tolvaneResources __attribute__((weak));
