// The runner's VM maps the JDK classes a run loads from an archive of its own (the JDK's class
// data sharing) instead of the JDK's archive of every class its tools use. A smaller archive is
// quicker to map: the VM places an archive at a random address and then adjusts every pointer in
// it, which for the JDK's archive takes several milliseconds of each start.
//
// An archive serves only the VM that made it: it is kept in the user's cache under a key made of
// the VM library, the JDK's class image and the class list, and made after a run that found none.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace vorel {

class HostSignals;

class ClassArchive {
 public:
  // The archive of the classes listed in `classList` for the VM library `javaVm`; nothing when
  // the user's cache, the list, or the JDK's class image or `java` is missing.
  static std::optional<ClassArchive> For(const std::filesystem::path& javaVm, const std::filesystem::path& classList);

  // The archive, once it has been made.
  std::optional<std::filesystem::path> Existing() const;

  // Makes the archive with the JDK's own `java`, unless another host is making it or making it
  // failed before. Gives up after `limit` or at a signal that ends a run; says nothing either way:
  // without an archive the VM maps the JDK's own.
  void Make(std::chrono::milliseconds limit, HostSignals& signals) const;

  const std::filesystem::path& Path() const { return archive_; }

 private:
  ClassArchive(std::filesystem::path java, std::filesystem::path classList, std::filesystem::path archive)
      : java_(std::move(java)), classList_(std::move(classList)), archive_(std::move(archive)) {}

  std::filesystem::path Marker(const char* suffix) const;
  bool Dump(const std::filesystem::path& into, std::chrono::milliseconds limit, HostSignals& signals) const;
  void RemoveOthers() const;

  std::filesystem::path java_;
  std::filesystem::path classList_;
  std::filesystem::path archive_;
};

}  // namespace vorel
