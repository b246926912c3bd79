#include "socket_name.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "kernel/posix.h"

namespace tolvane::shmem {
namespace {

constexpr int kBacklog = 4;

std::mutex claimsLock;

// Lock files of the addresses this process owns, held open until the process ends.
std::map<std::string, jdwp::UniqueFd>& HeldClaims() {
  static std::map<std::string, jdwp::UniqueFd> claims;
  return claims;
}

bool ClaimAddress(const std::string& directory, const std::string& address) {
  std::lock_guard guard(claimsLock);
  if (HeldClaims().contains(address)) return true;
  std::string lockPath = directory + "/" + address + ".lock";
  jdwp::UniqueFd lock(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock || flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) return false;
  HeldClaims().emplace(address, std::move(lock));
  return true;
}

std::string SystemText(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// Binds under a temporary name, narrows the mode and renames the socket into place: it never
// shows under its real name with wider rights, and a leftover socket file is replaced at once.
jdwp::UniqueFd BindNamed(const std::string& directory, const std::string& path, std::string& problem) {
  std::string temporary = directory + "/.listening." + std::to_string(getpid());
  jdwp::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket) {
    problem = SystemText("cannot make a socket", errno);
    return socket;
  }
  unlink(temporary.c_str());  // left by a killed run that had our process id
  bool ready = jdwp::BindTo(socket.Get(), temporary) == 0 && chmod(temporary.c_str(), 0600) == 0 &&
               listen(socket.Get(), kBacklog) == 0 && rename(temporary.c_str(), path.c_str()) == 0;
  if (!ready) {
    problem = SystemText("cannot listen at " + path, errno);
    unlink(temporary.c_str());
    socket.Reset();
  }
  return socket;
}

// A socket with an automatically chosen name outside the file system.
jdwp::UniqueFd BindUnnamed(std::string& name, std::string& problem) {
  jdwp::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socklen_t length = sizeof(sa_family_t);
  if (!socket || bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      listen(socket.Get(), kBacklog) != 0) {
    problem = SystemText("cannot make an unnamed socket", errno);
    return jdwp::UniqueFd();
  }
  length = sizeof(address);
  getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&address), &length);
  std::size_t nameLength = length > sizeof(sa_family_t) + 1 ? length - sizeof(sa_family_t) - 1 : 0;
  name = "@" + std::string(address.sun_path + 1, nameLength);
  return socket;
}

}  // namespace

bool IsPlainAddress(std::string_view address) {
  return !address.empty() && address.front() != '.' && address.find('/') == std::string_view::npos &&
         address.find('\0') == std::string_view::npos;
}

std::optional<std::string> SocketPathFor(std::string_view address) {
  std::string directory = kernel::NamedObjectDirectory();
  if (directory.empty()) return std::nullopt;
  return directory + "/" + std::string(address);
}

std::optional<Listener> OpenListener(const std::string& address, std::string& error) {
  std::string problem;
  std::string directory = kernel::NamedObjectDirectory();
  if (directory.empty()) {
    problem = SystemText("cannot use the session directory", errno);
  } else {
    std::string name = ClaimAddress(directory, address) ? address : address + "." + std::to_string(getpid());
    std::string path = directory + "/" + name;
    jdwp::UniqueFd socket = BindNamed(directory, path, problem);
    if (socket) {
      kernel::NoteCreatedNamedObject(path);
      return Listener{std::move(socket), path, name};
    }
  }
  std::string name;
  jdwp::UniqueFd socket = BindUnnamed(name, error);
  if (!socket) {
    error = problem + "; " + error;
    return std::nullopt;
  }
  std::fprintf(stderr, "dt_shmem: %s; no debugger can attach to this run\n", problem.c_str());
  return Listener{std::move(socket), std::string(), name};
}

void RemoveListenerName(const Listener& listener) {
  if (listener.path.empty()) return;
  unlink(listener.path.c_str());
  kernel::ForgetCreatedNamedObject(listener.path);
}

}  // namespace tolvane::shmem
