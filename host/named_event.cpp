#include "named_event.h"

#include <cstring>
#include <stdexcept>

namespace vorel {

NamedEvent::NamedEvent(std::string name, bool manualReset)
    : name_(std::move(name)), handle_(CreateEventA(nullptr, manualReset, FALSE, name_.c_str())) {
  if (!handle_)
    throw std::runtime_error("cannot create the event " + name_ + ": " + strerror(static_cast<int>(GetLastError())));
}

NamedEvent::~NamedEvent() { CloseHandle(handle_); }

}  // namespace vorel
