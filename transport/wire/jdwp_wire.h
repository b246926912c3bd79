// What both ends of the debugging socket share: the handshake, the packet header, descriptor
// ownership and byte exchanges that give up at a deadline.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::jdwp {

inline constexpr std::string_view kHandshake = "JDWP-Handshake";
inline constexpr std::size_t kHeaderSize = 11;
inline constexpr std::uint8_t kReplyFlag = 0x80;

// Owns one descriptor and closes it when dropped.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release();
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// The moment a blocking exchange gives up; the default never comes.
class Deadline {
 public:
  Deadline() = default;
  static Deadline After(std::chrono::milliseconds span) { return Deadline(Clock::now() + span); }
  // A limit in milliseconds as the transport interface gives it: 0 or less means none.
  static Deadline FromLimit(long long milliseconds);
  static Deadline Earlier(const Deadline& a, const Deadline& b);

  // The time left in the form poll() takes: -1 for no limit, 0 once passed.
  int PollTimeout() const;

 private:
  using Clock = std::chrono::steady_clock;
  explicit Deadline(Clock::time_point at) : at_(at) {}
  std::optional<Clock::time_point> at_;
};

enum class IoStatus { kOk, kEndOfStream, kTimedOut, kFailed };

struct IoResult {
  IoStatus status;
  std::size_t transferred;  // bytes moved before the status was reached
  int error;                // errno for kFailed
};

// Reads exactly `length` bytes unless the peer ends the stream, the deadline passes or the
// descriptor fails.
IoResult ReadExact(int fd, void* buffer, std::size_t length, const Deadline& deadline);
// Writes all bytes to a socket without raising SIGPIPE when the peer has gone.
IoResult WriteAll(int fd, const void* data, std::size_t length, const Deadline& deadline);

// Binds a socket to a file-system path of any length (when the path is too long for a socket
// address, the file is reached through a descriptor of its directory). 0, or -1 with errno.
int BindTo(int socket, const std::string& path);

// Connects to the socket at `path`, retrying while its queue of pending connections is full.
// An empty descriptor on failure, with errno set (ETIMEDOUT when the deadline passed).
UniqueFd ConnectTo(const std::string& path, const Deadline& deadline);

// The debugger's side of the opening exchange: it sends the handshake text and the VM answers
// with the same text. Returns an empty string when it went through, else what went wrong.
std::string OfferHandshake(int fd, const Deadline& deadline);

// The uid and pid of the process at the other end of a Unix-domain socket.
struct PeerIdentity {
  uid_t uid;
  pid_t pid;
};
std::optional<PeerIdentity> PeerOf(int socket);

// A readable text for an I/O result, such as "timed out" or "connection reset by peer".
std::string DescribeIo(const IoResult& result);

inline void PutBigEndian32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

inline std::uint32_t GetBigEndian32(const std::uint8_t* in) {
  return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) | (std::uint32_t{in[2]} << 8) |
         std::uint32_t{in[3]};
}

}  // namespace tolvane::jdwp
