// Text out of the console and into it: Copy puts the selection on the clipboard, Save writes the
// whole text to a file the user chooses, Print hands it to the IDE as a print job, and Paste
// feeds clipboard text to the type-ahead as if it were typed. On the X desktop the selection is
// also offered as PRIMARY, which a middle click pastes.
#include <cstdlib>
#include <cstring>

#include "edgui.h"
#include "runner.h"
#include "tlcon.h"

namespace {

// Save converts this much text at a time: each piece is at most twice as long with its CRs.
constexpr int32_t kSavePiece = 32 * 1024;

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

// Hands the block to the clipboard, which owns it from then on; a clipboard that refuses it
// leaves it to be freed here.
void PutOnClipboard(HWND frame, HGLOBAL block) {
  if (!OpenClipboard(frame)) {
    GlobalFree(block);
    return;
  }
  EmptyClipboard();
  if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  CloseClipboard();
}

// Checked before the clipboard is asked, which may take a while.
int32_t TypeAheadTakesNothing(const ConsoleState* state) {
  return state->endOfInputTyped || state->status == StatusFinished ||
         (state->typeAheadWrite + 1) % kTypeAheadSize == state->typeAheadRead;
}

int32_t SelectionIsEmpty(const LineDatabase* lines) { return lines->anchor == lines->caret; }

// The selection as clipboard text, a carriage return before each line feed; null without memory.
HGLOBAL SelectedTextBlock(LineDatabase* lines) {
  const int32_t from = Min(lines->anchor, lines->caret);
  const int32_t to = Max(lines->anchor, lines->caret);
  int32_t startLine, startColumn, endLine, endColumn;
  GetOrderedSelection(lines, &startLine, &startColumn, &endLine, &endColumn);
  // One more byte for each line feed inside the selection, and one for the terminating NUL.
  const SIZE_T size = static_cast<SIZE_T>(to - from) + static_cast<SIZE_T>(endLine - startLine) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
  if (!block) return nullptr;
  CopyWithCarriageReturns(lines->text, from, to, static_cast<char*>(GlobalLock(block)));
  GlobalUnlock(block);
  return block;
}

// A heap copy of a text block with a NUL of its own: the block need not hold one.
char* CopyOfBlock(HANDLE block) {
  const char* data = static_cast<const char*>(GlobalLock(block));
  if (!data) return nullptr;
  const SIZE_T size = GlobalSize(block);
  char* text = static_cast<char*>(malloc(size + 1));
  if (text) {
    memcpy(text, data, size);
    text[size] = '\0';
  }
  GlobalUnlock(block);
  return text;
}

// Types the pasted text into the type-ahead; no text (none to paste, or no memory for its copy)
// beeps.
void TypePastedText(ConsoleState* state, char* text) {
  if (!text) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  if (!FeedPastedText(text, state, PutTypeAheadChar)) MessageBeep(MB_ICONEXCLAMATION);
  free(text);
  TakeTypeAheadIfWanted(state->textWindow);
}

}  // namespace

void CopySelection(HWND frame) {
  LineDatabase* lines = ConsoleStateFromWindow(frame)->lines;
  if (SelectionIsEmpty(lines)) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  HGLOBAL block = SelectedTextBlock(lines);
  if (!block) {
    ShowCentredMessage(frame, 0, IDS_COPY_FAILED, IDS_NOT_ENOUGH_FREE_MEMORY_TO_COPY_SELECTION_TO_CLIPBOARD);
    return;
  }
  PutOnClipboard(frame, block);
}



void SaveConsoleText(HWND frame) {
  ConsoleState* state = ConsoleStateFromWindow(frame);
  if (TextIsBlank(state->lines)) {
    ShowCentredMessage(frame, 0, IDS_EMPTY_FILE, IDS_NO_TEXT_TO_SAVE);
    return;
  }
  char path[1024];
  BuildSaveName(path, sizeof path, state->programName);
  if (!AskSaveFileName(frame, path)) return;
  if (WriteConsoleText(path, state->lines)) return;
  // The user must not believe the text is saved.
  const DWORD code = GetLastError();
  char reason[512];
  GetSystemErrorText(code, reason, sizeof reason);
  ShowCentredMessage(frame, MB_ICONEXCLAMATION, IDS_SAVE_FAILED, IDS_UNABLE_TO_SAVE_THE_CONSOLE_TEXT_TO, path, reason,
                     static_cast<int32_t>(code));
}

int32_t WriteConsoleText(const char* path, const LineDatabase* lines) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  static char converted[2 * kSavePiece];
  int32_t written = 1;
  for (int32_t offset = 0; offset < lines->textLength && written; offset += kSavePiece) {
    const int32_t count =
        CopyWithCarriageReturns(lines->text, offset, Min(offset + kSavePiece, lines->textLength), converted);
    DWORD put = 0;
    written = WriteFile(file, converted, static_cast<DWORD>(count), &put, nullptr) != 0;
  }
  const DWORD writeError = written ? 0 : GetLastError();
  const int32_t closed = CloseHandle(file) != 0;
  if (!written) SetLastError(writeError);
  return written && closed;
}

void PrintConsoleText(HWND frame) {
  const LineDatabase* lines = ConsoleStateFromWindow(frame)->lines;
  if (TextIsBlank(lines)) {
    ShowCentredMessage(frame, 0, IDS_EMPTY_FILE, IDS_NO_TEXT_TO_PRINT);
    return;
  }
  // The IDE tells a job from the console by its origin: the frame's handle.
  SendPrintJob(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame)), lines->text,
               static_cast<uint32_t>(lines->textLength));
}

void PasteClipboard(HWND frame) {
  ConsoleState* state = ConsoleStateFromWindow(frame);
  if (TypeAheadTakesNothing(state)) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  if (!OpenClipboard(frame)) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  HANDLE block = GetClipboardData(CF_TEXT);
  char* text = block ? CopyOfBlock(block) : nullptr;
  CloseClipboard();
  TypePastedText(state, text);
}

#ifdef TOLVANE_HAS_PRIMARY_SELECTION
void OfferSelectionAsPrimary(HWND frame) {
  LineDatabase* lines = ConsoleStateFromWindow(frame)->lines;
  if (SelectionIsEmpty(lines)) return;
  HGLOBAL block = SelectedTextBlock(lines);
  if (block && !SetPrimarySelectionData(block)) GlobalFree(block);
}

void PastePrimarySelection(HWND frame) {
  ConsoleState* state = ConsoleStateFromWindow(frame);
  if (TypeAheadTakesNothing(state)) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  HANDLE block = GetPrimarySelectionData();
  TypePastedText(state, block ? CopyOfBlock(block) : nullptr);
}
#else
// Windows has no selection beside the clipboard.
void OfferSelectionAsPrimary(HWND) {}
void PastePrimarySelection(HWND) {}
#endif
