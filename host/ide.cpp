#include "ide.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "client/jdwp_client.h"
#include "contract/ide_link.h"
#include "host_signals.h"
#include "kernel/posix.h"
#include "named_event.h"
#include "print_job_file.h"
#include "records.h"
#include "runner_process.h"
#include "terminal.h"

namespace vorel {
namespace fs = std::filesystem;
namespace {

using tolvane::kernel::HandleOf;

// Positions in the wait list.
enum Slot {
  SlotAnnounced,
  SlotFinished,
  SlotHalted,
  SlotPaused,
  SlotResumed,
  SlotTerminate,
  SlotIdePipe,
  SlotRunnerEnded,
  SlotSignal,
  SlotKey,
};

// The runner's notices, in slot order from SlotFinished.
const char* const kNoticeNames[] = {ide::kNotifyFinished, ide::kNotifyHalted, ide::kNotifyPaused,
                                    ide::kNotifyResumed, ide::kNotifyTerminate};
// The record events as the host waits on them. Taken one at a time, at most one is ever set; only
// after a runner went on without waiting (an IDE stopped too long) can several be, and then they
// are taken in the order the end of a run sends them.
constexpr RecordKind kRecordKinds[] = {RecordKind::Diagnostic, RecordKind::Exception, RecordKind::PrintJob};
// How long bytes that arrived before a notice may wait for their announcement, which the runner
// set before them.
constexpr DWORD kAnnouncementOnItsWay = 1000;

void WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t put = write(fd, data, length);
    if (put < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += put;
    length -= static_cast<size_t>(put);
  }
}

// Takes the runner's record announcements the moment they are set, whatever the host is busy
// with (saving a print job, a terminal that does not take output): the runner sends its next
// record only once the last one's announcement is taken.
class AnnouncementTaker {
 public:
  explicit AnnouncementTaker(const std::vector<std::unique_ptr<NamedEvent>>& events) {
    for (auto& event : events) handles_.push_back(event->Handle());
    handles_.push_back(stop_);
    thread_ = std::thread([this] { TakeUntilStopped(); });
  }
  ~AnnouncementTaker() {
    Finish();
    CloseHandle(stop_);
    CloseHandle(ready_);
  }
  AnnouncementTaker(const AnnouncementTaker&) = delete;
  AnnouncementTaker& operator=(const AnnouncementTaker&) = delete;

  // Signalled when announcements wait to be collected.
  HANDLE Ready() const { return ready_; }
  // The kinds announced since the last call, in the order they were taken.
  std::vector<RecordKind> Collect() {
    std::lock_guard guard(lock_);
    return std::exchange(taken_, {});
  }
  // Stops once every announcement set by now has been taken.
  void Finish() {
    if (!thread_.joinable()) return;
    SetEvent(stop_);
    thread_.join();
  }

 private:
  // The stop comes last in the list: announcements already set are taken before it.
  void TakeUntilStopped() {
    const auto stopSlot = static_cast<DWORD>(handles_.size() - 1);
    for (;;) {
      DWORD which = WaitForMultipleObjects(stopSlot + 1, handles_.data(), FALSE, INFINITE);
      if (which >= stopSlot) return;
      {
        std::lock_guard guard(lock_);
        taken_.push_back(kRecordKinds[which]);
      }
      SetEvent(ready_);
    }
  }

