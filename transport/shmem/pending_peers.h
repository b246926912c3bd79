// Connections that have arrived at the listening socket but not finished the handshake.
//
// Handshakes proceed side by side, so a peer that connects and stays silent cannot keep a
// debugger out; a peer that sends anything but the handshake, leaves, or runs out of time is
// dropped without disturbing the wait for the next one.
#pragma once

#include <poll.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../wire/jdwp_wire.h"

namespace tolvane::shmem {

class PendingPeers {
 public:
  // Beyond this many, the peer waiting longest makes room for a new one.
  static constexpr std::size_t kMaxPending = 8;

  void Add(jdwp::UniqueFd socket, const jdwp::Deadline& deadline);
  bool Empty() const { return peers_.empty(); }
  // One entry per peer, in the order Advance expects them back.
  void AppendPollEntries(std::vector<pollfd>& entries) const;
  jdwp::Deadline Earliest(const jdwp::Deadline& other) const;
  // Takes the poll results for the peers' entries, moves their handshakes on and drops the ones
  // that failed. Returns the first peer whose handshake is complete and answered.
  std::optional<jdwp::UniqueFd> Advance(std::span<const pollfd> entries);

 private:
  struct Peer {
    jdwp::UniqueFd socket;
    std::string received;
    jdwp::Deadline deadline;
  };
  enum class Progress { kWaiting, kComplete, kFailed };
  static Progress Continue(Peer& peer, short events);

  std::vector<Peer> peers_;
};

}  // namespace tolvane::shmem
