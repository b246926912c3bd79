// Fatal reports in the runner's own modules: two threads that fail at once still end the process.
// Each case runs in a child process, since a report ends the process it runs in.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "contract/ide_link.h"
#include "kernel/posix.h"
#include "process.h"
#include "runner.h"

namespace {

using namespace std::chrono_literals;

// Runs `scenario` in a child process; returns its wait status, or none when it had not ended
// within `limit` (it is then killed).
std::optional<int> RunInChild(const std::function<void()>& scenario, std::chrono::milliseconds limit) {
  pid_t child = fork();
  if (child == 0) {
    scenario();
    _exit(99);  // a report never returns
  }
  int status = 0;
  if (testing_support::WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, limit)) return status;
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return std::nullopt;
}

// One thread fails to write the log while another fails to write a record, with a print job
// pending: each report needs the lock the other thread's failed write was made under.
TEST(FatalReport, TwoThreadsThatFailAtOnceStillEndTheProcess) {
  std::string session = "fatal-report-test-" + std::to_string(getpid());
  auto scenario = [&] {
    setenv("DISPLAY", "", 1);  // message boxes go to standard error
    setenv("VOREL_SESSION", session.c_str(), 1);
    signal(SIGPIPE, SIG_IGN);
    CreateEventA(nullptr, FALSE, FALSE, ide::kNotifyFailMessage);
    CreateEventA(nullptr, FALSE, FALSE, ide::kNotifyPrintOutput);
    int records[2], log[2];
    if (pipe(records) != 0 || pipe(log) != 0) _exit(98);
    close(records[0]);  // every record write fails
    settings.idePipe = tolvane::kernel::HandleOf(records[1]);
    // A full log pipe: the next log line blocks until its reader goes.
    fcntl(log[1], F_SETFL, O_NONBLOCK);
    while (write(log[1], "filling the log pipe", 20) > 0) {
    }
    fcntl(log[1], F_SETFL, 0);
    settings.logFile = tolvane::kernel::HandleOf(log[1]);
    loggingEnabled = 1;
    printJob = 1;

    std::thread([] { LogLine("a line that waits for the log's reader"); }).detach();
    std::thread([readEnd = log[0]] {
      std::this_thread::sleep_for(300ms);
      close(readEnd);  // the waiting log write fails now
    }).detach();
    std::this_thread::sleep_for(100ms);
    SendDiagnostic("a record that cannot be written");
  };
  auto status = RunInChild(scenario, 10s);
  std::filesystem::remove_all(std::filesystem::path(tolvane::kernel::UserRuntimeDirectory()) / session);
  ASSERT_TRUE(status.has_value()) << "the two reports waited for each other";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
