// The clipboard service: a thread with a connection and a window of its own that owns the
// CLIPBOARD and PRIMARY selections while the program offers text, answers other clients'
// requests, asks the owner for the text when the program reads, and hands the clipboard to the
// clipboard manager before the process ends.
#include "selection.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "xlib.h"

namespace tolvane::x11 {
namespace {

constexpr size_t kChunk = 64 * 1024;      // larger texts go incrementally
constexpr int64_t kReadTimeout = 3000;    // the owner must answer within this, and between chunks
constexpr int64_t kTransferTimeout = 10000;
// The longest a caller blocks in Submit, except for a hand-over. It leaves room for a read, whose
// UTF-8 and Latin-1 attempts share one kReadTimeout unless chunks renew it.
constexpr int kRequestTimeout = 15000;
// The clipboard manager answers the hand-over within this once nothing moves any more, and
// within the limit in all: the process waits for it while it ends.
constexpr int64_t kHandOverQuiet = 1000;
constexpr int64_t kHandOverLimit = 5000;

// Milliseconds on the monotonic clock, so setting the system time moves no deadline. 12 s and
// 345678901 ns give 12345. These values must not be mixed with X server times such as
// Offered::since.
int64_t Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// UTF-8 to Latin-1 for STRING; characters outside Latin-1 become '?'.
std::string Utf8ToLatin1(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length; a stray continuation byte counts as a character of its own,
    // so the loop always moves on.
    int length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 1;
    // The mask keeps the lead byte's payload: 0x1f for two bytes, 0x0f for three, 0x07 for four.
    // For C3 A9 it leaves 3, and (3 << 6) | 0x29 is E9, which fits Latin-1; E2 82 AC gives 20AC
    // and becomes '?'.
    char32_t codePoint = length == 1 ? byte : byte & (0x3f >> (length - 1));
    // The bound on i + k keeps a sequence cut off at the end of the text from reading past it.
    for (int k = 1; k < length && i + k < text.size(); ++k)
      codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    out += codePoint <= 0xff ? static_cast<char>(codePoint) : '?';
    i += static_cast<size_t>(length);
  }
  return out;
}

std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  for (unsigned char byte : text) {
    if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else {
      // Two bytes are enough for 0x80 to 0xff: E9 becomes C3 A9.
      out += static_cast<char>(0xc0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3f));
    }
  }
  return out;
}

// Reads a whole property; format 8 data only.
bool ReadProperty(Display* display, Window window, Atom property, bool remove, Atom* type, std::string* data) {
  data->clear();
  long offset = 0;
  for (;;) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    // A property that does not exist also counts as success, with type None and no data, so
    // callers that need a certain type must check it.
    if (XGetWindowProperty(display, window, property, offset, 1 << 20, False, AnyPropertyType, type, &format,
                           &count, &after, &bytes) != Success)
      return false;
    if (bytes) {
      // Xlib hands out format 32 items as longs whatever their size: three atoms take 24 bytes
      // where a long has 8. Callers must take such data apart in units of long, as ConvertMultiple
      // does.
      size_t size = format == 8 ? count : format == 16 ? count * sizeof(short) : count * sizeof(long);
      data->append(reinterpret_cast<char*>(bytes), size);
      XFree(bytes);
    }
    if (after == 0 || count == 0) break;
    // Offsets count 32-bit units, not bytes or items: a full piece of 4194304 bytes in format 8
    // moves the offset by 1048576.
    offset += static_cast<long>(count * static_cast<unsigned long>(format) / 32);
  }
  // Deleted only after the last piece is read. In an incremental transfer the deletion also tells
  // the owner to write the next chunk.
  if (remove) XDeleteProperty(display, window, property);
  return true;
}

}  // namespace

// The public methods run on callers' threads: each packs its arguments into a Request, queues it
// through Submit and waits. Run, on the service thread, takes requests in order and is the one
// place from which the X connection is used after construction. Offers, releases and ownership
// questions finish inside Start; reads and hand-overs may stay open in reading_ and handOver_
// until an event or ExpireStale completes them.
class SelectionOwner final : public ClipboardService {
 public:
  explicit SelectionOwner(std::unique_ptr<Connection> connection);
  void Run();

