// Files and pipes on descriptors. Share modes are kept with advisory locks (flock), so that two
// opens that Windows would refuse, such as reading and truncating the same file, fail here too.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "kernel_internal.h"

using namespace tolvane::kernel;

namespace {

bool IsStream(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode));
}

// Readers that let others read share the file; everyone else wants it alone.
int LockFor(DWORD access, DWORD shareMode) {
  if (shareMode & FILE_SHARE_WRITE) return 0;
  bool shared = !(access & GENERIC_WRITE) && (shareMode & FILE_SHARE_READ);
  return shared ? LOCK_SH : LOCK_EX;
}

}  // namespace

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int flags = O_NOCTTY;
  bool reading = desiredAccess & GENERIC_READ, writing = desiredAccess & GENERIC_WRITE;
  flags |= reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
  if (!(attributes && attributes->bInheritHandle)) flags |= O_CLOEXEC;
  bool truncate = false;
  switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT; truncate = true; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: truncate = true; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  bool existed = (flags & O_CREAT) && access(fileName, F_OK) == 0;
  int fd = open(fileName, flags, 0666);
  if (fd < 0) return FailWithErrno(INVALID_HANDLE_VALUE);
  struct stat st{};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    close(fd);
    SetLastError(static_cast<DWORD>(error));
    return INVALID_HANDLE_VALUE;
  }
  // Locked before truncating, so that a refused open leaves the file as it was.
  int lock = S_ISREG(st.st_mode) ? LockFor(desiredAccess, shareMode) : 0;
  if (lock && flock(fd, lock | LOCK_NB) != 0) {
    close(fd);
    SetLastError(errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : static_cast<DWORD>(errno));
    return INVALID_HANDLE_VALUE;
  }
  if (truncate && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    int error = errno;
    close(fd);
    SetLastError(static_cast<DWORD>(error));
    return INVALID_HANDLE_VALUE;
  }
  if (flagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return HandleOf(fd);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED) {
  int fd = DescriptorOf(file);
  if (bytesRead) *bytesRead = 0;
  bool stream = IsStream(fd);
  DWORD total = 0;
  while (total < bytesToRead) {
    ssize_t got = read(fd, static_cast<char*>(buffer) + total, bytesToRead - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (total > 0) break;
      return FailWithErrno(FALSE);
    }
    if (got == 0) {
      // The writer is gone: Windows reports a broken pipe rather than an empty read.
      if (stream && total == 0 && bytesToRead > 0) {
        SetLastError(ERROR_BROKEN_PIPE);
        return FALSE;
      }
      break;
    }
    total += static_cast<DWORD>(got);
    if (stream) break;  // a pipe read returns what is there
  }
  if (bytesRead) *bytesRead = total;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED) {
  int fd = DescriptorOf(file);
  if (bytesWritten) *bytesWritten = 0;
  DWORD total = 0;
  while (total < bytesToWrite) {
    ssize_t put = write(fd, static_cast<const char*>(buffer) + total, bytesToWrite - total);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (bytesWritten) *bytesWritten = total;
      return FailWithErrno(FALSE);
    }
    total += static_cast<DWORD>(put);
  }
  if (bytesWritten) *bytesWritten = total;
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  int fd = DescriptorOf(file);
  if (fsync(fd) == 0) return TRUE;
  // A pipe or terminal has nothing of its own to flush: its bytes are already with the kernel.
  if ((errno == EINVAL || errno == EROFS) && IsStream(fd)) return TRUE;
  return FailWithErrno(FALSE);
}

BOOL CreatePipe(LPHANDLE readPipe, LPHANDLE writePipe, LPSECURITY_ATTRIBUTES attributes, DWORD) {
  int fds[2];
  if (pipe2(fds, attributes && attributes->bInheritHandle ? 0 : O_CLOEXEC) != 0) return FailWithErrno(FALSE);
  // Keep handles clear of 0 to 2, which a Win32 caller would take for no handle or a standard one.
  for (int& fd : fds) {
    if (fd < 3) {
      int moved = fcntl(fd, (attributes && attributes->bInheritHandle) ? F_DUPFD : F_DUPFD_CLOEXEC, 3);
      close(fd);
      fd = moved;
    }
  }
  if (fds[0] < 0 || fds[1] < 0) {
    int error = errno;
    if (fds[0] >= 0) close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
    SetLastError(static_cast<DWORD>(error));
    return FALSE;
  }
  *readPipe = HandleOf(fds[0]);
  *writePipe = HandleOf(fds[1]);
  return TRUE;
}

namespace {

// The standard handles of the process, as SetStdHandle left them: at first its descriptors 0 to 2.
std::atomic<HANDLE> standardHandles[3] = {HandleOf(STDIN_FILENO), HandleOf(STDOUT_FILENO), HandleOf(STDERR_FILENO)};

std::atomic<HANDLE>* StandardHandle(DWORD which) {
  switch (which) {
    case STD_INPUT_HANDLE: return &standardHandles[0];
    case STD_OUTPUT_HANDLE: return &standardHandles[1];
    case STD_ERROR_HANDLE: return &standardHandles[2];
    default: return nullptr;
  }
}

}  // namespace

HANDLE GetStdHandle(DWORD which) {
  std::atomic<HANDLE>* slot = StandardHandle(which);
  if (!slot) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return slot->load();
}

BOOL SetStdHandle(DWORD which, HANDLE handle) {
  std::atomic<HANDLE>* slot = StandardHandle(which);
  if (!slot) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  slot->store(handle);
  return TRUE;
}

DWORD GetFileType(HANDLE file) {
  struct stat st;
  if (fstat(DescriptorOf(file), &st) != 0) return FailWithErrno<DWORD>(FILE_TYPE_UNKNOWN);
  SetLastError(NO_ERROR);
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
  char path[8192];
  if (!getcwd(path, sizeof path)) return FailWithErrno<DWORD>(0);
  size_t length = strlen(path);
  if (!buffer || length + 1 > bufferLength) return static_cast<DWORD>(length + 1);
  memcpy(buffer, path, length + 1);
  return static_cast<DWORD>(length);
}

int _open_osfhandle(intptr_t osHandle, int) { return static_cast<int>(osHandle); }

FILE* _fdopen(int fd, const char* mode) {
  // Streams here never translate line ends, so the binary flag has nothing to change.
  char plain[8];
  size_t n = 0;
  for (const char* p = mode; *p && n + 1 < sizeof plain; ++p)
    if (*p != 'b' && *p != 't') plain[n++] = *p;
  plain[n] = '\0';
  return fdopen(fd, plain);
}
