// Events. An unnamed event is an eventfd that holds one count while signalled. A named event is
// a FIFO in the session's private directory that holds one byte while signalled, so any process
// of the user can set, reset and wait on it; the execute bit of the FIFO marks manual reset.
// Changes of state are made under a lock: a mutex within the process, flock across processes.
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "kernel_internal.h"

namespace tolvane::kernel {
namespace {

class UnnamedEvent final : public Waitable {
 public:
  UnnamedEvent(int fd, bool manualReset) : fd_(fd), manualReset_(manualReset) {}
  ~UnnamedEvent() override { close(fd_); }
  int PollDescriptor() const override { return fd_; }

  bool TryAcquire() override {
    std::lock_guard guard(lock_);
    if (!signalled_) return false;
    if (!manualReset_) Clear();
    return true;
  }

  void Set() {
    std::lock_guard guard(lock_);
    if (signalled_) return;
    uint64_t one = 1;
    ssize_t written = write(fd_, &one, sizeof one);
    (void)written;  // an eventfd write of 1 to a zero counter cannot fail
    signalled_ = true;
  }

  void Reset() {
    std::lock_guard guard(lock_);
    if (signalled_) Clear();
  }

 private:
  void Clear() {
    uint64_t count;
    ssize_t got = read(fd_, &count, sizeof count);
    (void)got;
    signalled_ = false;
  }

  int fd_;
  bool manualReset_;
  bool signalled_ = false;
  std::mutex lock_;
};

// A FIFO holds the signal as bytes: a set writes one (a set of an event whose FIFO is full
// finds it signalled already), a reset or a taking set reads them all, without asking first how
// many there are. A manual-reset event needs no lock: setting it twice leaves two bytes, which
// the next reset drains as well, and a set racing a reset ends either way, as if one came first.
// Only an automatic-reset event, where exactly one waiter may take a set, locks across
// processes.
class NamedEvent final : public Waitable {
 public:
  NamedEvent(int fd, bool manualReset) : fd_(fd), manualReset_(manualReset) {}
  ~NamedEvent() override { close(fd_); }
  int PollDescriptor() const override { return fd_; }

  // The FIFO polled readable: a manual-reset event is signalled (a reset since then is as if
  // it came after the wait); an automatic-reset one is taken by whoever drains it first.
  bool TryAcquire() override {
    if (manualReset_) return true;
    Locked guard(*this);
    return Drain();
  }

  bool Set() {
    if (manualReset_) return WriteByte();
    Locked guard(*this);
    return WriteByte();
  }

  void Reset() {
    if (manualReset_) {
      Drain();
      return;
    }
    Locked guard(*this);
    Drain();
  }

