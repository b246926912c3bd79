// The end of the VM, as the transport must meet it.
//
// When the VM goes down, its last step waits up to 300 ms for every thread that is running
// native code to come back. The agent's threads wait for a debugger (or its next packet) inside
// the transport, in native code, so without care every run would end that much later. Once the
// VM is dying no debugger can do anything with it, so those threads are parked in a wait the VM
// counts as blocked, and they stay there until the process ends.
#pragma once

#include <jni.h>

#include <functional>

namespace tolvane::shmem {

// Starts watching for the VM's death; `onDeath` runs once, on the thread that ends the VM. Does
// nothing when the VM offers no tool interface (the VM then merely ends later).
void WatchVmDeath(JavaVM* vm, std::function<void()> onDeath);
// A descriptor that turns readable once the VM is dying; -1 when not watching.
int VmDeathSignal();
// Blocks the calling agent thread for good without leaving it in native code.
[[noreturn]] void ParkForever();

}  // namespace tolvane::shmem
