// Keys as the Windows keyboard model sees them: virtual-key codes and the characters that
// WM_CHAR carries, computed from X keysyms. Needs no X connection.
#pragma once

namespace tolvane::x11 {

// The virtual-key code of a key. `base` is the key's keysym without modifiers, `effective` the
// one its modifiers select; they differ on the keypad, where Num Lock chooses digits or moves.
// 0 for a key without a code.
int VirtualKeyOf(unsigned long baseKeysym, unsigned long effectiveKeysym);

// True for the keys that Windows marks as extended in the key messages (bit 24): the arrows and
// the block above them, the right-hand Control and Alt, the keypad's Enter and divide.
bool IsExtendedKey(unsigned long keysym);

// The Unicode character of a keysym, 0 when it has none.
char32_t CodePointOf(unsigned long keysym);

// True for the keys whose character is a control code of their own (Enter, Backspace, Tab,
// Escape), which CharacterOf gives as the Windows keyboard does.
bool TypesControlCode(unsigned long keysym);

// The character code a key press types, as WM_CHAR carries it (a code page 1252 byte), or -1
// when it types nothing: Enter 13, Backspace 8, Ctrl+letter 1 to 26, Ctrl+Enter 10.
int CharacterOf(unsigned long effectiveKeysym, bool control, bool alt);

}  // namespace tolvane::x11
