#include "../win32.h"
#include "message_box_text.h"

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  tolvane::user::WriteMessageBoxToStandardError(text, caption);
  return tolvane::user::DefaultButton(type);
}
