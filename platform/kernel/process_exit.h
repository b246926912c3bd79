// Work the layer's other parts do before the process ends. ExitProcess runs no C library exit
// handlers (other threads may still be running), so what must outlive the process, such as the
// clipboard's text, is handed on from here.
#pragma once

namespace tolvane::kernel {

// `work` runs on the thread that calls ExitProcess, before the process ends; each part
// registers once. At most a few are kept.
void CallBeforeProcessExit(void (*work)());

}  // namespace tolvane::kernel
