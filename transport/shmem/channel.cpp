// The transport's state: one listening socket and one debugger connection at a time.
//
// The agent calls in from several threads: one accepts, one reads packets, others write and may
// close the connection while the reader waits. Each call takes its own reference to the socket
// it uses, so a close from another thread shuts the socket down (waking the waiting call) but
// the descriptor is released only when the last call using it has returned.
#include "channel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pending_peers.h"
#include "socket_name.h"
#include "vm_death.h"

namespace tolvane::shmem {
namespace {

using jdwp::Deadline;
using jdwp::IoStatus;
using jdwp::UniqueFd;

thread_local std::string lastError;
thread_local bool hasLastError = false;

TlShmemStatus Fail(TlShmemStatus status, std::string text) {
  lastError = std::move(text);
  hasLastError = true;
  return status;
}

TlShmemAllocate allocateBlock = nullptr;
TlShmemRelease releaseBlock = nullptr;

char* CopyForAgent(const std::string& text) {
  auto* block = static_cast<char*>(allocateBlock ? allocateBlock(static_cast<int>(text.size() + 1)) : nullptr);
  if (block) std::memcpy(block, text.c_str(), text.size() + 1);
  return block;
}

// A listening socket with the signal that ends a wait for a debugger when listening stops.
struct ListeningState {
  Listener listener;
  UniqueFd stopSignal;
};

class Channel {
 public:
  TlShmemStatus StartListening(const char* address, char** actualAddress) {
    std::string name = address && *address ? address : "dt_shmem." + std::to_string(getpid());
    if (!IsPlainAddress(name))
      return Fail(TL_SHMEM_ILLEGAL_ARGUMENT, "the address \"" + name + "\" is not a plain name");
    std::lock_guard guard(lock_);
    if (listening_) return Fail(TL_SHMEM_ILLEGAL_STATE, "already listening");
    auto state = std::make_shared<ListeningState>();
    state->stopSignal.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!state->stopSignal)
      return Fail(TL_SHMEM_IO_ERROR, std::string("cannot make an event: ") + std::strerror(errno));
    std::string error;
    auto listener = OpenListener(name, error);
    if (!listener) return Fail(TL_SHMEM_IO_ERROR, error);
    state->listener = std::move(*listener);
    if (actualAddress) {
      *actualAddress = CopyForAgent(state->listener.actualAddress);
      if (!*actualAddress) {
        RemoveListenerName(state->listener);
        return Fail(TL_SHMEM_OUT_OF_MEMORY, "no memory for the address");
      }
    }
    listening_ = std::move(state);
    return TL_SHMEM_OK;
  }

  TlShmemStatus StopListening() {
    std::shared_ptr<ListeningState> state;
    {
      std::lock_guard guard(lock_);
      state = std::move(listening_);
    }
    if (!state) return TL_SHMEM_OK;
    RemoveListenerName(state->listener);
    eventfd_write(state->stopSignal.Get(), 1);
    return TL_SHMEM_OK;
  }

