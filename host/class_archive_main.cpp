// vorel-class-archive: makes the runner's class archive for one VM, apart from the run that
// found none, so that no run waits for it. The IDE host starts it in a session of its own, in
// the cache folder:
//   vorel-class-archive VM-LIBRARY CLASS-LIST HEAP-MEGABYTES
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "class_archive.h"
#include "host_signals.h"

namespace {

// Far longer than a dump takes (under a second): a VM that takes this long is not asked again soon.
constexpr std::chrono::minutes kLimit{2};

}  // namespace

int main(int argc, char** argv) {
  vorel::HostSignals signals;  // a shutdown's SIGTERM stops the dump and removes what it made
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s VM-LIBRARY CLASS-LIST HEAP-MEGABYTES\n", argv[0]);
    return 2;
  }
  setpriority(PRIO_PROCESS, 0, 10);  // the user's next run comes first
  // The host started it in the cache folder: one removed meanwhile is not made again.
  auto archive = vorel::ClassArchive::InFolder(".", argv[1], argv[2], std::atoi(argv[3]));
  if (!archive) return 1;
  archive->Make(kLimit, signals);
  return archive->Existing() ? 0 : 1;
}
