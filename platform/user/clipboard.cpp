// The clipboard API over the X CLIPBOARD selection, and the PRIMARY selection beside it. CF_TEXT
// is code page 1252 with CR LF between lines; at the X boundary it becomes UTF-8 with the line
// feeds of the platform, and text from other programs comes back with CR LF. As on Windows, the
// clipboard's text outlives the process: it goes to the desktop's clipboard manager at the end.
#include <cstring>
#include <mutex>
#include <string>

#include "../common/text_encoding.h"
#include "../kernel/process_exit.h"
#include "../x11/selection.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

struct ClipboardState {
  std::mutex mutex;
  DWORD openThread = 0;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  HGLOBAL offered = nullptr;  // what this process put on the clipboard
  HGLOBAL fetched = nullptr;  // the last text read from another program
  HGLOBAL primaryOffered = nullptr;
  HGLOBAL primaryFetched = nullptr;
};

ClipboardState& State() {
  static ClipboardState state;
  return state;
}

bool OpenedHere(ClipboardState& state) {
  if (state.openThread == GetCurrentThreadId()) return true;
  SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return false;
}

void Free(HGLOBAL& memory) {
  if (memory) GlobalFree(memory);
  memory = nullptr;
}

std::string TextOfBlock(HGLOBAL memory) {
  const char* bytes = static_cast<const char*>(GlobalLock(memory));
  if (!bytes) return {};
  std::string text(bytes, strnlen(bytes, GlobalSize(memory)));
  GlobalUnlock(memory);
  return text;
}

std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

std::string WithCarriageReturns(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

HGLOBAL BlockOf(const std::string& text) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
  if (!memory) return nullptr;
  memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
  GlobalUnlock(memory);
  return memory;
}

x11::ClipboardService* Service() {
  auto* service = x11::ClipboardService::Instance();
  if (!service) SetLastError(ERROR_NO_DISPLAY);
  return service;
}

void HandClipboardToManager() {
  if (auto* service = x11::ClipboardService::Instance()) service->HandOverToManager();
}

// Offers the block's text on the selection; on success the block is kept in `kept`, in place of
// the one kept before.
bool Offer(x11::Selection selection, HGLOBAL memory, HGLOBAL& kept) {
  auto* service = Service();
  if (!service || !service->Offer(selection, tolvane::Cp1252ToUtf8(WithoutCarriageReturns(TextOfBlock(memory))))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (kept != memory) Free(kept);
  kept = memory;
  return true;
}

// The selection's text: the block offered from here while it is still the selection's, else a
// block of what its owner gives, kept in `fetched` until the next fetch.
HGLOBAL Fetch(x11::Selection selection, HGLOBAL offered, HGLOBAL& fetched) {
  auto* service = Service();
  if (!service) return nullptr;
  if (offered && service->Owns(selection)) return offered;
  auto text = service->Read(selection);
  if (!text) return nullptr;
  Free(fetched);
  fetched = BlockOf(tolvane::Utf8ToCp1252(WithCarriageReturns(*text)));
  return fetched;
}

}  // namespace
}  // namespace tolvane::user

using namespace tolvane::user;

BOOL OpenClipboard(HWND owner) {
  ClipboardState& state = State();
  std::lock_guard guard(state.mutex);
  if (state.openThread && state.openThread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  state.openThread = GetCurrentThreadId();
  state.openWindow = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState& state = State();
  std::lock_guard guard(state.mutex);
  if (!OpenedHere(state)) return FALSE;
  state.openThread = 0;
  state.openWindow = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState& state = State();
  std::lock_guard guard(state.mutex);
  if (!OpenedHere(state)) return FALSE;
  auto* service = Service();
  if (!service) return FALSE;
  service->Release(tolvane::x11::Selection::kClipboard);
  Free(state.offered);
  Free(state.fetched);
  state.owner = state.openWindow;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE memory) {
  ClipboardState& state = State();
  std::lock_guard guard(state.mutex);
  if (!OpenedHere(state)) return nullptr;
  if (format != CF_TEXT || !memory) {
    SetLastError(ERROR_NOT_SUPPORTED);  // only CF_TEXT, and no delayed rendering
    return nullptr;
  }
  if (!Offer(tolvane::x11::Selection::kClipboard, memory, state.offered)) return nullptr;
  state.owner = state.openWindow;
  static std::once_flag handOverAtExit;
  std::call_once(handOverAtExit, [] { tolvane::kernel::CallBeforeProcessExit(HandClipboardToManager); });
  return memory;
}

HANDLE GetClipboardData(UINT format) {
  ClipboardState& state = State();
  std::lock_guard guard(state.mutex);
  if (!OpenedHere(state)) return nullptr;
  if (format != CF_TEXT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return Fetch(tolvane::x11::Selection::kClipboard, state.offered, state.fetched);
}

BOOL IsClipboardFormatAvailable(UINT format) {
  using tolvane::x11::Selection;
  auto* service = format == CF_TEXT ? Service() : nullptr;
  return service && (service->Owns(Selection::kClipboard) || service->Read(Selection::kClipboard).has_value());
}

HWND GetClipboardOwner() {
  ClipboardState& state = State();
  std::lock_guard guard(state.mutex);
  auto* service = tolvane::x11::ClipboardService::Instance();
  return service && service->Owns(tolvane::x11::Selection::kClipboard) ? state.owner : nullptr;
}

BOOL SetPrimarySelectionData(HANDLE memory) {
  ClipboardState& state = State();
  std::lock_guard guard(state.mutex);
  if (!memory) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Offer(tolvane::x11::Selection::kPrimary, memory, state.primaryOffered);
}

HANDLE GetPrimarySelectionData() {
  ClipboardState& state = State();
  std::lock_guard guard(state.mutex);
  return Fetch(tolvane::x11::Selection::kPrimary, state.primaryOffered, state.primaryFetched);
}