  bool Offer(Selection selection, const std::string& utf8) override;
  void Release(Selection selection) override;
  std::optional<std::string> Read(Selection selection) override;
  bool Owns(Selection selection) override;
  bool HandOverToManager() override;

 private:
  struct Request;
  struct Transfer;
  struct Reading;
  struct HandOver;
  // A selection and the text offered on it while this service owns it.
  struct Offered {
    Atom atom = None;
    std::string text;
    // Server time at which ownership was claimed. Answer compares request times with it, and the
    // TIMESTAMP target reports it.
    Time since = 0;
  };

  std::shared_ptr<Request> Submit(std::shared_ptr<Request> request, int timeout = kRequestTimeout);
  // The kind is passed as an int because Request is only declared here, so its Kind cannot be
  // named yet.
  std::shared_ptr<Request> NewRequest(int kind, Selection selection);

  // ---- The service thread.
  void Start(const std::shared_ptr<Request>& request);
  void Finish(const std::shared_ptr<Request>& request);
  void Handle(XEvent& event);
  void Answer(const XSelectionRequestEvent& request);
  bool ConvertInto(const Offered& offered, Window requestor, Atom target, Atom property);
  bool ConvertMultiple(const Offered& offered, Window requestor, Atom property);
  void SendChunk(Transfer& transfer);
  void OnPropertyChange(const XPropertyEvent& event);
  void OnSelectionNotify(const XSelectionEvent& event);
  void Convert(Atom target);
  void CompleteReading(std::optional<std::string> text);
  void StartHandOver(const std::shared_ptr<Request>& request);
  void CompleteHandOver(bool taken);
  void ExpireStale();
  Time ServerTime();
  bool OwnsNow(const Offered& offered);
  Offered* OfferedOn(Atom selection);
  int NextTimeout() const;

  // Must stay ahead of display_ and atoms_: members are initialized in declaration order, and both
  // are taken from the connection.
  std::unique_ptr<Connection> connection_;
  Display* display_;
  const Atoms& atoms_;
  Window window_ = 0;
  int wakeFd_ = -1;
  // Written by Run and compared by callers in HandOverToManager, hence atomic. Until Run stores
  // it, it equals no running thread's id.
  std::atomic<std::thread::id> thread_;
  Atom clipboardManager_ = None;
  Atom saveTargets_ = None;
  Atom atomPair_ = None;
  Atom saveProperty_ = None;

  // Guards pending_ and the done flag of each request, which finished_ waits on.
  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::deque<std::shared_ptr<Request>> pending_;

  // From here on the state belongs to the service thread and is used without the mutex; code on a
  // caller's thread must go through a Request instead.
  Offered offered_[2];  // by Selection
  std::vector<Transfer> transfers_;
  std::unique_ptr<Reading> reading_;
  std::unique_ptr<HandOver> handOver_;
};

// Shared by the waiting caller and the service, so it outlives whichever lets go first. The answer
// fields must be filled in before Finish sets done.
struct SelectionOwner::Request {
  enum Kind { kOffer, kRelease, kRead, kOwns, kHandOver } kind;
  Selection selection = Selection::kClipboard;
  std::string text;
  bool done = false;
  bool ok = false;
  std::optional<std::string> result;
};

// One large text on its way to another client in chunks. It holds its own copy of the text, so a
// new offer or a release does not disturb it. A requestor of None marks it as finished.
struct SelectionOwner::Transfer {
  Window requestor;
  Atom property;
  Atom type;
  std::string data;
  size_t offset;
  int64_t lastActivity;
};

// The one read in progress. The target starts as UTF8_STRING and falls back to STRING; data
// collects the chunks of an incremental answer.
struct SelectionOwner::Reading {
  std::shared_ptr<Request> request;
  Atom selection;
  Atom target;
  bool incremental = false;
  std::string data;
  int64_t deadline;
};

struct SelectionOwner::HandOver {
  std::shared_ptr<Request> request;
  int64_t deadline;  // moved on while transfers to the manager go on
  int64_t limit;
};

