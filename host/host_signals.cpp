/*
 * Turns one list of signals into readable events on a signalfd and undoes that setup for spawned
 * children. The constructor and DefaultSignalsInChild build their sets from the same list, so a
 * signal added there is both taken by the host and restored in its children.
 */
#include "host_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace vorel {
namespace {

constexpr int kHostSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};

sigset_t HostSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kHostSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

HostSignals::HostSignals() {
  sigset_t set = HostSignalSet();
  // Blocking comes first: a signal that arrived before the block would still take its default
  // action and could end the host.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  descriptor_ = Descriptor(signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
  if (descriptor_.Get() < 0) throw std::runtime_error(std::string("cannot watch for signals: ") + strerror(errno));
}

int HostSignals::Take() {
  signalfd_siginfo info;
  ssize_t got;
  do {
    got = read(descriptor_.Get(), &info, sizeof info);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

bool EndsTheRun(int signal) { return signal == SIGINT || signal == SIGTERM || signal == SIGHUP; }

void DefaultSignalsInChild(posix_spawnattr_t& attributes) {
  sigset_t none = {};
  sigset_t defaults = HostSignalSet();
  sigemptyset(&none);
  // An ignored signal stays ignored across exec, so these two are reset as well.
  for (int s : {SIGPIPE, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  short flags = 0;
  posix_spawnattr_getflags(&attributes, &flags);
  posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
}

}  // namespace vorel