  std::vector<HANDLE> handles_;
  HANDLE stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE ready_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::mutex lock_;
  std::vector<RecordKind> taken_;
  std::thread thread_;
};

class Run {
 public:
  Run(const fs::path& runner, const std::function<std::string()>& makeOptionText, const IdeSettings& settings,
      HostSignals& signals);
  ~Run() { CloseHandle(neverSet_); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  int Serve();

 private:
  void Trace(const std::string& line) const {
    if (settings_.trace) fprintf(stderr, "%s\n", line.c_str());
  }
  void Request(const NamedEvent& event) const {
    event.Set();
    Trace("set: " + event.Name());
  }
  void OnNotice(int slot);
  void TakeAnnouncements();
  void AwaitAnnouncements();
  void OnSignal();
  void OnKey();
  void ReadIdePipe();
  void ReadAvailableRecords();
  void HandleRecords();
  void HandleRecord(const Record& record);
  void SavePrintJob(const Record& record);
  void Pause();
  void Resume();
  void SuspendVm(bool suspend);
  void Terminate();
  void CollectRemainingNotices();
  void CreateEvents();
  void StartRelays();
  bool OutputShownOnThisTerminal() const;
  int Outcome(int exitCode) const;

  const IdeSettings& settings_;
  std::vector<std::unique_ptr<NamedEvent>> announcements_;  // in kRecordKinds order
  std::vector<std::unique_ptr<NamedEvent>> notices_;
  HANDLE neverSet_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::unique_ptr<NamedEvent> sayPause_;
  std::unique_ptr<NamedEvent> sayResume_;
  std::unique_ptr<NamedEvent> sayTerminate_;
  Pipe commandPipe_ = MakePipe();
  Pipe idePipe_ = MakePipe();
  Pipe waitHandle_ = MakePipe();
  Pipe inputRelay_;
  Pipe outputRelay_;
  Descriptor logFile_;
  HostSignals& signals_;
  std::unique_ptr<KeyMode> keys_;
  std::unique_ptr<RunnerProcess> runner_;
  std::optional<tolvane::jdwp::DebugConnection> debugger_;
  std::thread outputRelayThread_;
  RecordReader reader_;
  std::unique_ptr<AnnouncementTaker> taker_;
  bool idePipeOpen_ = true;
  bool finished_ = false;
  bool paused_ = false;
  bool terminateRequested_ = false;
  int printJobs_ = 0;
  std::set<fs::path> savedPrintJobs_;
  std::string exceptionText_;
  bool exceptionSeen_ = false;
};

Run::Run(const fs::path& runner, const std::function<std::string()>& makeOptionText, const IdeSettings& settings,
         HostSignals& signals)
    : settings_(settings), signals_(signals) {
  std::vector<InheritedDescriptor> passed = {{commandPipe_.read.Get(), ide::kCommandPipeDescriptor},
                                             {idePipe_.write.Get(), ide::kIdePipeDescriptor},
                                             {waitHandle_.read.Get(), ide::kWaitDescriptor}};
  if (settings.logFile) {
    logFile_ = Descriptor(open(settings.logFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (logFile_.Get() < 0)
      throw std::runtime_error("cannot open the log file " + settings.logFile->string() + ": " + strerror(errno));
    passed.push_back({logFile_.Get(), ide::kLogDescriptor});
  }
  if (settings.relayInput) {
    inputRelay_ = MakePipe();
    passed.push_back({inputRelay_.read.Get(), ide::kInputRelayDescriptor});
  }
  if (settings.relayOutput) {
    outputRelay_ = MakePipe();
    passed.push_back({outputRelay_.write.Get(), ide::kOutputRelayDescriptor});
  }
  runner_ = std::make_unique<RunnerProcess>(
      runner,
      std::vector<std::string>{ide::kPipeOption, std::to_string(ide::kCommandPipeDescriptor),
                               std::to_string(ide::kIdePipeDescriptor), std::to_string(ide::kWaitDescriptor), "0"},
      passed, settings.verbose);
  // Only the runner holds these ends now: the IDE pipe ends when the runner does.
  commandPipe_.read.Reset();
  idePipe_.write.Reset();
  waitHandle_.read.Reset();
  inputRelay_.read.Reset();
  outputRelay_.write.Reset();
  logFile_.Reset();

  // The runner waits for its option text before it opens any event, so the text and the events
  // are made while it starts up.
  std::string optionText;
  try {
    optionText = makeOptionText();
    CreateEvents();
  } catch (...) {
    runner_->Kill();
    runner_->Wait();
    throw;
  }
  WriteAll(commandPipe_.write.Get(), optionText.c_str(), optionText.size() + 1);  // with its NUL
  commandPipe_.write.Reset();
  StartRelays();
  if (settings.control == Control::Keys) keys_ = std::make_unique<KeyMode>();
}

void Run::CreateEvents() {
  sayPause_ = std::make_unique<NamedEvent>(ide::kSaysPause, true);
  sayResume_ = std::make_unique<NamedEvent>(ide::kSaysResume, true);
  sayTerminate_ = std::make_unique<NamedEvent>(ide::kSaysTerminate, true);
  for (RecordKind kind : kRecordKinds)
    announcements_.push_back(std::make_unique<NamedEvent>(ide::AnnouncingEvent(kind), false));
  for (const char* name : kNoticeNames) notices_.push_back(std::make_unique<NamedEvent>(name, false));
  taker_ = std::make_unique<AnnouncementTaker>(announcements_);
}

void Run::StartRelays() {
  // Each relay thread takes its descriptor with Release and closes it itself. This one is detached
  // and may outlive the Run, so it captures the descriptor but not the object.
  if (settings_.relayInput) {
    // Blocks in reads of the terminal; it ends with the process.
    std::thread([fd = inputRelay_.write.Release()] {
      char buffer[4096];
      TypedText typed;
      for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        std::string text = typed.FromTerminal(std::string_view(buffer, static_cast<size_t>(got)));
        WriteAll(fd, text.data(), text.size());
      }
      // Closing passes the end of the host's input on to the runner as an end of file.
      close(fd);
    }).detach();
  }
  if (settings_.relayOutput) {
    // Capturing the object is possible here because Serve joins this thread. It ends at end of
    // file, when the last write end of the pipe is closed; the constructor has already closed the
    // host's.
    outputRelayThread_ = std::thread([this, fd = outputRelay_.read.Release()] {
      std::ofstream tee;
      if (settings_.teeFile) tee.open(*settings_.teeFile, std::ios::binary | std::ios::trunc);
      char buffer[65536];
      for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        std::string shown = ToTerminal(std::string_view(buffer, static_cast<size_t>(got)));
        WriteAll(STDOUT_FILENO, shown.data(), shown.size());
        // Without an output file the stream was never opened: the first write fails, and the bad
        // state skips the later ones. Flushing after each read keeps the file level with the
        // screen.
        if (tee) tee.write(buffer, got).flush();  // the output file holds what the runner wrote
      }
      close(fd);
    });
  }
}

int Run::Serve() {
  std::vector<HANDLE> handles = {taker_->Ready()};
  for (auto& notice : notices_) handles.push_back(notice->Handle());
  handles.push_back(HandleOf(idePipe_.read.Get()));
  handles.push_back(HandleOf(runner_->ExitDescriptor()));
  handles.push_back(HandleOf(signals_.PendingDescriptor()));
  if (keys_ && keys_->Active()) handles.push_back(HandleOf(STDIN_FILENO));

  for (;;) {
    DWORD which = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
    if (which == WAIT_FAILED) throw std::runtime_error("waiting for the runner failed");
    int slot = static_cast<int>(which - WAIT_OBJECT_0);
    if (slot == SlotAnnounced) {
      TakeAnnouncements();
    } else if (slot <= SlotTerminate) {
      // Records written before a notice was set are taken first, keeping the order of arrival.
      ReadAvailableRecords();
      AwaitAnnouncements();
      OnNotice(slot);
    } else if (slot == SlotIdePipe) {
      ReadIdePipe();
      // A closed pipe stays readable: it leaves the wait, and its place gets an event never set.
      if (!idePipeOpen_) handles[SlotIdePipe] = neverSet_;
    } else if (slot == SlotRunnerEnded) {
      break;
    } else if (slot == SlotSignal) {
      OnSignal();
    } else if (slot == SlotKey) {
      OnKey();
    }
  }

  taker_->Finish();
  TakeAnnouncements();
  CollectRemainingNotices();
  while (idePipeOpen_) ReadIdePipe();
  reader_.Finish();
  HandleRecords();
  if (outputRelayThread_.joinable()) outputRelayThread_.join();
  int exitCode = runner_->Wait();
  Trace("exit: " + std::to_string(exitCode));
  if (exceptionSeen_ && !OutputShownOnThisTerminal()) fwrite(exceptionText_.data(), 1, exceptionText_.size(), stderr);
  if (reader_.Unannounced() > 0)
    fprintf(stderr, "vorel: %zu of the runner's records came without an announcement of their own: %s\n",
            reader_.Unannounced(), "their kinds were guessed");
  if (reader_.Leftover() > 0)
    fprintf(stderr, "vorel: the runner's last record was cut off (%zu bytes)\n", reader_.Leftover());
  return Outcome(exitCode);
}

void Run::OnNotice(int slot) {
  Trace(std::string("event: ") + kNoticeNames[slot - SlotFinished]);
  switch (slot) {
    case SlotFinished: finished_ = true; break;
    case SlotPaused: Pause(); break;     // the user chose Pause in the console
    case SlotResumed: Resume(); break;   // and Resume
    case SlotTerminate: Terminate(); break;  // and its quit command (Ctrl+Q, Alt+X)
    default: break;
  }
}

void Run::TakeAnnouncements() {
  for (RecordKind kind : taker_->Collect()) {
    Trace(std::string("event: ") + ide::AnnouncingEvent(kind));
    reader_.Announce(kind);
  }
  HandleRecords();
}

// Bytes that came before a notice belong to records announced before it: their announcement is
// taken before the notice is handled.
void Run::AwaitAnnouncements() {
  while (reader_.AwaitsAnnouncement() && WaitForSingleObject(taker_->Ready(), kAnnouncementOnItsWay) == WAIT_OBJECT_0)
    TakeAnnouncements();
}

void Run::CollectRemainingNotices() {
  std::vector<HANDLE> handles;
  for (auto& notice : notices_) handles.push_back(notice->Handle());
  for (;;) {
    DWORD which = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, 0);
    if (which >= handles.size()) return;
    OnNotice(static_cast<int>(which) + SlotFinished);
  }
}

void Run::ReadAvailableRecords() {
  while (idePipeOpen_ && WaitForSingleObject(HandleOf(idePipe_.read.Get()), 0) == WAIT_OBJECT_0) ReadIdePipe();
}

void Run::ReadIdePipe() {
  char buffer[65536];
  DWORD got = 0;
  // A failed read and one of zero bytes both count as the end of the pipe, which ends the loops
  // that test idePipeOpen_.
  if (!ReadFile(HandleOf(idePipe_.read.Get()), buffer, sizeof buffer, &got, nullptr) || got == 0) {
    idePipeOpen_ = false;
    return;
  }
  // One read may hold part of a record or several, so the reader gathers the bytes and
  // HandleRecords takes as many records as are complete.
  reader_.Feed(buffer, got);
  HandleRecords();
}

void Run::HandleRecords() {
  while (auto record = reader_.Next()) HandleRecord(*record);
}

void Run::HandleRecord(const Record& record) {
  switch (record.kind) {
    case RecordKind::Diagnostic:
      Trace("diagnostic: " + record.text);
      // Trace has already printed the text when tracing is on; this avoids showing it twice.
      if (settings_.verbose && !settings_.trace) fprintf(stderr, "%s\n", record.text.c_str());
      break;
    case RecordKind::Exception:
      Trace("exception: " + std::to_string(record.text.size()) + " bytes");
      exceptionSeen_ = true;
      // Gathered rather than printed, because only at the end does Serve decide whether the user
      // has already seen it.
      exceptionText_ += record.text;
      break;
    case RecordKind::PrintJob:
      Trace("print: origin=" + std::to_string(record.origin) + " length=" + std::to_string(record.text.size()));
      SavePrintJob(record);
      break;
  }
}

void Run::SavePrintJob(const Record& record) {
  if (settings_.showPrintJobs) {
    std::string shown = ToTerminal(record.text);
    WriteAll(STDOUT_FILENO, shown.data(), shown.size());
  }
  if (settings_.printWithLp) {
    FILE* lp = popen("lp", "w");
    if (!lp) {
      fprintf(stderr, "vorel: cannot start lp: %s\n", strerror(errno));
      return;
    }
    fwrite(record.text.data(), 1, record.text.size(), lp);
    // pclose waits for lp to finish, so the run's other events wait too. A job given to lp is not
    // saved to a file as well.
    if (pclose(lp) != 0) fprintf(stderr, "vorel: lp could not print the job\n");
    return;
  }
  // A job replaces at most one of an earlier run: the names this run used are skipped.
  fs::path file;
  // For a program named Demo the first job asks for Demo-print.txt and the second for
  // Demo-print-2.txt. The counter keeps rising across jobs, so a number is not tried twice.
  do {
    ++printJobs_;
    file = settings_.printDirectory /
           (settings_.programName + "-print" + (printJobs_ > 1 ? "-" + std::to_string(printJobs_) : "") + ".txt");
  } while (savedPrintJobs_.count(file) > 0);
  try {
    SavedPrintJob saved = SavePrintJobFile(file, record.text);
    // The path actually used is remembered, as it can differ from the one asked for: had the first
    // job gone to Demo-print-2.txt, the second would move on to Demo-print-3.txt.
    savedPrintJobs_.insert(saved.path);
    if (!saved.refused.empty()) fprintf(stderr, "vorel: %s: not replaced\n", saved.refused.c_str());
    fprintf(stderr, "vorel: print job saved to %s\n", saved.path.c_str());
  } catch (const std::runtime_error& e) {
    // A job that cannot be saved is reported and the run goes on.
    fprintf(stderr, "vorel: %s\n", e.what());
  }
}

// Once the program has finished there is nothing to pause or resume.
void Run::Pause() {
  if (paused_ || finished_) return;
  paused_ = true;
  if (settings_.suspendThroughDebugger) SuspendVm(true);
  Request(*sayPause_);
}

void Run::Resume() {
  if (!paused_ || finished_) return;
  paused_ = false;
  Request(*sayResume_);
  if (settings_.suspendThroughDebugger) SuspendVm(false);
}

// The debugger connection is made at the first pause and kept: the agent lets the VM run on
// when it closes.
void Run::SuspendVm(bool suspend) {
  try {
    if (!debugger_) {
      // With no connection there is nothing to resume: the pause failed to make one, or an error
      // dropped it.
      if (!suspend) return;
      const char* session = std::getenv("VOREL_SESSION");
      debugger_ = tolvane::jdwp::DebugConnection::OpenRunner(session ? session : "", runner_->Pid(),
                                                             std::chrono::seconds(5));
    }
    suspend ? debugger_->SuspendVm() : debugger_->ResumeVm();
    Trace(suspend ? "debugger: suspended" : "debugger: resumed");
  } catch (const tolvane::jdwp::DebugError& e) {
    fprintf(stderr, "vorel: cannot %s the program: %s\n", suspend ? "pause" : "resume", e.what());
    // The next pause opens a new connection. The error stays in here, so Pause and Resume still
    // send the runner their request.
    debugger_.reset();
  }
}

// The first request asks the runner to end in order; a second one ends it at once.
void Run::Terminate() {
  if (terminateRequested_) {
    fprintf(stderr, "vorel: stopping the runner\n");
    runner_->Kill();
    return;
  }
  terminateRequested_ = true;
  Request(*sayTerminate_);
}

void Run::OnSignal() {
  // Takes one signal for each wake; others still pending keep the descriptor readable and bring
  // Serve back here.
  switch (signals_.Take()) {
    case 0: break;
    case SIGUSR1: Pause(); break;
    case SIGUSR2: Resume(); break;
    case SIGQUIT: paused_ ? Resume() : Pause(); break;
    // From the host's signal set this leaves SIGINT, SIGTERM and SIGHUP.
    default: Terminate(); break;
  }
}

void Run::OnKey() {
  char key = 0;
  if (read(STDIN_FILENO, &key, 1) != 1) return;
  switch (key) {
    case 'p': case 'P': Pause(); break;
    case 'r': case 'R': Resume(); break;
    case 'q': case 'Q': Terminate(); break;
    default: break;
  }
}

// The exception's text is part of the output: a terminal that showed the output showed it.
bool Run::OutputShownOnThisTerminal() const {
  struct stat out, err;
  // Without the relay the host cannot tell that the output was shown, so the text is printed.
  // Equal device numbers mean that both streams are the same terminal; two different terminals do
  // not count.
  return settings_.relayOutput && isatty(STDOUT_FILENO) && isatty(STDERR_FILENO) && fstat(STDOUT_FILENO, &out) == 0 &&
         fstat(STDERR_FILENO, &err) == 0 && out.st_rdev == err.st_rdev;
}

int Run::Outcome(int exitCode) const {
  // Tested first because a runner killed on request also ends with a nonzero status, which must
  // not be reported as abnormal.
  if (terminateRequested_) return OutcomeTerminated;
  if (exitCode != 0) {
    fprintf(stderr, "vorel: the runner ended abnormally (status %d)\n", exitCode);
    return OutcomeFailed;
  }
  if (!finished_) return OutcomeFailed;
  return exceptionSeen_ ? OutcomeException : OutcomeFinished;
}

}  // namespace

int RunWithIde(const fs::path& runner, const std::function<std::string()>& makeOptionText,
               const IdeSettings& settings, HostSignals& signals) {
  Run run(runner, makeOptionText, settings, signals);
  return run.Serve();
}

}  // namespace vorel