  // Waits for a debugger that completes the handshake. Peers of another user and peers whose
  // handshake fails are dropped and the wait goes on: the agent ends the VM when an accept
  // fails, so a stray connection must never make it fail.
  TlShmemStatus Accept(long long acceptLimit, long long handshakeLimit) {
    std::shared_ptr<ListeningState> state;
    {
      std::lock_guard guard(lock_);
      if (connection_) return Fail(TL_SHMEM_ILLEGAL_STATE, "a debugger is already connected");
      state = listening_;
    }
    if (!state) return Fail(TL_SHMEM_ILLEGAL_STATE, "not listening");
    Deadline deadline = Deadline::FromLimit(acceptLimit);
    PendingPeers pending;
    std::vector<pollfd> entries;
    for (;;) {
      entries = {{VmDeathSignal(), POLLIN, 0},
                 {state->stopSignal.Get(), POLLIN, 0},
                 {state->listener.socket.Get(), POLLIN, 0}};
      pending.AppendPollEntries(entries);
      int ready = poll(entries.data(), entries.size(), pending.Earliest(deadline).PollTimeout());
      if (ready < 0 && errno != EINTR)
        return Fail(TL_SHMEM_IO_ERROR, std::string("cannot wait for a debugger: ") + std::strerror(errno));
      // Returning from here once the VM is dying would only run the agent in a VM that is gone.
      if (entries[0].revents) ParkForever();
      if (entries[1].revents) return Fail(TL_SHMEM_IO_ERROR, "listening stopped");
      if (auto debugger = pending.Advance(std::span(entries).subspan(3))) return Connect(std::move(*debugger));
      if (entries[2].revents) {
        UniqueFd peer(accept4(state->listener.socket.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!peer && errno != EAGAIN && errno != EINTR && errno != ECONNABORTED) {
          // Out of descriptors or memory: the connection stays queued, so pause before the
          // next try rather than spin; failing would end the VM.
          poll(nullptr, 0, 100);
          continue;
        }
        auto identity = peer ? jdwp::PeerOf(peer.Get()) : std::nullopt;
        if (identity && identity->uid == geteuid()) pending.Add(std::move(peer), Deadline::FromLimit(handshakeLimit));
      }
      if (deadline.PollTimeout() == 0) return Fail(TL_SHMEM_TIMEOUT, "no debugger attached in time");
    }
  }

  TlShmemStatus Attach(const char* address, long long attachLimit, long long handshakeLimit) {
    if (!address || !IsPlainAddress(address))
      return Fail(TL_SHMEM_ILLEGAL_ARGUMENT,
                  std::string("the address \"") + (address ? address : "") + "\" is not a plain name");
    auto path = SocketPathFor(address);
    if (!path) return Fail(TL_SHMEM_IO_ERROR, std::string("cannot use the session directory: ") + std::strerror(errno));
    Deadline deadline = Deadline::FromLimit(attachLimit);
    UniqueFd peer = jdwp::ConnectTo(*path, deadline);
    if (!peer) {
      TlShmemStatus status = errno == ETIMEDOUT ? TL_SHMEM_TIMEOUT : TL_SHMEM_IO_ERROR;
      return Fail(status, "cannot connect to " + *path + ": " + std::strerror(errno));
    }
    std::string problem =
        jdwp::OfferHandshake(peer.Get(), Deadline::Earlier(deadline, Deadline::FromLimit(handshakeLimit)));
    if (!problem.empty()) return Fail(TL_SHMEM_IO_ERROR, problem);
    return Connect(std::move(peer));
  }

  bool IsOpen() {
    std::lock_guard guard(lock_);
    return connection_ != nullptr;
  }

  TlShmemStatus Close() {
    std::shared_ptr<UniqueFd> connection;
    {
      std::lock_guard guard(lock_);
      connection = std::move(connection_);
    }
    if (connection) shutdown(connection->Get(), SHUT_RDWR);
    return TL_SHMEM_OK;
  }

  TlShmemStatus ReadPacket(unsigned char* header, void** data, int* dataLength, int* endOfStream) {
    *data = nullptr;
    *dataLength = 0;
    *endOfStream = 0;
    auto connection = CurrentConnection();
    if (!connection) return Fail(TL_SHMEM_ILLEGAL_STATE, "no debugger is connected");
    AwaitPacketUnlessVmDies(connection->Get());
    jdwp::IoResult read = jdwp::ReadExact(connection->Get(), header, jdwp::kHeaderSize, Deadline());
    if (read.status == IoStatus::kEndOfStream && read.transferred == 0) {
      *endOfStream = 1;
      return TL_SHMEM_OK;
    }
    if (read.status != IoStatus::kOk) return Fail(TL_SHMEM_IO_ERROR, "cannot read a packet: " + DescribeIo(read));
    std::uint32_t length = jdwp::GetBigEndian32(header);
    if (length < jdwp::kHeaderSize || length > 0x7fffffff)
      return Fail(TL_SHMEM_IO_ERROR, "a packet claims the impossible length " + std::to_string(length));
    int bodyLength = static_cast<int>(length - jdwp::kHeaderSize);
    if (bodyLength == 0) return TL_SHMEM_OK;
    void* body = allocateBlock(bodyLength);
    if (!body) return Fail(TL_SHMEM_OUT_OF_MEMORY, "no memory for a packet of " + std::to_string(length) + " bytes");
    read = jdwp::ReadExact(connection->Get(), body, static_cast<std::size_t>(bodyLength), Deadline());
    if (read.status != IoStatus::kOk) {
      releaseBlock(body);
      return Fail(TL_SHMEM_IO_ERROR, "cannot read a packet's data: " + DescribeIo(read));
    }
    *data = body;
    *dataLength = bodyLength;
    return TL_SHMEM_OK;
  }

  // Once the VM is dying the agent has nothing more to do for a debugger. The name goes, so that
  // no debugger finds a VM that is gone, and an attached debugger sees its connection end
  // instead of waiting for replies that will never come.
  void VmDying() {
    std::lock_guard guard(lock_);
    if (listening_) RemoveListenerName(listening_->listener);
    if (connection_) shutdown(connection_->Get(), SHUT_WR);
  }

  TlShmemStatus WritePacket(const unsigned char* header, const void* data, int dataLength) {
    auto connection = CurrentConnection();
    if (!connection) return Fail(TL_SHMEM_ILLEGAL_STATE, "no debugger is connected");
    std::lock_guard guard(writeLock_);
    jdwp::IoResult sent = jdwp::WriteAll(connection->Get(), header, jdwp::kHeaderSize, Deadline());
    if (sent.status == IoStatus::kOk && dataLength > 0)
      sent = jdwp::WriteAll(connection->Get(), data, static_cast<std::size_t>(dataLength), Deadline());
    if (sent.status != IoStatus::kOk) return Fail(TL_SHMEM_IO_ERROR, "cannot write a packet: " + DescribeIo(sent));
    return TL_SHMEM_OK;
  }

 private:
  TlShmemStatus Connect(UniqueFd peer) {
    std::lock_guard guard(lock_);
    if (connection_) return Fail(TL_SHMEM_ILLEGAL_STATE, "a debugger is already connected");
    connection_ = std::make_shared<UniqueFd>(std::move(peer));
    return TL_SHMEM_OK;
  }

  // Waits until the next packet starts to arrive or the connection ends; parks the reader for
  // good once the VM is dying, whatever the debugger still sends.
  static void AwaitPacketUnlessVmDies(int connection) {
    pollfd entries[2] = {{connection, POLLIN, 0}, {VmDeathSignal(), POLLIN, 0}};
    while (poll(entries, 2, -1) < 0 && errno == EINTR) {
    }
    if (entries[1].revents) ParkForever();
  }

  std::shared_ptr<UniqueFd> CurrentConnection() {
    std::lock_guard guard(lock_);
    return connection_;
  }

  std::mutex lock_;
  std::shared_ptr<ListeningState> listening_;
  std::shared_ptr<UniqueFd> connection_;
  std::mutex writeLock_;
};

// Never destroyed: the agent's threads may still be inside the transport while the process exits.
Channel& TheChannel() {
  static Channel& channel = *new Channel();
  return channel;
}

}  // namespace
}  // namespace tolvane::shmem

