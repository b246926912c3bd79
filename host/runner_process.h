// Starting the runner with the IDE's pipes and handles, and watching it end.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorel {

// An owned descriptor.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  int Get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset();

 private:
  int fd_ = -1;
};

struct Pipe {
  Descriptor read;
  Descriptor write;
};
Pipe MakePipe();

struct InheritedDescriptor {
  int source;  // in the host
  int target;  // in the runner
};

class RunnerProcess {
 public:
  // Starts the runner in a process group of its own (the terminal's signals are the host's to
  // answer), with the given descriptors and standard input from /dev/null. The runner's own
  // standard output (the VM's notes, not the program's output) goes to the host's standard error
  // when `showOwnOutput`, else nowhere, as for a program without a console.
  RunnerProcess(const std::filesystem::path& runner, const std::vector<std::string>& arguments,
                const std::vector<InheritedDescriptor>& descriptors, bool showOwnOutput);

  pid_t Pid() const { return pid_; }
  // Readable once the process has ended.
  int ExitDescriptor() const { return exitWatch_.Get(); }
  // Collects the process; returns its exit code, or 128 + the signal that ended it.
  int Wait();
  void Kill();

 private:
  pid_t pid_ = -1;
  Descriptor exitWatch_;
};

}  // namespace vorel
