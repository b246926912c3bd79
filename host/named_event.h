// A named event of the IDE's, created for the length of a run.
#pragma once

#include <string>

#include "win32.h"

namespace vorel {

class NamedEvent {
 public:
  NamedEvent(std::string name, bool manualReset);
  ~NamedEvent();
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  HANDLE Handle() const { return handle_; }
  const std::string& Name() const { return name_; }
  void Set() const { SetEvent(handle_); }

 private:
  std::string name_;
  HANDLE handle_;
};

}  // namespace vorel