using tolvane::shmem::TheChannel;

extern "C" {

void TlShmemWatchVm(JavaVM* vm) {
  tolvane::shmem::WatchVmDeath(vm, [] { TheChannel().VmDying(); });
}

void TlShmemUseAllocator(TlShmemAllocate allocate, TlShmemRelease release) {
  tolvane::shmem::allocateBlock = allocate;
  tolvane::shmem::releaseBlock = release;
}

TlShmemStatus TlShmemStartListening(const char* address, char** actualAddress) {
  return TheChannel().StartListening(address, actualAddress);
}

TlShmemStatus TlShmemStopListening(void) { return TheChannel().StopListening(); }

TlShmemStatus TlShmemAccept(long long acceptLimit, long long handshakeLimit) {
  return TheChannel().Accept(acceptLimit, handshakeLimit);
}

TlShmemStatus TlShmemAttach(const char* address, long long attachLimit, long long handshakeLimit) {
  return TheChannel().Attach(address, attachLimit, handshakeLimit);
}

int TlShmemIsOpen(void) { return TheChannel().IsOpen() ? 1 : 0; }

TlShmemStatus TlShmemClose(void) { return TheChannel().Close(); }

TlShmemStatus TlShmemReadPacket(unsigned char header[TL_SHMEM_HEADER_SIZE], void** data, int* dataLength,
                                int* endOfStream) {
  return TheChannel().ReadPacket(header, data, dataLength, endOfStream);
}

TlShmemStatus TlShmemWritePacket(const unsigned char header[TL_SHMEM_HEADER_SIZE], const void* data, int dataLength) {
  return TheChannel().WritePacket(header, data, dataLength);
}

TlShmemStatus TlShmemRecordError(TlShmemStatus status, const char* text) { return tolvane::shmem::Fail(status, text); }

TlShmemStatus TlShmemLastError(char** text) {
  if (!tolvane::shmem::hasLastError) return TL_SHMEM_ILLEGAL_STATE;
  *text = tolvane::shmem::CopyForAgent(tolvane::shmem::lastError);
  return *text ? TL_SHMEM_OK : TL_SHMEM_OUT_OF_MEMORY;
}

}  // extern "C"
