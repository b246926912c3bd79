#include "named_event.h"

#include <cstring>
#include <stdexcept>

#include "kernel/posix.h"

namespace vorel {
namespace {

// The error, and the place named events could not be kept in when that was what failed.
std::string Reason() {
  std::string reason = strerror(static_cast<int>(GetLastError()));
  if (tolvane::kernel::NamedObjectDirectory().empty())
    reason += " (" + tolvane::kernel::NamedObjectDirectoryProblem() + ")";
  return reason;
}

}  // namespace

NamedEvent::NamedEvent(std::string name, bool manualReset)
    : name_(std::move(name)), handle_(CreateEventA(nullptr, manualReset, FALSE, name_.c_str())) {
  if (!handle_) throw std::runtime_error("cannot create the event " + name_ + ": " + Reason());
}

NamedEvent::~NamedEvent() { CloseHandle(handle_); }

}  // namespace vorel
