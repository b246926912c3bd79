// The IDE session of one run: its own directory of named objects, so that runs at the same time
// never share an event, removed again at the end.
#pragma once

#include <filesystem>
#include <string>
#include <thread>

namespace vorel {

class Session {
 public:
  // Chooses a new session name, publishes it in VOREL_SESSION for this process and the runner,
  // and removes directories of sessions whose host is gone (beside the run, done by the end).
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& Name() const { return name_; }
  std::filesystem::path Directory() const;

 private:
  std::string name_;
  std::thread sweeper_;
};

}  // namespace vorel
