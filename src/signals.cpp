// The control-signal thread: the IDE's pause, resume and terminate requests, and the IDE's end.
#include <mutex>

#include "contract/ide_link.h"
#include "runner.h"

std::atomic<int32_t> paused;

namespace {

// Pause and resume requests, and the span in which the support class can act on the program's
// threads (JRE 1.3 mode): from the end of its set-up until the VM is destroyed.
std::mutex controlLock;
int32_t threadControlReady;

// Runs one of the support class's thread methods on a thread attached to the VM. A thread that
// cannot attach (the VM is going away) has no program threads left to act on.
void CallThreadControl(const char* method, JavaStep classStep, JavaStep methodStep) {
  JNIEnv* env = nullptr;
  if (javaVm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK || !env) return;
  jclass setUp = RequiredClass(env, kSetUpClass, classStep);
  jmethodID control = RequiredStaticMethod(env, setUp, kSetUpClass, method, "()V", methodStep);
  env->CallStaticVoidMethod(setUp, control);
  if (env->ExceptionOccurred()) env->ExceptionDescribe();
  javaVm->DetachCurrentThread();
}

DWORD WINAPI PauseWorker(LPVOID) {
  CallThreadControl("pauseJavaThreads", StepPauseSetUpClass, StepPauseMethod);
  return 0;
}

DWORD WINAPI ResumeWorker(LPVOID) {
  CallThreadControl("resumeJavaThreads", StepResumeSetUpClass, StepResumeMethod);
  return 0;
}

// Once the VM exits at the program's request no thread can attach to it any more: a worker
// started then would wait for ever, and so would the control thread waiting for it.
std::atomic<int32_t> vmExitBegun;

HANDLE VmExitEvent() {
  static HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// In JRE 1.3 mode the program's threads are stopped or restarted by the support class, on a
// worker of its own; the state changes only after the worker has ended, or once the VM exits: a
// worker that the exit caught never returns and is left behind.
void RunWorker(LPTHREAD_START_ROUTINE worker) {
  HANDLE thread = CreateThread(nullptr, 0, worker, nullptr, 0, nullptr);
  if (!thread) ReportFatalError(IDS_UNABLE_TO_CREATE_THREAD);
  HANDLE ends[2] = {thread, VmExitEvent()};
  WaitForMultipleObjects(ends[1] ? 2 : 1, ends, FALSE, INFINITE);
  CloseHandle(thread);
}

bool WorkerCanRun() { return settings.jre13Mode && threadControlReady && !vmExitBegun; }

void Pause() {
  std::lock_guard guard(controlLock);
  if (paused || finished) return;
  if (WorkerCanRun()) RunWorker(PauseWorker);
  SetPausedAndAnnounce(1);
}

void Resume() {
  std::lock_guard guard(controlLock);
  if (!paused || finished) return;
  if (WorkerCanRun()) RunWorker(ResumeWorker);
  SetPausedAndAnnounce(0);
}

HANDLE OpenIdeEvent(const char* name) { return OpenEventA(EVENT_ALL_ACCESS, FALSE, name); }

}  // namespace

void EnableThreadControl() {
  std::lock_guard guard(controlLock);
  threadControlReady = 1;
  if (paused && WorkerCanRun()) RunWorker(PauseWorker);
}

// Called from the VM's exit, which holds every Java thread: no lock is taken, since a control
// request may hold it while its worker waits for the exit.
void StopThreadControlForVmExit() {
  vmExitBegun = 1;
  SetEvent(VmExitEvent());
}

void DisableThreadControl() {
  std::lock_guard guard(controlLock);
  threadControlReady = 0;
}

DWORD WINAPI SignalThread(LPVOID) {
  HANDLE handles[4] = {OpenIdeEvent(ide::kSaysPause), OpenIdeEvent(ide::kSaysResume),
                       OpenIdeEvent(ide::kSaysTerminate), settings.ideWaitHandle};
  // Without the IDE's events the run goes on without its control.
  if (!handles[0] || !handles[1] || !handles[2]) return 0;
  // Without a wait handle of the IDE's, only the three events are watched.
  DWORD count = settings.ideWaitHandle ? 4 : 3;
  for (;;) {
    DWORD which = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    switch (which) {
      case WAIT_OBJECT_0:
        ResetEvent(handles[0]);
        Pause();
        break;
      case WAIT_OBJECT_0 + 1:
        ResetEvent(handles[1]);
        Resume();
        break;
      case WAIT_OBJECT_0 + 2:
        ResetEvent(handles[2]);
        TerminateRunner();
      case WAIT_OBJECT_0 + 3:
        TerminateRunner();
      default:
        // A wait handle that cannot be waited on fails every wait: watch the events alone from
        // then on; if even that fails, the run goes on without the IDE's control.
        if (count == 3) return 0;
        count = 3;
        break;
    }
  }
}