ClipboardService* ClipboardService::Instance() {
  // Initialized once even when several threads call at the same time. A null result is kept too:
  // if the connection fails the first time, later calls do not try again.
  static ClipboardService* service = [] () -> ClipboardService* {
    auto connection = Connection::Open();
    if (!connection) return nullptr;
    // The service runs on its own thread until the process ends, so it is never destroyed:
    // its thread may still use it while the exit runs the destructors of static objects.
    SelectionOwner* instance = std::make_unique<SelectionOwner>(std::move(connection)).release();
    // Started only after the constructor has finished, so Run finds the window and the atoms
    // ready.
    std::thread(&SelectionOwner::Run, instance).detach();
    return instance;
  }();
  return service;
}

SelectionOwner::SelectionOwner(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)),
      display_(DisplayOf(*connection_)),
      atoms_(AtomsOf(*connection_)),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  XSetWindowAttributes attributes{};
  // ServerTime and incremental reads both wait for PropertyNotify on this window; without the mask
  // ServerTime would block for good.
  attributes.event_mask = PropertyChangeMask;
  // The window serves as selection owner, as requestor and as the place where answers are written.
  // InputOnly is enough, as nothing is drawn in it.
  window_ = XCreateWindow(display_, connection_->Root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                          static_cast<Visual*>(CopyFromParent), CWEventMask, &attributes);
  const char* names[] = {"CLIPBOARD_MANAGER", "SAVE_TARGETS", "ATOM_PAIR", "_TOLVANE_SAVE_TARGETS"};
  Atom values[4];
  XInternAtoms(display_, const_cast<char**>(names), 4, False, values);
  clipboardManager_ = values[0];
  saveTargets_ = values[1];
  atomPair_ = values[2];
  saveProperty_ = values[3];
  offered_[static_cast<int>(Selection::kClipboard)].atom = atoms_.clipboard;
  offered_[static_cast<int>(Selection::kPrimary)].atom = XA_PRIMARY;
  XFlush(display_);
}

std::shared_ptr<SelectionOwner::Request> SelectionOwner::NewRequest(int kind, Selection selection) {
  auto request = std::make_shared<Request>();
  request->kind = static_cast<Request::Kind>(kind);
  request->selection = selection;
  return request;
}

std::shared_ptr<SelectionOwner::Request> SelectionOwner::Submit(std::shared_ptr<Request> request, int timeout) {
  std::unique_lock lock(mutex_);
  // Queued before the wake-up is written, so when the service wakes the request is already there.
  pending_.push_back(request);
  uint64_t one = 1;
  ssize_t written = write(wakeFd_, &one, sizeof one);
  (void)written;
  // The predicate covers an answer that comes before the wait starts and spurious wake-ups. After
  // a timeout the request stays queued and is still carried out; its caller just no longer sees
  // the result.
  finished_.wait_for(lock, std::chrono::milliseconds(timeout), [&] { return request->done; });
  return request;
}

bool SelectionOwner::Offer(Selection selection, const std::string& utf8) {
  auto request = NewRequest(Request::kOffer, selection);
  request->text = utf8;
  return Submit(request)->ok;
}

void SelectionOwner::Release(Selection selection) { Submit(NewRequest(Request::kRelease, selection)); }

std::optional<std::string> SelectionOwner::Read(Selection selection) {
  auto answered = Submit(NewRequest(Request::kRead, selection));
  // After a timeout the service may still be writing the result, so it is copied under the mutex.
  // It is empty when no answer came.
  std::lock_guard guard(mutex_);
  return answered->result;
}

bool SelectionOwner::Owns(Selection selection) { return Submit(NewRequest(Request::kOwns, selection))->ok; }

bool SelectionOwner::HandOverToManager() {
  // The service's own thread would wait for itself: it ends the process only when the display
  // is gone, and then no manager can be reached anyway.
  if (std::this_thread::get_id() == thread_) return false;
  // Waits 5500 ms, a little longer than the service's own limit of 5000, so that normally the
  // service decides the outcome and not this timeout.
  auto answered = Submit(NewRequest(Request::kHandOver, Selection::kClipboard), kHandOverLimit + 500);
  std::lock_guard guard(mutex_);
  return answered->ok;
}

