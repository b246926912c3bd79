// A message box with no display to show it on: the title and text go to standard error and the
// box answers with its default button.
#include <string>

#include "../win32.h"
#include "../common/text_encoding.h"
#include "message_box_text.h"

namespace tolvane::user {

int DefaultButton(UINT type) {
  static const int buttons[][3] = {
      {IDOK, IDOK, IDOK},           {IDOK, IDCANCEL, IDCANCEL},    {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},      {IDYES, IDNO, IDNO},           {IDRETRY, IDCANCEL, IDCANCEL},
  };
  UINT kind = type & MB_TYPEMASK;
  if (kind > 5) kind = 0;
  UINT which = (type & MB_DEFMASK) >> 8;
  if (which > 2) which = 0;
  return buttons[kind][which];
}

void WriteMessageBoxToStandardError(LPCSTR text, LPCSTR caption) {
  std::string out = ToUtf8(caption ? caption : "Error");
  out += "\n";
  out += ToUtf8(text ? text : "");
  out += "\n";
  // The process's standard error handle, which need not be its descriptor 2 any more.
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

}  // namespace tolvane::user
