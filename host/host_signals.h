// The host's signals: blocked from the first line of main and read from a descriptor, so that
// none ends the host before it has stopped its children and removed its temporary files.
#pragma once

#include <spawn.h>

#include "runner_process.h"

namespace vorel {

class HostSignals {
 public:
  // Blocks SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1 and SIGUSR2 in the calling thread (and the
  // threads it starts later); they queue on Descriptor() instead.
  HostSignals();
  HostSignals(const HostSignals&) = delete;
  HostSignals& operator=(const HostSignals&) = delete;

  // Readable while a signal is pending.
  int PendingDescriptor() const { return descriptor_.Get(); }
  // Takes the next pending signal; 0 when none is.
  int Take();

 private:
  Descriptor descriptor_;
};

// The signals that end a run when the user sends them.
bool EndsTheRun(int signal);

// Makes a process spawned with these attributes start with no signal blocked and the host's
// signals at their default actions, as a program started from a shell does.
void DefaultSignalsInChild(posix_spawnattr_t& attributes);

}  // namespace vorel
