// Where the transport's socket lives: in the session's directory of named objects, under the
// name the VM option gives as its address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "../wire/jdwp_wire.h"

namespace tolvane::shmem {

// A listening socket and the address a debugger finds it by.
struct Listener {
  jdwp::UniqueFd socket;
  std::string path;           // the socket file; empty when it has none
  std::string actualAddress;  // the name the agent reports
};

// An address names one file in the session directory: no separators, no leading dot.
bool IsPlainAddress(std::string_view address);

// The path of the socket named `address` in this process's session; none when the session
// directory cannot be made (errno tells why).
std::optional<std::string> SocketPathFor(std::string_view address);

// Opens a listening socket for `address` (mode 0600) in the session directory.
//
// The run that holds the lock file "<address>.lock" owns the name; it keeps the lock until it
// ends, so a socket file found under the name without a lock holder is the leftover of a killed
// run and is replaced. A second run in the same session, which finds the lock held, listens as
// "<address>.<pid>" instead: both runs keep working and a debugger that knows the runner's
// process id finds either. When no named socket can be made at all (an unusable session
// directory, a file system that refuses sockets) the socket is bound without a file name and a
// warning goes to standard error: the VM must run even if no debugger can reach it.
// Returns none, with `error`, only when no socket can be made.
std::optional<Listener> OpenListener(const std::string& address, std::string& error);

// Takes a stopped listener's name out of the file system.
void RemoveListenerName(const Listener& listener);

}  // namespace tolvane::shmem
