// The runner's VM maps the JDK classes a run loads from an archive of its own (the JDK's class
// data sharing) instead of the JDK's archive of every class its tools use. A smaller archive is
// quicker to map: the VM places an archive at a random address and then adjusts every pointer in
// it, which for the JDK's archive takes several milliseconds of each start.
//
// An archive serves only the VM that made it, started as the run's VM is: it is kept in the
// user's cache under a key made of the VM library, the JDK's class image, the class list and the
// heap size, and made apart from the run (by vorel-class-archive) after a run that found none.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace vorel {

class HostSignals;

class ClassArchive {
 public:
  // The archive of the classes listed in `classList` for the VM library `javaVm` with a maximum
  // heap of `heapMegabytes` (0: the VM's own choice); nothing when the user's cache, the list,
  // or the JDK's class image or `java` is missing, or when the environment gives the VM options.
  static std::optional<ClassArchive> For(const std::filesystem::path& javaVm, const std::filesystem::path& classList,
                                         int heapMegabytes);
  // The same archive in `folder`, which is neither made nor checked.
  static std::optional<ClassArchive> InFolder(const std::filesystem::path& folder, const std::filesystem::path& javaVm,
                                              const std::filesystem::path& classList, int heapMegabytes);

  // The archive, once it has been made; noted as used.
  std::optional<std::filesystem::path> Existing() const;

  enum class Making { NotNeeded, Started, CannotStart };
  // Starts `maker` (vorel-class-archive) on its own to make the archive, unless it exists or
  // making it failed lately; the caller does not wait for it.
  Making StartMaking(const std::filesystem::path& maker) const;

  // The maker's work: makes the archive with the JDK's own `java`, unless another maker is at it.
  // Gives up after `limit` or at a signal that ends a run.
  void Make(std::chrono::milliseconds limit, HostSignals& signals) const;

  const std::filesystem::path& Path() const { return archive_; }

 private:
  ClassArchive(std::filesystem::path javaVm, std::filesystem::path java, std::filesystem::path classList,
               int heapMegabytes, std::filesystem::path archive)
      : javaVm_(std::move(javaVm)),
        java_(std::move(java)),
        classList_(std::move(classList)),
        heapMegabytes_(heapMegabytes),
        archive_(std::move(archive)) {}

  std::filesystem::path Marker(const char* suffix) const;
  bool FailedLately() const;
  bool Dump(const std::filesystem::path& into, const std::filesystem::path& log, std::chrono::milliseconds limit,
            HostSignals& signals) const;
  void RemoveOwnLeftovers() const;
  void RemoveOthers() const;

  std::filesystem::path javaVm_;
  std::filesystem::path java_;
  std::filesystem::path classList_;
  int heapMegabytes_;
  std::filesystem::path archive_;
};

}  // namespace vorel
