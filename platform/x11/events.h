// The events of a thread's connection, read one at a time and decoded into what the window part
// translates into messages and state. Events nobody asks for come out as kIgnored.
#pragma once

#include <string>

#include "connection.h"

namespace tolvane::x11 {

// Bits of an event's state as the server reports them (the window part keeps them with key
// messages).
inline constexpr unsigned kShiftMask = 1u << 0;
inline constexpr unsigned kControlMask = 1u << 2;
inline constexpr unsigned kAltMask = 1u << 3;  // the first modifier, where servers put Alt
inline constexpr unsigned kLeftButtonMask = 1u << 8;
inline constexpr unsigned kMiddleButtonMask = 1u << 9;
inline constexpr unsigned kRightButtonMask = 1u << 10;

// Pointer buttons: the three buttons, then the wheel's four directions.
inline constexpr unsigned kLeftButton = 1;
inline constexpr unsigned kMiddleButton = 2;
inline constexpr unsigned kRightButton = 3;
inline constexpr unsigned kWheelUp = 4;
inline constexpr unsigned kWheelDown = 5;
inline constexpr unsigned kWheelLeft = 6;
inline constexpr unsigned kWheelRight = 7;

struct Event {
  enum class Kind {
    kIgnored,
    kExpose,
    kConfigure,
    kMap,
    kUnmap,
    kVisibility,  // how much of the window the server shows changed
    kWorkAreaChanged,
    kManagedStateChanged,  // the window manager changed WM_STATE or _NET_WM_STATE
    kCloseRequest,         // the window manager's close box (WM_DELETE_WINDOW)
    kFocusIn,
    kFocusOut,
    kKey,
    kButton,
    kMotion,
  };
  Kind kind = Kind::kIgnored;
  WindowId window = 0;
  // kExpose: the exposed rectangle. kConfigure: the new position and size as reported, relative
  // to the parent (or a window manager's frame) unless `synthetic`.
  RECT area{};
  bool synthetic = false;  // kConfigure: sent by a window manager, with the position on the screen
  bool fullyObscured = false;  // kVisibility: nothing of the window shows
  unsigned long serial = 0;  // kFocusIn, kFocusOut
  bool press = false;        // kKey, kButton
  unsigned keycode = 0;      // kKey
  unsigned long baseKeysym = 0;       // kKey: the key without modifiers
  unsigned long effectiveKeysym = 0;  // kKey: what its modifiers select
  // kKey: what the input method typed with a press, UTF-8; a finished dead-key or Compose
  // sequence comes as a press of no key (keycode 0) with its character.
  std::string text;
  unsigned button = 0;                // kButton
  unsigned state = 0;                 // kKey, kButton, kMotion: modifiers and held buttons
  POINT point{};                      // kButton, kMotion: in the window
  POINT rootPoint{};                  // kKey, kButton, kMotion: on the screen
};

// Tells the connection's windows' thread when the work area changes (kWorkAreaChanged).
void WatchWorkArea(const Connection& connection);
// True when an event waits, after sending what was asked so far.
bool HasQueuedEvents(const Connection& connection);
// Takes the next event the server has sent; false when none waits.
bool NextEvent(const Connection& connection, Event* event);
// The keysym a key types with the given modifiers.
unsigned long EffectiveKeysym(const Connection& connection, unsigned keycode, unsigned state);

}  // namespace tolvane::x11