bool SelectionOwner::OwnsNow(const Offered& offered) {
  // The server's word, not the last SelectionClear seen: another client may just have taken it.
  return XGetSelectionOwner(display_, offered.atom) == window_;
}

SelectionOwner::Offered* SelectionOwner::OfferedOn(Atom selection) {
  for (Offered& offered : offered_)
    if (offered.atom == selection) return &offered;
  return nullptr;
}

void SelectionOwner::Run() {
  thread_ = std::this_thread::get_id();
  Display* display = display_;
  for (;;) {
    uint64_t count;
    // Resets the eventfd, which adds up any number of wake-ups into one read. This comes before
    // the queue is emptied: a request added later writes again and ends the next poll, so none is
    // left sleeping.
    ssize_t got = read(wakeFd_, &count, sizeof count);
    (void)got;
    for (;;) {
      std::shared_ptr<Request> request;
      {
        std::lock_guard guard(mutex_);
        // One read and one hand-over at a time: the next waits until the owner has answered.
        if (pending_.empty() || (reading_ && pending_.front()->kind == Request::kRead) ||
            (handOver_ && pending_.front()->kind == Request::kHandOver))
          break;
        request = pending_.front();
        pending_.pop_front();
      }
      Start(request);
    }
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      Handle(event);
    }
    // Runs after the events, so an answer that has already arrived counts even when its deadline
    // has just passed.
    ExpireStale();
    XFlush(display);
    // Round trips and flushes can move events into Xlib's own queue. The descriptor then no longer
    // signals them, and poll would sleep while they wait.
    if (XEventsQueued(display, QueuedAlready) > 0) continue;
    pollfd fds[2] = {{connection_->Descriptor(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    poll(fds, 2, NextTimeout());
  }
}

void SelectionOwner::Start(const std::shared_ptr<Request>& request) {
  Offered& offered = offered_[static_cast<int>(request->selection)];
  switch (request->kind) {
    case Request::kOffer:
      offered.text = request->text;
      // A real server time is needed, not CurrentTime: it is the start of ownership that later
      // requests are measured against.
      offered.since = ServerTime();
      XSetSelectionOwner(display_, offered.atom, window_, offered.since);
      // XSetSelectionOwner reports nothing, and the server ignores a claim older than the last
      // change of owner, so the outcome is asked for.
      request->ok = OwnsNow(offered);
      break;
    case Request::kOwns:
      request->ok = OwnsNow(offered);
      break;
    case Request::kRelease:
      // Giving up the selection without this check would take it from another client that owns it
      // by now.
      if (OwnsNow(offered)) XSetSelectionOwner(display_, offered.atom, None, ServerTime());
      offered.text.clear();
      break;
    case Request::kRead:
      // The program's own text is answered from memory. Converting it through the server would
      // need this same thread to answer the request.
      if (OwnsNow(offered)) {
        request->result = offered.text;
        break;
      }
      reading_ = std::make_unique<Reading>(
          Reading{request, offered.atom, atoms_.utf8String, false, {}, Now() + kReadTimeout});
      Convert(reading_->target);
      // Returns without Finish: the caller stays blocked until CompleteReading, while this thread
      // goes on serving events.
      return;
    case Request::kHandOver:
      // Without ownership or a running manager there is nothing to hand over, and ok stays false.
      if (!OwnsNow(offered) || XGetSelectionOwner(display_, clipboardManager_) == None) break;
      StartHandOver(request);
      return;
  }
  Finish(request);
}

void SelectionOwner::Finish(const std::shared_ptr<Request>& request) {
  {
    std::lock_guard guard(mutex_);
    // Set under the mutex, so that a caller cannot miss the notification between testing done and
    // going to sleep.
    request->done = true;
  }
  finished_.notify_all();
}

void SelectionOwner::Convert(Atom target) {
  // Removes what an earlier read may have left, so that old data is not taken for the new answer.
  XDeleteProperty(display_, window_, atoms_.tolvaneSelection);
  XConvertSelection(display_, reading_->selection, target, atoms_.tolvaneSelection, window_, CurrentTime);
}

void SelectionOwner::CompleteReading(std::optional<std::string> text) {
  // Keeps the request alive past the reset. The reset comes before the wake-up so that the loop
  // finds reading_ empty and can start the next read.
  auto request = reading_->request;
  reading_.reset();
  {
    std::lock_guard guard(mutex_);
    request->result = std::move(text);
  }
  Finish(request);
  uint64_t one = 1;  // a read that waited may start now
  ssize_t written = write(wakeFd_, &one, sizeof one);
  (void)written;
}

// Asks the manager to save the text's two forms; it converts CLIPBOARD to them while this
// service goes on answering, and then tells whether it took the text.
void SelectionOwner::StartHandOver(const std::shared_ptr<Request>& request) {
  // Atoms go out as longs, the form Xlib expects for format 32 even where a long has 64 bits.
  long targets[] = {static_cast<long>(atoms_.utf8String), static_cast<long>(XA_STRING)};
  XChangeProperty(display_, window_, saveProperty_, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(targets), 2);
  XConvertSelection(display_, clipboardManager_, saveTargets_, saveProperty_, window_, ServerTime());
  const int64_t now = Now();
  handOver_ = std::make_unique<HandOver>(HandOver{request, now + kHandOverQuiet, now + kHandOverLimit});
}

void SelectionOwner::CompleteHandOver(bool taken) {
  auto request = handOver_->request;
  handOver_.reset();
  {
    std::lock_guard guard(mutex_);
    request->ok = taken;
  }
  Finish(request);
}

void SelectionOwner::Handle(XEvent& event) {
  switch (event.type) {
    case SelectionRequest:
      Answer(event.xselectionrequest);
      break;
    case SelectionClear:
      if (Offered* offered = OfferedOn(event.xselectionclear.selection)) offered->text.clear();
      break;
    case SelectionNotify:
      OnSelectionNotify(event.xselection);
      break;
    case PropertyNotify:
      OnPropertyChange(event.xproperty);
      break;
    default:
      break;
  }
}

void SelectionOwner::Answer(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // Old clients name no property: the target then serves as one.
  reply.property = request.property == None ? request.target : request.property;
  const Offered* offered = OfferedOn(request.selection);
  // A request dated before the claim was meant for an earlier owner and is refused: with since
  // 5000, time 4990 fails and 5000 passes. CurrentTime carries no date and is accepted.
  const bool owned =
      offered && OwnsNow(*offered) && (request.time == CurrentTime || request.time >= offered->since);
  const bool converted = owned && (request.target == atoms_.multiple
                                       ? ConvertMultiple(*offered, request.requestor, reply.property)
                                       : ConvertInto(*offered, request.requestor, request.target, reply.property));
  // A property of None tells the requestor that the conversion failed.
  if (!converted) reply.property = None;
  // Sent after the property is written, because the requestor reads it as soon as this event
  // arrives.
  XSendEvent(display_, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
}

bool SelectionOwner::ConvertInto(const Offered& offered, Window requestor, Atom target, Atom property) {
  Display* display = display_;
  const Atoms& atoms = atoms_;
  if (target == atoms.targets) {
    long targets[] = {static_cast<long>(atoms.targets),    static_cast<long>(atoms.multiple),
                      static_cast<long>(atoms.timestamp),  static_cast<long>(atoms.utf8String),
                      static_cast<long>(XA_STRING),        static_cast<long>(atoms.text),
                      static_cast<long>(saveTargets_)};
    // Only the clipboard is handed to a manager.
    const int count = offered.atom == atoms.clipboard ? 7 : 6;
    XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(targets), count);
    return true;
  }
  if (target == atoms.timestamp) {
    long time = static_cast<long>(offered.since);
    XChangeProperty(display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&time), 1);
    return true;
  }
  if (target != atoms.utf8String && target != atoms.text && target != XA_STRING) return false;
  const bool latin = target == XA_STRING;
  // TEXT is answered in UTF-8 with the type UTF8_STRING; only STRING gets the Latin-1 form.
  Transfer transfer{requestor, property, latin ? XA_STRING : atoms.utf8String,
                    latin ? Utf8ToLatin1(offered.text) : offered.text, 0, Now()};
  // 65536 bytes still go in one property; 65537 go in chunks.
  if (transfer.data.size() > kChunk) {
    // Announce the size, then hand out a chunk each time the requestor deletes the property.
    XSelectInput(display, requestor, PropertyChangeMask);
    long size = static_cast<long>(transfer.data.size());
    XChangeProperty(display, requestor, property, atoms.incr, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&size), 1);
    transfers_.push_back(std::move(transfer));
  } else {
    XChangeProperty(display, requestor, property, transfer.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(transfer.data.data()), static_cast<int>(transfer.data.size()));
  }
  return true;
}

