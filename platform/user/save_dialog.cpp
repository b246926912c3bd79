// GetSaveFileNameA as a modal X dialog: a file-name field that starts with the proposed name,
// the file type (a click moves to the next one), Save and Cancel, and the overwrite question.
// A relative name is taken from the initial directory, else the current one. The chosen path
// is returned in the file system's encoding (UTF-8), as the file functions of the kernel part
// take it; the field itself shows code page 1252 text.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../common/text_encoding.h"
#include "../win32_comdlg.h"
#include "dialog.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

thread_local DWORD extendedError = 0;

constexpr int kTypeButton = 100;
constexpr int kWidth = 480;
constexpr int kFieldLeft = 100;
constexpr int kRowHeight = 23;
constexpr UINT kSetSelection = 0x00B1;  // EM_SETSEL of the text field

using Filter = std::pair<std::string, std::string>;  // description, pattern

std::vector<Filter> FiltersOf(LPCSTR list) {
  std::vector<Filter> filters;
  while (list && *list) {
    std::string description = list;
    list += description.size() + 1;
    std::string pattern = list;
    list += pattern.size() + 1;
    filters.emplace_back(description, pattern);
  }
  return filters;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  return getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string(".");
}

// Forwards the messages of the hook's window to the application's hook procedure.
class HookHost final : public DialogHost {
 public:
  explicit HookHost(LPOFNHOOKPROC hook) : hook_(hook) {}
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override {
    *handled = true;
    return static_cast<LRESULT>(hook_(window, message, wParam, lParam));
  }
  void SetInitialFocus(HWND) override {}
  void OnEnter(HWND) override {}
  void OnEscape(HWND) override {}

 private:
  LPOFNHOOKPROC hook_;
};

class SaveDialogHost final : public DialogHost {
 public:
  explicit SaveDialogHost(OPENFILENAMEA& parameters)
      : parameters_(parameters), filters_(FiltersOf(parameters.lpstrFilter)) {
    filterIndex_ = parameters.nFilterIndex;
    if (filterIndex_ < 1 || filterIndex_ > filters_.size()) filterIndex_ = 1;
  }

  void Build(HWND dialog) {
    field_ = CreateWindowExA(0, kTextFieldClass, ProposedName().c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, kFieldLeft,
                             12, kWidth - kFieldLeft - 12, kRowHeight, dialog, nullptr, nullptr, nullptr);
    type_ = AddButton(dialog, kTypeButton, TypeLabel().c_str(), kFieldLeft, 43, kWidth - kFieldLeft - 12);
    if (filters_.size() < 2) EnableWindow(type_, FALSE);
    AddButton(dialog, IDOK, "Save", kWidth - 12 - 2 * 75 - 6, 80, 75);
    AddButton(dialog, IDCANCEL, "Cancel", kWidth - 12 - 75, 80, 75);
  }

