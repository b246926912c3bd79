/*
 * Translates X keysyms into Windows virtual-key codes and into the character codes that key
 * messages carry. The key's identity comes from its unmodified keysym, except on the keypad, where
 * Num Lock decides; characters come from a single keysym, by way of its Unicode code point and
 * then code page 1252. The functions keep no state and work from constant tables and ranges. The
 * macro must be defined before keysym.h is included, since that header declares the typographic
 * keysyms used below, such as XK_ellipsis and XK_endash, only with it.
 */
#define XK_PUBLISHING
#include "keyboard.h"

#include <X11/keysym.h>

#include <iterator>

#include "../common/text_encoding.h"
#include "../win32_user.h"

namespace tolvane::x11 {
namespace {

struct KeyCode {
  unsigned long keysym;
  int virtualKey;
};

// These are looked up by the unmodified keysym, so Shift does not change the code: a key that
// types ";" and ":" stays VK_OEM_1. Left and right Shift, Control and Alt share one code each,
// while the two Super keys have their own.
constexpr KeyCode kNamedKeys[] = {
    {XK_BackSpace, VK_BACK},     {XK_Tab, VK_TAB},           {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},      {XK_KP_Enter, VK_RETURN},   {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},        {XK_Prior, VK_PRIOR},       {XK_Next, VK_NEXT},
    {XK_End, VK_END},            {XK_Home, VK_HOME},         {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},              {XK_Right, VK_RIGHT},       {XK_Down, VK_DOWN},
    {XK_Insert, VK_INSERT},      {XK_Delete, VK_DELETE},     {XK_Pause, VK_PAUSE},
    {XK_Print, VK_SNAPSHOT},     {XK_Caps_Lock, VK_CAPITAL}, {XK_Num_Lock, VK_NUMLOCK},
    {XK_Scroll_Lock, VK_SCROLL}, {XK_Shift_L, VK_SHIFT},     {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},  {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},         {XK_Meta_L, VK_MENU},       {XK_Meta_R, VK_MENU},
    {XK_ISO_Level3_Shift, VK_MENU}, {XK_Super_L, VK_LWIN},   {XK_Super_R, VK_RWIN},
    {XK_Menu, VK_APPS},          {XK_semicolon, VK_OEM_1},   {XK_equal, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},    {XK_minus, VK_OEM_MINUS},   {XK_period, VK_OEM_PERIOD},
    {XK_slash, VK_OEM_2},        {XK_grave, VK_OEM_3},       {XK_bracketleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},    {XK_bracketright, VK_OEM_6}, {XK_apostrophe, VK_OEM_7},
    {XK_less, VK_OEM_102},
};

// Keypad keys take their code from the keysym that Num Lock selects.
constexpr KeyCode kKeypadKeys[] = {
    {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD},       {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE},
    {XK_KP_Home, VK_HOME},         {XK_KP_Left, VK_LEFT},     {XK_KP_Up, VK_UP},
    {XK_KP_Right, VK_RIGHT},       {XK_KP_Down, VK_DOWN},     {XK_KP_Prior, VK_PRIOR},
    {XK_KP_Next, VK_NEXT},         {XK_KP_End, VK_END},       {XK_KP_Begin, VK_CLEAR},
    {XK_KP_Insert, VK_INSERT},     {XK_KP_Delete, VK_DELETE}, {XK_KP_Enter, VK_RETURN},
};

// Keysyms outside Latin-1 whose characters code page 1252 holds.
constexpr struct {
  unsigned long keysym;
  char32_t codePoint;
} kWindowsLatinKeysyms[] = {
    {XK_EuroSign, 0x20AC},           {XK_singlelowquotemark, 0x201A},  {XK_doublelowquotemark, 0x201E},
    {XK_ellipsis, 0x2026},           {XK_dagger, 0x2020},              {XK_doubledagger, 0x2021},
    {XK_permille, 0x2030},           {XK_Scaron, 0x0160},              {XK_scaron, 0x0161},
    {XK_OE, 0x0152},                 {XK_oe, 0x0153},                  {XK_Zcaron, 0x017D},
    {XK_zcaron, 0x017E},             {XK_Ydiaeresis, 0x0178},          {XK_leftsinglequotemark, 0x2018},
    {XK_rightsinglequotemark, 0x2019}, {XK_leftdoublequotemark, 0x201C}, {XK_rightdoublequotemark, 0x201D},
    {XK_enfilledcircbullet, 0x2022}, {XK_endash, 0x2013},              {XK_emdash, 0x2014},
    {XK_trademark, 0x2122},
};

// Returns 0, which is no virtual key, when the table lacks the keysym.
int LookUp(const KeyCode* table, size_t count, unsigned long keysym) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].keysym == keysym) return table[i].virtualKey;
  return 0;
}

bool IsKeypad(unsigned long keysym) { return keysym >= XK_KP_Space && keysym <= XK_KP_Equal; }

}  // namespace