// The requestor's property holds pairs of a target and a property to convert it into; a pair
// that cannot be converted gets None as its property, and the list is written back.
bool SelectionOwner::ConvertMultiple(const Offered& offered, Window requestor, Atom property) {
  Atom type = None;
  std::string data;
  if (!ReadProperty(display_, requestor, property, false, &type, &data) || type != atomPair_) return false;
  // Counted in longs, as ReadProperty stores format 32 items.
  std::vector<long> pairs(data.size() / sizeof(long));
  memcpy(pairs.data(), data.data(), pairs.size() * sizeof(long));
  // Walks target and property two at a time; a last element without a partner is left as it was.
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const auto target = static_cast<Atom>(pairs[i]);
    const auto into = static_cast<Atom>(pairs[i + 1]);
    // A MULTIPLE inside a MULTIPLE is refused. One failed pair does not fail the others.
    if (target == atoms_.multiple || into == None || !ConvertInto(offered, requestor, target, into)) pairs[i + 1] = None;
  }
  XChangeProperty(display_, requestor, property, atomPair_, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
  return true;
}

void SelectionOwner::SendChunk(Transfer& transfer) {
  // A text of 150000 bytes goes as 65536, 65536, 18928 and then 0 bytes. The empty chunk is part
  // of the protocol: it tells the requestor that the text is complete.
  size_t size = std::min(kChunk, transfer.data.size() - transfer.offset);
  XChangeProperty(display_, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(transfer.data.data() + transfer.offset), static_cast<int>(size));
  transfer.offset += size;
  transfer.lastActivity = Now();
  // The empty chunk that ends the transfer has now been written.
  if (size == 0) transfer.requestor = None;
}

