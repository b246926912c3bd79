// Identifiers of the runner's resources.
#pragma once

#define IDI_CONSOLE_LARGE 1
#define IDI_CONSOLE_SMALL 12
#define IDR_CONSOLE_ACCELERATORS 500

#define IDS_INTERNAL_ERROR_TITLE 1001
