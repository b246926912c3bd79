// The text form of a message box, used when no X display is available.
#pragma once

#include "../win32_types.h"

namespace tolvane::user {

// The button a box of this style answers with when nobody chooses: its default button.
int DefaultButton(UINT type);
void WriteMessageBoxToStandardError(LPCSTR text, LPCSTR caption);

}  // namespace tolvane::user
