// Keysyms as Windows sees keys: virtual-key codes and WM_CHAR codes. Needs no X server.
#include <gtest/gtest.h>

#define XK_PUBLISHING
#include <X11/keysym.h>

#include "win32.h"
#include "x11/keyboard.h"

namespace {

using tolvane::x11::CharacterOf;
using tolvane::x11::VirtualKeyOf;

TEST(Keyboard, KeysHaveTheirVirtualKeyCodes) {
  struct Case {
    unsigned long base, effective;
    int key;
  };
  const Case cases[] = {
      {XK_a, XK_a, 'A'},          {XK_a, XK_A, 'A'},           {XK_5, XK_percent, '5'},
      {XK_Return, XK_Return, VK_RETURN}, {XK_KP_Enter, XK_KP_Enter, VK_RETURN}, {XK_BackSpace, XK_BackSpace, VK_BACK},
      {XK_F4, XK_F4, VK_F4},      {XK_Control_R, XK_Control_R, VK_CONTROL}, {XK_Alt_L, XK_Alt_L, VK_MENU},
      {XK_KP_Home, XK_KP_7, VK_NUMPAD0 + 7}, {XK_KP_Home, XK_KP_Home, VK_HOME}, {XK_comma, XK_less, VK_OEM_COMMA},
      {XK_Prior, XK_Prior, VK_PRIOR}, {XK_udiaeresis, XK_udiaeresis, 0},
  };
  for (const auto& test : cases) EXPECT_EQ(VirtualKeyOf(test.base, test.effective), test.key) << test.base;
}

TEST(Keyboard, KeysTypeTheCharactersOfWindows) {
  struct Case {
    unsigned long keysym;
    bool control, alt;
    int character;
  };
  const Case cases[] = {
      {XK_a, false, false, 'a'},      {XK_A, false, false, 'A'},      {XK_Return, false, false, 13},
      {XK_KP_Enter, false, false, 13}, {XK_Return, true, false, 10},  {XK_BackSpace, false, false, 8},
      {XK_BackSpace, true, false, 127}, {XK_Escape, false, false, 27}, {XK_Tab, false, false, 9},
      {XK_a, true, false, 1},         {XK_Z, true, false, 26},        {XK_bracketleft, true, false, 27},
      {XK_1, true, false, -1},        {XK_a, true, true, -1},         {XK_x, false, true, 'x'},
      {XK_eacute, false, false, 0xE9}, {XK_EuroSign, false, false, 0x80}, {XK_emdash, false, false, 0x97},
      {0x1000000 + 0x2603, false, false, '?'}, {XK_KP_5, false, false, '5'}, {XK_KP_Add, false, false, '+'},
      {XK_Left, false, false, -1},    {XK_Shift_L, false, false, -1},
  };
  for (const auto& test : cases)
    EXPECT_EQ(CharacterOf(test.keysym, test.control, test.alt), test.character) << std::hex << test.keysym;
}

}  // namespace
