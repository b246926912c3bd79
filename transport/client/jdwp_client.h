// A small debugger for the IDE host: connects to a run's debugging transport and suspends or
// resumes its whole VM.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "contract/ide_link.h"
#include "wire/jdwp_wire.h"

namespace tolvane::jdwp {

// The address the runner gives the VM's debugging agent.
inline constexpr std::string_view kRunnerAddress = ide::kDebugAgentAddress;

// The VM could not be reached, the connection broke, or the VM refused a command; for a refusal
// JdwpErrorCode() is the VM's error code, else 0.
class DebugError : public std::runtime_error {
 public:
  explicit DebugError(const std::string& what, int jdwpErrorCode = 0)
      : std::runtime_error(what), jdwpErrorCode_(jdwpErrorCode) {}
  int JdwpErrorCode() const { return jdwpErrorCode_; }

 private:
  int jdwpErrorCode_;
};

// The socket files a runner of `session` may listen at, in the order to try: "<address>.<pid>",
// which it takes when another run of the same session holds the address, then the address.
std::vector<std::string> RunnerSocketPaths(std::string_view session, pid_t runnerPid,
                                           std::string_view address = kRunnerAddress);

// One debugger connection; not for use by several threads at once. While it is open the agent
// accepts no other debugger. When it closes, by Disconnect or because this process ends, the
// agent cancels every suspension made through it and the program runs on; so a pause lasts as
// long as the connection that made it.
class DebugConnection {
 public:
  // Connects to the socket file and exchanges the handshake within `timeout`; the same limit
  // then applies to each command and its reply.
  static DebugConnection Open(const std::string& socketPath, std::chrono::milliseconds timeout);
  // Connects to the run of `session` whose runner process is `runnerPid`, making sure that the
  // listening process is that runner.
  static DebugConnection OpenRunner(std::string_view session, pid_t runnerPid, std::chrono::milliseconds timeout);

  DebugConnection(DebugConnection&&) noexcept = default;
  DebugConnection& operator=(DebugConnection&&) noexcept = default;

  bool IsOpen() const { return static_cast<bool>(socket_); }
  pid_t PeerPid() const { return peerPid_; }

  // Sends a command and returns the data of its reply. Packets the VM sends on its own (events)
  // are passed over.
  std::vector<std::uint8_t> Command(std::uint8_t commandSet, std::uint8_t command,
                                    std::span<const std::uint8_t> data = {});
  void SuspendVm();
  void ResumeVm();
  // Asks the agent to let the VM go (which cancels the suspensions made through this
  // connection), then closes. Never throws: a VM that has already gone needs nothing more.
  void Disconnect() noexcept;

 private:
  DebugConnection(UniqueFd socket, pid_t peerPid, std::chrono::milliseconds timeout)
      : socket_(std::move(socket)), peerPid_(peerPid), timeout_(timeout) {}
  [[noreturn]] void Break(const std::string& what);
  std::vector<std::uint8_t> AwaitReply(std::uint32_t id, const Deadline& deadline);

  UniqueFd socket_;
  pid_t peerPid_;
  std::chrono::milliseconds timeout_;
  std::uint32_t nextId_ = 1;
};

}  // namespace tolvane::jdwp