// The keypad is tested first, because the plain symbol of such a key stays the same whatever Num
// Lock does. A key with KP_Home and KP_7 gives VK_NUMPAD7 when the effective keysym is KP_7, and
// VK_HOME through the table when it is KP_Home.
int VirtualKeyOf(unsigned long baseKeysym, unsigned long effectiveKeysym) {
  if (IsKeypad(effectiveKeysym)) {
    if (effectiveKeysym >= XK_KP_0 && effectiveKeysym <= XK_KP_9)
      return VK_NUMPAD0 + static_cast<int>(effectiveKeysym - XK_KP_0);
    return LookUp(kKeypadKeys, std::size(kKeypadKeys), effectiveKeysym);
  }
  // Virtual keys of letters are the capital ASCII codes, so XK_c gives 'A' + 2 = 'C' with or
  // without Shift. Capitals and digits below already equal their codes.
  if (baseKeysym >= XK_a && baseKeysym <= XK_z) return 'A' + static_cast<int>(baseKeysym - XK_a);
  if (baseKeysym >= XK_A && baseKeysym <= XK_Z) return static_cast<int>(baseKeysym);
  if (baseKeysym >= XK_0 && baseKeysym <= XK_9) return static_cast<int>(baseKeysym);
  if (baseKeysym >= XK_F1 && baseKeysym <= XK_F24) return VK_F1 + static_cast<int>(baseKeysym - XK_F1);
  return LookUp(kNamedKeys, std::size(kNamedKeys), baseKeysym);
}

// X gives the separate arrow and editing keys other keysyms than their keypad twins, so XK_Left is
// extended and XK_KP_Left is not. Enter and Divide are the reverse case: here the keypad's key is
// the extended one.
bool IsExtendedKey(unsigned long keysym) {
  switch (keysym) {
    case XK_Left: case XK_Right: case XK_Up: case XK_Down: case XK_Home: case XK_End: case XK_Prior:
    case XK_Next: case XK_Insert: case XK_Delete: case XK_Control_R: case XK_Alt_R: case XK_KP_Enter:
    case XK_KP_Divide:
      return true;
    default:
      return false;
  }
}

// Gives the Unicode character of a keysym, or 0 for keys without one, such as arrows. Latin-1
// keysyms equal their code points; the gap from 0x7f to 0x9f holds control codes and is left out.
char32_t CodePointOf(unsigned long keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) return static_cast<char32_t>(keysym);
  // Keysyms of this form carry the code point in their low 24 bits: 0x010020AC is U+20AC.
  if ((keysym & 0xff000000ul) == 0x01000000ul) return static_cast<char32_t>(keysym & 0x00fffffful);
  for (const auto& entry : kWindowsLatinKeysyms)
    if (entry.keysym == keysym) return entry.codePoint;
  // Keypad symbols lie 0xff80 above their ASCII codes: XK_KP_Multiply, 0xffaa, gives 0x2a, "*".
  // The keypad's space is not coded that way and would come out as 0, so it has its own line.
  if (keysym >= XK_KP_Multiply && keysym <= XK_KP_9) return static_cast<char32_t>(keysym - 0xff80);
  if (keysym == XK_KP_Space) return U' ';
  if (keysym == XK_KP_Equal) return U'=';
  return 0;
}

// Lists the same keysyms that CharacterOf answers before it looks for a code point; the two lists
// have to change together.
bool TypesControlCode(unsigned long keysym) {
  switch (keysym) {
    case XK_BackSpace:
    case XK_Tab:
    case XK_ISO_Left_Tab:
    case XK_Return:
    case XK_KP_Enter:
    case XK_Escape:
      return true;
    default:
      return false;
  }
}

// Returns a character code, or -1 when the key types nothing with these modifiers. Keys with a
// control code of their own are settled first, since CodePointOf knows no character for them.
int CharacterOf(unsigned long keysym, bool control, bool alt) {
  switch (keysym) {
    case XK_BackSpace:
      return control ? 127 : 8;
    case XK_Tab:
    case XK_ISO_Left_Tab:
      return control || alt ? -1 : 9;
    case XK_Return:
    case XK_KP_Enter:
      return control ? 10 : 13;
    case XK_Escape:
      return 27;
    default:
      break;
  }
  char32_t codePoint = CodePointOf(keysym);
  if (codePoint == 0) return -1;
  if (control) {
    // Control with Alt types nothing here, and this test must stay ahead of the letters, or
    // Ctrl+Alt+C would give the code of Ctrl+C.
    if (alt) return -1;
    // Both letter ranges give 1 to 26, so Ctrl+C and Ctrl+Shift+C are both 3. The punctuation
    // after them continues the ASCII control codes from 27 to 31.
    if (codePoint >= U'a' && codePoint <= U'z') return static_cast<int>(codePoint - U'a' + 1);
    if (codePoint >= U'A' && codePoint <= U'Z') return static_cast<int>(codePoint - U'A' + 1);
    switch (codePoint) {
      case U'[':
        return 27;
      case U'\\':
        return 28;
      case U']':
        return 29;
      case U'^':
        return 30;
      case U'_':
        return 31;
      case U' ':
        return ' ';
      default:
        return -1;
    }
  }
  // Without Control, Alt makes no difference to the character.
  return CodePointToCp1252(codePoint);
}

}  // namespace tolvane::x11