void SelectionOwner::OnPropertyChange(const XPropertyEvent& event) {
  // Deletions drive outgoing transfers, where the requestor asks for more; new values drive the
  // incoming read.
  if (event.state == PropertyDelete) {
    for (auto& transfer : transfers_)
      if (transfer.requestor == event.window && transfer.property == event.atom) SendChunk(transfer);
    // Finished transfers are removed only after the loop, since erasing inside it would invalidate
    // its iterator.
    std::erase_if(transfers_, [](const Transfer& transfer) { return transfer.requestor == None; });
    return;
  }
  // The notice for the INCR announcement itself comes before the SelectionNotify, while
  // incremental is still false, and so is not mistaken for a chunk.
  if (!reading_ || !reading_->incremental || event.window != window_ ||
      event.atom != atoms_.tolvaneSelection)
    return;
  Atom type;
  std::string chunk;
  if (!ReadProperty(display_, window_, event.atom, true, &type, &chunk)) {
    CompleteReading(std::nullopt);
    return;
  }
  // Each chunk renews the deadline, so a long text may take more than kReadTimeout in all as long
  // as the owner keeps going.
  reading_->deadline = Now() + kReadTimeout;
  if (!chunk.empty()) {
    reading_->data += chunk;
    return;
  }
  // An empty chunk ends the text. Conversion waits until now, when all the chunks are joined.
  std::string text = reading_->target == XA_STRING ? Latin1ToUtf8(reading_->data) : reading_->data;
  CompleteReading(std::move(text));
}