  LRESULT Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override {
    // Without the Explorer style the hook sees the dialog's own messages first.
    if (directHook_ && directHook_(dialog, message, wParam, lParam)) {
      *handled = true;
      return 0;
    }
    if (message == WM_PAINT) {
      *handled = true;
      PaintLabels(dialog);
    } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      *handled = true;
      if (LOWORD(wParam) == IDOK) OnEnter(dialog);
      else if (LOWORD(wParam) == IDCANCEL) OnEscape(dialog);
      else if (LOWORD(wParam) == kTypeButton) NextType();
    }
    return 0;
  }

  void SetInitialFocus(HWND) override {
    SetFocus(field_);
    SendMessageA(field_, kSetSelection, 0, -1);
  }

  void OnEnter(HWND dialog) override {
    char text[MAX_PATH * 4];
    GetWindowTextA(field_, text, sizeof text);
    if (!*text) {
      MessageBeep(MB_ICONEXCLAMATION);
      return;
    }
    std::string path = Resolve(text);
    if (Acceptable(dialog, path)) Accept(path);
  }

  void OnEscape(HWND) override {
    parameters_.nFilterIndex = filterIndex_;
    End(0);
  }

  void SetDirectHook(LPOFNHOOKPROC hook) { directHook_ = hook; }

 private:
  HWND AddButton(HWND dialog, int id, const char* label, int left, int top, int width) {
    HWND button = CreateWindowExA(0, "button", label, WS_CHILD | WS_VISIBLE | WS_TABSTOP, left, top, width, kRowHeight,
                                  dialog, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), 0);
    return button;
  }

  // The proposed name as the field shows it: a UTF-8 file name becomes code page 1252.
  std::string ProposedName() const {
    std::string name(parameters_.lpstrFile, strnlen(parameters_.lpstrFile, parameters_.nMaxFile));
    return IsValidUtf8(name) ? Utf8ToCp1252(name) : name;
  }

  std::string TypeLabel() const { return filters_.empty() ? std::string() : filters_[filterIndex_ - 1].first; }

  void NextType() {
    if (filters_.empty()) return;
    filterIndex_ = filterIndex_ % filters_.size() + 1;
    SetWindowTextA(type_, TypeLabel().c_str());
  }

  std::string Resolve(const std::string& typed) const {
    std::string name = Cp1252ToUtf8(typed);
    if (name.rfind("~/", 0) == 0 && getenv("HOME")) name = std::string(getenv("HOME")) + name.substr(1);
    if (name[0] != '/') {
      std::string base = parameters_.lpstrInitialDir && *parameters_.lpstrInitialDir
                             ? ToUtf8(parameters_.lpstrInitialDir)
                             : CurrentDirectory();
      name = base + (base.back() == '/' ? "" : "/") + name;
    }
    std::string leaf = name.substr(name.rfind('/') + 1);
    if (parameters_.lpstrDefExt && *parameters_.lpstrDefExt && leaf.find('.') == std::string::npos)
      name += std::string(".") + parameters_.lpstrDefExt;
    return name;
  }

  std::string Title() const {
    return parameters_.lpstrTitle ? std::string(parameters_.lpstrTitle) : std::string("Save As");
  }

  bool Acceptable(HWND dialog, const std::string& path) {
    std::string shown = Utf8ToCp1252(path);
    if (IsDirectory(path)) {
      MessageBoxA(dialog, (shown + "\nThis is a folder. Type the name of a file.").c_str(), Title().c_str(),
                  MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    if ((parameters_.Flags & OFN_PATHMUSTEXIST) && !IsDirectory(DirectoryOf(path))) {
      MessageBoxA(dialog, (shown + "\nThe folder does not exist.\nCheck the path and try again.").c_str(),
                  Title().c_str(), MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    if ((parameters_.Flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
      std::string leaf = shown.substr(shown.rfind('/') + 1);
      return MessageBoxA(dialog, (leaf + " already exists.\nDo you want to replace it?").c_str(), "Confirm Save As",
                         MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    }
    return true;
  }

  void Accept(const std::string& path) {
    parameters_.nFilterIndex = filterIndex_;
    if (path.size() + 1 > parameters_.nMaxFile) {
      // Documented: the first two bytes then hold the size the buffer needs.
      if (parameters_.nMaxFile >= 2) {
        WORD needed = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xffff));
        memcpy(parameters_.lpstrFile, &needed, sizeof needed);
      }
      extendedError = FNERR_BUFFERTOOSMALL;
      End(0);
      return;
    }
    memcpy(parameters_.lpstrFile, path.c_str(), path.size() + 1);
    size_t leaf = path.rfind('/') + 1;
    size_t dot = path.rfind('.');
    parameters_.nFileOffset = static_cast<WORD>(leaf);
    parameters_.nFileExtension =
        static_cast<WORD>(dot == std::string::npos || dot < leaf ? path.size() : dot + 1 == path.size() ? 0 : dot + 1);
    if (parameters_.lpstrFileTitle && parameters_.nMaxFileTitle > 0) {
      std::string title = path.substr(leaf).substr(0, parameters_.nMaxFileTitle - 1);
      memcpy(parameters_.lpstrFileTitle, title.c_str(), title.size() + 1);
    }
    End(1);
  }

  void PaintLabels(HWND dialog) {
    PAINTSTRUCT paint;
    if (HDC dc = BeginPaint(dialog, &paint)) {
      SelectObject(dc, DialogFont());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      TextOutA(dc, 12, 16, "File name:", 10);
      TextOutA(dc, 12, 47, "Save as type:", 13);
    }
    EndPaint(dialog, &paint);
  }

  OPENFILENAMEA& parameters_;
  std::vector<Filter> filters_;
  DWORD filterIndex_ = 1;
  HWND field_ = nullptr;
  HWND type_ = nullptr;
  LPOFNHOOKPROC directHook_ = nullptr;
};

bool ValidSize(DWORD size) {
  // 76 and 88 are the sizes that 32-bit programs give for the two versions of the record.
  return size == 76 || size == 88 || size == OPENFILENAME_SIZE_VERSION_400A || size == sizeof(OPENFILENAMEA);
}

DWORD CheckParameters(const OPENFILENAMEA* parameters) {
  if (!parameters || !ValidSize(parameters->lStructSize)) return CDERR_STRUCTSIZE;
  if (!parameters->lpstrFile || parameters->nMaxFile == 0) return CDERR_INITIALIZATION;
  if ((parameters->Flags & OFN_ENABLEHOOK) && !parameters->lpfnHook) return CDERR_NOHOOK;
  if (parameters->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) return CDERR_NOTEMPLATE;
  if (!ThreadConnection()) return CDERR_DIALOGFAILURE;
  return 0;
}

}  // namespace
}  // namespace tolvane::user

using namespace tolvane::user;

BOOL GetSaveFileNameA(LPOPENFILENAMEA parameters) {
  extendedError = CheckParameters(parameters);
  if (extendedError) return FALSE;
  std::string title = parameters->lpstrTitle ? parameters->lpstrTitle : "Save As";
  HWND dialog = CreateDialogWindow(parameters->hwndOwner, title, RECT{0, 0, kWidth, 80 + kRowHeight + 12});
  if (!dialog) {
    extendedError = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  CentreOnWorkArea(dialog);
  auto host = std::make_unique<SaveDialogHost>(*parameters);
  host->Build(dialog);
  HWND hookWindow = nullptr;
  if (parameters->Flags & OFN_ENABLEHOOK) {
    if (parameters->Flags & OFN_EXPLORER) {
      // An Explorer-style hook gets a child dialog of its own inside the real one.
      hookWindow = CreateWindowExA(0, kDialogClass, "", WS_CHILD, 0, 0, 0, 0, dialog, nullptr, nullptr, nullptr);
      AttachDialogHost(hookWindow, std::make_unique<HookHost>(parameters->lpfnHook));
    } else {
      host->SetDirectHook(parameters->lpfnHook);
      hookWindow = dialog;
    }
  }
  AttachDialogHost(dialog, std::move(host));
  if (hookWindow) SendMessageA(hookWindow, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(parameters));
  return RunModalDialog(dialog, parameters->hwndOwner, false) == 1 && extendedError == 0;
}

DWORD CommDlgExtendedError() { return extendedError; }
