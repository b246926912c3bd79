// Identifiers of the runner's resources.
#pragma once

#define IDI_CONSOLE_LARGE 1
#define IDI_CONSOLE_SMALL 12
#define IDR_CONSOLE_ACCELERATORS 500

// The string table's identifiers are named in string_ids.h.
