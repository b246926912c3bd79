#include "jdwp_wire.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tolvane::jdwp {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

int UniqueFd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

Deadline Deadline::FromLimit(long long milliseconds) {
  return milliseconds > 0 ? After(std::chrono::milliseconds(milliseconds)) : Deadline();
}

Deadline Deadline::Earlier(const Deadline& a, const Deadline& b) {
  if (!a.at_) return b;
  if (!b.at_) return a;
  return *a.at_ <= *b.at_ ? a : b;
}

int Deadline::PollTimeout() const {
  if (!at_) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*at_ - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 24 * 3600 * 1000));
}

namespace {

// Waits until the descriptor is ready for `events`; false when the deadline passed first.
bool AwaitReady(int fd, short events, const Deadline& deadline, int& error) {
  for (;;) {
    pollfd entry{fd, events, 0};
    int ready = poll(&entry, 1, deadline.PollTimeout());
    if (ready > 0) return true;
    if (ready == 0) {
      error = 0;
      return false;
    }
    if (errno != EINTR) {
      error = errno;
      return false;
    }
  }
}

struct SocketAddress {
  sockaddr_un address;
  socklen_t length;
};

std::optional<SocketAddress> MakeSocketAddress(const std::string& path) {
  SocketAddress result{};
  result.address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(result.address.sun_path)) return std::nullopt;
  std::memcpy(result.address.sun_path, path.c_str(), path.size() + 1);
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return result;
}

// Runs `operation` on an address for `path`. A socket address holds about a hundred bytes, so a
// longer path is reached as /proc/self/fd/N/name with N a descriptor of the file's directory.
template <typename Operation>
int WithSocketAddress(const std::string& path, Operation operation) {
  if (auto direct = MakeSocketAddress(path)) return operation(*direct);
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::string directoryPath = slash == 0 ? std::string("/") : path.substr(0, slash);
  UniqueFd directory(open(directoryPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory) return -1;
  auto viaDirectory = MakeSocketAddress("/proc/self/fd/" + std::to_string(directory.Get()) + path.substr(slash));
  if (!viaDirectory) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return operation(*viaDirectory);
}

std::string ExpectHandshake(int fd, const Deadline& deadline) {
  char received[kHandshake.size()];
  IoResult read = ReadExact(fd, received, sizeof(received), deadline);
  if (read.status != IoStatus::kOk) return "no handshake: " + DescribeIo(read);
  if (std::string_view(received, sizeof(received)) != kHandshake) return "the handshake text was wrong";
  return std::string();
}

std::string SendHandshake(int fd, const Deadline& deadline) {
  IoResult sent = WriteAll(fd, kHandshake.data(), kHandshake.size(), deadline);
  return sent.status == IoStatus::kOk ? std::string() : "cannot send the handshake: " + DescribeIo(sent);
}

}  // namespace

IoResult ReadExact(int fd, void* buffer, std::size_t length, const Deadline& deadline) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    int error = 0;
    if (!AwaitReady(fd, POLLIN, deadline, error)) return {error ? IoStatus::kFailed : IoStatus::kTimedOut, done, error};
    ssize_t got = recv(fd, bytes + done, length - done, MSG_DONTWAIT);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got == 0) {
      return {IoStatus::kEndOfStream, done, 0};
    } else if (errno != EINTR && errno != EAGAIN) {
      return {IoStatus::kFailed, done, errno};
    }
  }
  return {IoStatus::kOk, done, 0};
}

IoResult WriteAll(int fd, const void* data, std::size_t length, const Deadline& deadline) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < length) {
    int error = 0;
    if (!AwaitReady(fd, POLLOUT, deadline, error))
      return {error ? IoStatus::kFailed : IoStatus::kTimedOut, done, error};
    ssize_t sent = send(fd, bytes + done, length - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0) {
      done += static_cast<std::size_t>(sent);
    } else if (errno != EINTR && errno != EAGAIN) {
      return {IoStatus::kFailed, done, errno};
    }
  }
  return {IoStatus::kOk, done, 0};
}

int BindTo(int socket, const std::string& path) {
  return WithSocketAddress(path, [socket](const SocketAddress& target) {
    return bind(socket, reinterpret_cast<const sockaddr*>(&target.address), target.length);
  });
}

UniqueFd ConnectTo(const std::string& path, const Deadline& deadline) {
  for (;;) {
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return fd;
    int result = WithSocketAddress(path, [&fd](const SocketAddress& target) {
      return connect(fd.Get(), reinterpret_cast<const sockaddr*>(&target.address), target.length);
    });
    if (result == 0) return fd;
    if (errno != EAGAIN && errno != EINTR) return UniqueFd();
    // A full queue empties as the listener accepts; a Unix-domain connect cannot wait for that.
    int left = deadline.PollTimeout();
    if (left == 0) {
      errno = ETIMEDOUT;
      return UniqueFd();
    }
    poll(nullptr, 0, left < 0 ? 10 : std::min(left, 10));
  }
}

std::string OfferHandshake(int fd, const Deadline& deadline) {
  std::string problem = SendHandshake(fd, deadline);
  return problem.empty() ? ExpectHandshake(fd, deadline) : problem;
}

std::optional<PeerIdentity> PeerOf(int socket) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
  return PeerIdentity{credentials.uid, credentials.pid};
}

std::string DescribeIo(const IoResult& result) {
  switch (result.status) {
    case IoStatus::kOk:
      return "done";
    case IoStatus::kEndOfStream:
      return "the other end closed the connection";
    case IoStatus::kTimedOut:
      return "timed out";
    case IoStatus::kFailed:
      break;
  }
  return std::strerror(result.error);
}

}  // namespace tolvane::jdwp
