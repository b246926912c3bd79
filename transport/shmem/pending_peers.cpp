#include "pending_peers.h"

#include <sys/socket.h>

#include <cerrno>

namespace tolvane::shmem {

using jdwp::kHandshake;

void PendingPeers::Add(jdwp::UniqueFd socket, const jdwp::Deadline& deadline) {
  if (peers_.size() >= kMaxPending) peers_.erase(peers_.begin());
  peers_.push_back(Peer{std::move(socket), std::string(), deadline});
}

void PendingPeers::AppendPollEntries(std::vector<pollfd>& entries) const {
  for (const Peer& peer : peers_) entries.push_back(pollfd{peer.socket.Get(), POLLIN, 0});
}

jdwp::Deadline PendingPeers::Earliest(const jdwp::Deadline& other) const {
  jdwp::Deadline earliest = other;
  for (const Peer& peer : peers_) earliest = jdwp::Deadline::Earlier(earliest, peer.deadline);
  return earliest;
}

std::optional<jdwp::UniqueFd> PendingPeers::Advance(std::span<const pollfd> entries) {
  std::optional<jdwp::UniqueFd> accepted;
  std::vector<Peer> remaining;
  for (std::size_t i = 0; i < peers_.size(); ++i) {
    Peer& peer = peers_[i];
    Progress progress = accepted ? Progress::kFailed : Continue(peer, i < entries.size() ? entries[i].revents : 0);
    if (progress == Progress::kComplete)
      accepted = std::move(peer.socket);
    else if (progress == Progress::kWaiting)
      remaining.push_back(std::move(peer));
  }
  // Once a debugger is in, the others are turned away: the agent serves one at a time.
  peers_ = accepted ? std::vector<Peer>() : std::move(remaining);
  return accepted;
}

PendingPeers::Progress PendingPeers::Continue(Peer& peer, short events) {
  if (events != 0) {
    char buffer[kHandshake.size()];
    ssize_t got = recv(peer.socket.Get(), buffer, kHandshake.size() - peer.received.size(), MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return Progress::kFailed;
    if (got > 0) peer.received.append(buffer, static_cast<std::size_t>(got));
    if (kHandshake.substr(0, peer.received.size()) != peer.received) return Progress::kFailed;
    if (peer.received.size() == kHandshake.size()) {
      // The answer fits an empty socket buffer; the limit only guards against a peer gone odd.
      jdwp::IoResult sent =
          jdwp::WriteAll(peer.socket.Get(), kHandshake.data(), kHandshake.size(),
                         jdwp::Deadline::Earlier(peer.deadline, jdwp::Deadline::After(std::chrono::seconds(5))));
      return sent.status == jdwp::IoStatus::kOk ? Progress::kComplete : Progress::kFailed;
    }
  }
  return peer.deadline.PollTimeout() == 0 ? Progress::kFailed : Progress::kWaiting;
}

}  // namespace tolvane::shmem
