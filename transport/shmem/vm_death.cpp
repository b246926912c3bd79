#include "vm_death.h"

#include <jvmti.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "../wire/jdwp_wire.h"

namespace tolvane::shmem {
namespace {

jvmtiEnv* toolInterface = nullptr;
jrawMonitorID parking = nullptr;
jdwp::UniqueFd deathSignal;

std::function<void()>& DeathAction() {
  static std::function<void()> action;
  return action;
}

void JNICALL OnVmDeath(jvmtiEnv*, JNIEnv*) {
  eventfd_write(deathSignal.Get(), 1);
  if (DeathAction()) DeathAction()();
}

}  // namespace

void WatchVmDeath(JavaVM* vm, std::function<void()> onDeath) {
  if (!vm || toolInterface) return;
  jvmtiEnv* environment = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&environment), JVMTI_VERSION_1_0) != JNI_OK) return;
  jdwp::UniqueFd signal(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  jrawMonitorID monitor = nullptr;
  if (!signal || environment->CreateRawMonitor("dt_shmem parking", &monitor) != JVMTI_ERROR_NONE) {
    environment->DisposeEnvironment();
    return;
  }
  deathSignal = std::move(signal);
  parking = monitor;
  toolInterface = environment;
  DeathAction() = std::move(onDeath);
  jvmtiEventCallbacks callbacks{};
  callbacks.VMDeath = OnVmDeath;
  environment->SetEventCallbacks(&callbacks, sizeof(callbacks));
  environment->SetEventNotificationMode(JVMTI_ENABLE, JVMTI_EVENT_VM_DEATH, nullptr);
}

int VmDeathSignal() { return deathSignal.Get(); }

void ParkForever() {
  if (toolInterface && toolInterface->RawMonitorEnter(parking) == JVMTI_ERROR_NONE) {
    for (;;) toolInterface->RawMonitorWait(parking, 0);
  }
  for (;;) pause();
}

}  // namespace tolvane::shmem
