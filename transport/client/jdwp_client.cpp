#include "client/jdwp_client.h"

#include <cerrno>
#include <cstring>

#include "kernel/posix.h"

namespace tolvane::jdwp {
namespace {

constexpr std::uint8_t kVirtualMachineSet = 1;
constexpr std::uint8_t kDisposeCommand = 6;
constexpr std::uint8_t kSuspendCommand = 8;
constexpr std::uint8_t kResumeCommand = 9;

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

UniqueFd ConnectOrThrow(const std::string& path, const Deadline& deadline) {
  UniqueFd socket = ConnectTo(path, deadline);
  if (!socket) throw DebugError("cannot connect to " + path + ": " + std::strerror(errno));
  return socket;
}

pid_t PeerPidOrThrow(int socket, const std::string& path) {
  auto peer = PeerOf(socket);
  if (!peer) throw DebugError("cannot identify the process listening at " + path + ": " + std::strerror(errno));
  return peer->pid;
}

void HandshakeOrThrow(int socket, const std::string& path, const Deadline& deadline) {
  std::string problem = OfferHandshake(socket, deadline);
  if (!problem.empty()) throw DebugError("the VM at " + path + " did not take the debugger: " + problem);
}

}  // namespace

std::vector<std::string> RunnerSocketPaths(std::string_view session, pid_t runnerPid, std::string_view address) {
  if (!IsPlainName(session)) throw DebugError("the session name \"" + std::string(session) + "\" is not a plain name");
  std::string base = kernel::UserRuntimeDirectory();
  if (base.empty()) throw DebugError(std::string("cannot use the user's runtime directory: ") + std::strerror(errno));
  std::string directory = base + "/" + std::string(session) + "/";
  return {directory + std::string(address) + "." + std::to_string(runnerPid), directory + std::string(address)};
}

DebugConnection DebugConnection::Open(const std::string& socketPath, std::chrono::milliseconds timeout) {
  Deadline deadline = Deadline::After(timeout);
  UniqueFd socket = ConnectOrThrow(socketPath, deadline);
  pid_t peer = PeerPidOrThrow(socket.Get(), socketPath);
  HandshakeOrThrow(socket.Get(), socketPath, deadline);
  return DebugConnection(std::move(socket), peer, timeout);
}

// The runner's identity is checked before the handshake, so a socket of another run is left
// before its agent has taken it as its debugger.
DebugConnection DebugConnection::OpenRunner(std::string_view session, pid_t runnerPid,
                                            std::chrono::milliseconds timeout) {
  Deadline deadline = Deadline::After(timeout);
  std::string tried;
  for (const std::string& path : RunnerSocketPaths(session, runnerPid)) {
    UniqueFd socket = ConnectTo(path, deadline);
    if (!socket) {
      tried += "\n  " + path + ": " + std::strerror(errno);
      continue;
    }
    pid_t peer = PeerPidOrThrow(socket.Get(), path);
    if (peer != runnerPid) {
      tried += "\n  " + path + ": held by process " + std::to_string(peer);
      continue;
    }
    HandshakeOrThrow(socket.Get(), path, deadline);
    return DebugConnection(std::move(socket), peer, timeout);
  }
  throw DebugError("no debugging socket of process " + std::to_string(runnerPid) + " in session " +
                   std::string(session) + ":" + tried);
}

std::vector<std::uint8_t> DebugConnection::Command(std::uint8_t commandSet, std::uint8_t command,
                                                   std::span<const std::uint8_t> data) {
  if (!socket_) throw DebugError("the debugging connection is closed");
  Deadline deadline = Deadline::After(timeout_);
  std::uint32_t id = nextId_++;
  std::vector<std::uint8_t> packet(kHeaderSize + data.size());
  PutBigEndian32(packet.data(), static_cast<std::uint32_t>(packet.size()));
  PutBigEndian32(packet.data() + 4, id);
  packet[8] = 0;
  packet[9] = commandSet;
  packet[10] = command;
  std::copy(data.begin(), data.end(), packet.begin() + kHeaderSize);
  IoResult sent = WriteAll(socket_.Get(), packet.data(), packet.size(), deadline);
  if (sent.status != IoStatus::kOk) Break("cannot send a command to the VM: " + DescribeIo(sent));
  return AwaitReply(id, deadline);
}

std::vector<std::uint8_t> DebugConnection::AwaitReply(std::uint32_t id, const Deadline& deadline) {
  for (;;) {
    std::uint8_t header[kHeaderSize];
    IoResult read = ReadExact(socket_.Get(), header, sizeof(header), deadline);
    if (read.status != IoStatus::kOk) Break("no reply from the VM: " + DescribeIo(read));
    std::uint32_t length = GetBigEndian32(header);
    if (length < kHeaderSize) Break("the VM sent a packet of impossible length " + std::to_string(length));
    std::vector<std::uint8_t> body(length - kHeaderSize);
    read = ReadExact(socket_.Get(), body.data(), body.size(), deadline);
    if (read.status != IoStatus::kOk) Break("the VM's packet broke off: " + DescribeIo(read));
    bool reply = (header[8] & kReplyFlag) != 0;
    if (!reply || GetBigEndian32(header + 4) != id) continue;
    int errorCode = (header[9] << 8) | header[10];
    if (errorCode != 0)
      throw DebugError("the VM refused the command with JDWP error " + std::to_string(errorCode), errorCode);
    return body;
  }
}

void DebugConnection::Break(const std::string& what) {
  socket_.Reset();
  throw DebugError(what);
}

void DebugConnection::SuspendVm() { Command(kVirtualMachineSet, kSuspendCommand); }

void DebugConnection::ResumeVm() { Command(kVirtualMachineSet, kResumeCommand); }

void DebugConnection::Disconnect() noexcept {
  if (!socket_) return;
  try {
    Command(kVirtualMachineSet, kDisposeCommand);
  } catch (const DebugError&) {
    // The VM is gone or did not answer; closing the connection lets it go all the same.
  }
  socket_.Reset();
}

}  // namespace tolvane::jdwp