void SelectionOwner::OnSelectionNotify(const XSelectionEvent& event) {
  if (event.requestor != window_) return;
  // Told apart by selection, since a hand-over and a read can be open at the same time. A property
  // of None means that the manager refused.
  if (handOver_ && event.selection == clipboardManager_) {
    CompleteHandOver(event.property != None);
    return;
  }
  // An answer that arrives after its read has expired finds no reading_ and is dropped.
  if (!reading_ || event.selection != reading_->selection) return;
  if (event.property == None) {
    // The owner does not give UTF-8: ask for Latin-1 before giving up.
    if (reading_->target != XA_STRING) {
      // The deadline is not renewed, so both attempts share it. A second refusal ends the read.
      reading_->target = XA_STRING;
      Convert(XA_STRING);
    } else {
      CompleteReading(std::nullopt);
    }
    return;
  }
  Atom type = None;
  std::string data;
  if (!ReadProperty(display_, window_, event.property, false, &type, &data)) {
    CompleteReading(std::nullopt);
    return;
  }
  if (type == atoms_.incr) {
    reading_->incremental = true;
    reading_->deadline = Now() + kReadTimeout;
    XDeleteProperty(display_, window_, event.property);  // asks for the first chunk
    return;
  }
  XDeleteProperty(display_, window_, event.property);
  // An empty property gives an empty string, which callers can tell from the missing value of a
  // failed read.
  CompleteReading(type == XA_STRING ? Latin1ToUtf8(data) : data);
}

void SelectionOwner::ExpireStale() {
  const int64_t now = Now();
  if (reading_ && now >= reading_->deadline) CompleteReading(std::nullopt);
  // Drops transfers whose requestor has stopped deleting the property, for example because it is
  // gone.
  std::erase_if(transfers_, [now](const Transfer& transfer) { return now - transfer.lastActivity > kTransferTimeout; });
  if (!handOver_) return;
  // The manager may still be taking a large text in pieces.
  for (const Transfer& transfer : transfers_)
    handOver_->deadline = std::max(handOver_->deadline, transfer.lastActivity + kHandOverQuiet);
  // Keeps the end of the process from waiting without bound. A hand-over begun at 0 has deadline
  // 1000; a chunk at 800 moves it to 1800, and one at 4600 would give 5600 but is held at 5000.
  handOver_->deadline = std::min(handOver_->deadline, handOver_->limit);
  if (now >= handOver_->deadline) CompleteHandOver(false);
}

// The time until the nearest deadline, for poll: at 4200, a read due at 5000 and a transfer due at
// 13000 give 800. A deadline already passed gives 0, and -1 lets poll sleep until a descriptor is
// ready.
int SelectionOwner::NextTimeout() const {
  int64_t next = -1;
  auto consider = [&next](int64_t at) {
    if (next < 0 || at < next) next = at;
  };
  if (reading_) consider(reading_->deadline);
  if (handOver_) consider(handOver_->deadline);
  for (auto& transfer : transfers_) consider(transfer.lastActivity + kTransferTimeout);
  if (next < 0) return -1;
  return static_cast<int>(std::max<int64_t>(0, next - Now()));
}

Time SelectionOwner::ServerTime() {
  // An empty append to a property of our own window makes the server report its time.
  Display* display = display_;
  Atom wake = atoms_.tolvaneWake;
  XChangeProperty(display, window_, wake, XA_STRING, 8, PropModeAppend, nullptr, 0);
  struct Match {
    Window window;
    Atom atom;
  } match{window_, wake};
  XEvent event;
  // Blocks until the server reports the change. Events that do not match stay in Xlib's queue in
  // their order, for Run to handle later.
  XIfEvent(
      display, &event,
      [](Display*, XEvent* candidate, XPointer argument) -> Bool {
        auto* wanted = reinterpret_cast<Match*>(argument);
        return candidate->type == PropertyNotify && candidate->xproperty.window == wanted->window &&
               candidate->xproperty.atom == wanted->atom;
      },
      reinterpret_cast<XPointer>(&match));
  return event.xproperty.time;
}

}  // namespace tolvane::x11
