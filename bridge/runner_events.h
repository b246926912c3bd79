// The two named events the runner's I/O thread creates for the bridge before the VM starts.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "win32_kernel.h"

namespace tolvane::bridge {

class RunnerEvents {
 public:
  // Opens both events once. On failure returns false and describes it in `problem`; a later
  // call tries again.
  bool Open(std::string& problem);
  bool IsOpen() const { return haveALine_.load() != nullptr; }

  void SignalOutputAvailable();
  void SignalLineWanted();

 private:
  std::mutex openLock_;
  std::atomic<HANDLE> needALine_{nullptr};
  std::atomic<HANDLE> haveALine_{nullptr};
};

}  // namespace tolvane::bridge