 private:
  struct Locked {
    explicit Locked(NamedEvent& event) : event_(event) {
      event_.lock_.lock();
      while (flock(event_.fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
    ~Locked() {
      flock(event_.fd_, LOCK_UN);
      event_.lock_.unlock();
    }
    NamedEvent& event_;
  };

  bool WriteByte() {
    char byte = 1;
    for (;;) {
      if (write(fd_, &byte, 1) == 1) return true;
      if (errno == EAGAIN) return true;  // full of earlier sets: signalled all the same
      if (errno != EINTR) return false;
    }
  }

  // Reads every byte there is; true when there was one, that is, when the event was signalled.
  bool Drain() {
    char buffer[64];
    bool any = false;
    for (;;) {
      ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return any;
      any = true;
      if (got < static_cast<ssize_t>(sizeof buffer)) return true;  // the FIFO is empty now
    }
  }

  int fd_;
  bool manualReset_;
  std::mutex lock_;
};

std::string EventPath(const std::string& directory, LPCSTR name) {
  // Names are the IDE's own words; anything that could leave the directory is escaped.
  std::string path = directory + "/event.";
  static const char hex[] = "0123456789abcdef";
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      path += static_cast<char>(c);
    } else {
      path += '%';
      path += hex[c >> 4];
      path += hex[c & 15];
    }
  }
  return path;
}

// Opens an existing named event; errno says why not.
std::shared_ptr<NamedEvent> OpenNamed(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    errno = EACCES;
    return nullptr;
  }
  return std::make_shared<NamedEvent>(fd, (st.st_mode & S_IXUSR) != 0);
}

// Makes the FIFO under a private name and links it into place, so that nobody ever opens a
// half-made event; fails with EEXIST when another creator was first.
bool CreateNamed(const std::string& path, bool manualReset, bool initialState) {
  static std::atomic<unsigned> serial{0};
  std::string temporary = path + ".new." + std::to_string(getpid()) + "." + std::to_string(serial++);
  if (mkfifo(temporary.c_str(), 0600) != 0) return false;
  bool made = chmod(temporary.c_str(), manualReset ? 0700 : 0600) == 0;
  if (made && initialState) {
    int fd = open(temporary.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    char byte = 1;
    made = fd >= 0 && write(fd, &byte, 1) == 1;
    if (fd >= 0) close(fd);
  }
  int saved = errno;
  if (made) {
    made = link(temporary.c_str(), path.c_str()) == 0;
    saved = errno;
  }
  unlink(temporary.c_str());
  errno = saved;
  return made;
}

}  // namespace
}  // namespace tolvane::kernel

using namespace tolvane::kernel;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name) {
  bool inheritable = attributes && attributes->bInheritHandle;
  if (!name || !*name) {
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return FailWithErrno<HANDLE>(nullptr);
    auto event = std::make_shared<UnnamedEvent>(fd, manualReset != 0);
    if (initialState) event->Set();
    HANDLE handle = RegisterHandle(event, inheritable);
    if (handle) SetLastError(ERROR_SUCCESS);
    return handle;
  }
  std::string directory = CachedNamedObjectDirectory();
  if (directory.empty()) return FailWithErrno<HANDLE>(nullptr);
  std::string path = EventPath(directory, name);
  bool directoryCheckedAgain = false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (auto existing = OpenNamed(path)) {
      HANDLE handle = RegisterHandle(existing, inheritable);
      if (handle) SetLastError(ERROR_ALREADY_EXISTS);
      return handle;
    }
    if (errno != ENOENT) return FailWithErrno<HANDLE>(nullptr);
    if (CreateNamed(path, manualReset != 0, initialState != 0)) {
      auto created = OpenNamed(path);
      if (!created) return FailWithErrno<HANDLE>(nullptr);
      NoteCreatedNamedObject(path);
      HANDLE handle = RegisterHandle(created, inheritable);
      if (handle) SetLastError(ERROR_SUCCESS);
      return handle;
    }
    if (errno == ENOENT && !directoryCheckedAgain) {  // the directory was removed since it was checked
      directoryCheckedAgain = true;
      ForgetCachedNamedObjectDirectory();
      directory = CachedNamedObjectDirectory();
      if (directory.empty()) return FailWithErrno<HANDLE>(nullptr);
      path = EventPath(directory, name);
      continue;
    }
    if (errno != EEXIST) return FailWithErrno<HANDLE>(nullptr);
  }
  return FailWithErrno<HANDLE>(nullptr);
}

HANDLE OpenEventA(DWORD, BOOL inheritHandle, LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string directory = CachedNamedObjectDirectory();
  if (directory.empty()) return FailWithErrno<HANDLE>(nullptr);
  auto event = OpenNamed(EventPath(directory, name));
  if (!event) return FailWithErrno<HANDLE>(nullptr);
  return RegisterHandle(event, inheritHandle != 0);
}

BOOL SetEvent(HANDLE handle) {
  auto object = LookupHandle(handle);
  if (auto* unnamed = dynamic_cast<UnnamedEvent*>(object.get())) {
    unnamed->Set();
    return TRUE;
  }
  if (auto* named = dynamic_cast<NamedEvent*>(object.get())) return named->Set() ? TRUE : FailWithErrno(FALSE);
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

BOOL ResetEvent(HANDLE handle) {
  auto object = LookupHandle(handle);
  if (auto* unnamed = dynamic_cast<UnnamedEvent*>(object.get())) {
    unnamed->Reset();
    return TRUE;
  }
  if (auto* named = dynamic_cast<NamedEvent*>(object.get())) {
    named->Reset();
    return TRUE;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
