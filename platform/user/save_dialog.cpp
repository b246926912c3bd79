// GetSaveFileNameA as a modal X dialog that browses: the current folder's path with a button
// that goes up, a list of its folders (first) and of its files of the chosen type, a file-name
// field that starts with the proposed name, the file type (a click moves to the next one), Save
// and Cancel, and the overwrite question. The dialog starts in the folder of a proposed path,
// else in the initial directory, else in the current one; a typed name is taken from the
// dialog's folder, and a typed folder is opened. The chosen path is returned in the file
// system's encoding (UTF-8), as the file functions of the kernel part take it; the dialog shows
// code page 1252 text, so a name outside it shows '?' but is returned as the name it is.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../common/text_encoding.h"
#include "../win32_comdlg.h"
#include "dialog.h"
#include "folder_listing.h"
#include "list_box.h"
#include "windows_internal.h"

namespace tolvane::user {
namespace {

thread_local DWORD extendedError = 0;

constexpr UINT kSetSelection = 0x00B1;  // EM_SETSEL of the text field

// The dialog's measures at 96 dots per inch; they grow with the display's resolution.
struct Measures {
  int margin = Scaled(12);
  int gap = Scaled(8);
  int rowHeight = Scaled(23);
  int buttonWidth = Scaled(75);
  int width = Scaled(560);
  int listHeight = Scaled(264);
  int edge = 2;  // the sunken edge around the list
};

const char* const kFolderLabel = "Save in:";
const char* const kNameLabel = "File name:";
const char* const kTypeLabel = "Save as type:";

// Where the parts of the dialog go, from the measures and the width of the labels.
struct Layout {
  Measures m;
  int labelWidth = 0;
  int textHeight = 0;
  int folderTop = 0, listTop = 0, nameTop = 0, typeTop = 0, height = 0;
  int fieldLeft = 0, fieldWidth = 0, buttonLeft = 0;

  explicit Layout(HWND dialog) {
    HDC dc = GetDC(dialog);
    SelectObject(dc, DialogFont());
    for (const char* label : {kFolderLabel, kNameLabel, kTypeLabel})
      labelWidth = std::max<int>(labelWidth, MeasureText(dc, label).cx);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    textHeight = metrics.tmHeight;
    ReleaseDC(dialog, dc);
    labelWidth += m.gap + Scaled(4);
    folderTop = m.margin;
    listTop = folderTop + m.rowHeight + m.gap;
    nameTop = listTop + m.listHeight + m.gap + Scaled(4);
    typeTop = nameTop + m.rowHeight + m.gap;
    height = typeTop + m.rowHeight + m.margin;
    fieldLeft = m.margin + labelWidth;
    buttonLeft = m.width - m.margin - m.buttonWidth;
    fieldWidth = buttonLeft - m.gap - fieldLeft;
  }
  RECT ListEdge() const { return RECT{m.margin, listTop, m.width - m.margin, listTop + m.listHeight}; }
  RECT FolderText() const { return RECT{fieldLeft, folderTop, buttonLeft - m.gap, folderTop + m.rowHeight}; }
  int LabelTop(int rowTop) const { return rowTop + (m.rowHeight - textHeight) / 2; }
};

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

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  return getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string("/");
}

std::string HomeDirectory() {
  if (const char* home = getenv("HOME"); home && *home) return home;
  const passwd* user = getpwuid(getuid());
  return user && user->pw_dir ? user->pw_dir : "";
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

std::string WithoutTrailingSlash(std::string path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A text cut at its start, behind "...", to fit a width.
std::string FittedFromTheLeft(HDC dc, const std::string& text, int width) {
  if (MeasureText(dc, text).cx <= width) return text;
  for (size_t cut = 1; cut < text.size(); ++cut) {
    std::string shorter = "..." + text.substr(cut);
    if (MeasureText(dc, shorter).cx <= width) return shorter;
  }
  return "...";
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

// Where a control goes in the dialog.
struct Box {
  int left, top, width, height;
};

// A file name as the field shows it and as the file system spells it.
struct Name {
  std::string shown;
  std::string real;
};

class SaveDialogHost final : public DialogHost {
 public:
  explicit SaveDialogHost(OPENFILENAMEA& parameters)
      : parameters_(parameters), filters_(FiltersOf(parameters.lpstrFilter)) {
    filterIndex_ = parameters.nFilterIndex;
    if (filterIndex_ < 1 || filterIndex_ > filters_.size()) filterIndex_ = 1;
  }

  void Build(HWND dialog, const Layout& layout) {
    dialog_ = dialog;
    const Measures& m = layout.m;
    std::string proposed = ProposedPath();
    std::string start = InitialFolder(proposed);
    std::string shownName = ProposedFolder(proposed).empty() ? proposed : LeafOf(proposed);
    name_ = Name{Shown(shownName), shownName};
    up_ = AddControl("button", "Up", psh1, Box{layout.buttonLeft, layout.folderTop, m.buttonWidth, m.rowHeight});
    RECT edge = layout.ListEdge();
    list_ = AddControl(kListClass, "", lst1,
                       Box{edge.left + m.edge, edge.top + m.edge, edge.right - edge.left - 2 * m.edge,
                            edge.bottom - edge.top - 2 * m.edge},
                       WS_VSCROLL);
    field_ = AddControl(kTextFieldClass, name_.shown.c_str(), edt1,
                        Box{layout.fieldLeft, layout.nameTop, layout.fieldWidth, m.rowHeight});
    type_ = AddControl("button", TypeLabel().c_str(), cmb1,
                       Box{layout.fieldLeft, layout.typeTop, layout.fieldWidth, m.rowHeight});
    if (filters_.size() < 2) EnableWindow(type_, FALSE);
    AddControl("button", "Save", IDOK, Box{layout.buttonLeft, layout.nameTop, m.buttonWidth, m.rowHeight},
               BS_DEFPUSHBUTTON);
    AddControl("button", "Cancel", IDCANCEL, Box{layout.buttonLeft, layout.typeTop, m.buttonWidth, m.rowHeight});
    layout_ = std::make_unique<Layout>(layout);
    OpenFolder(start, "");
  }

  LRESULT Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override {
    // Without the Explorer style the hook sees the dialog's own messages first.
    if (directHook_ && directHook_(dialog, message, wParam, lParam)) {
      *handled = true;
      return 0;
    }
    if (message == WM_PAINT) {
      *handled = true;
      Paint(dialog);
    } else if (message == WM_MOUSEWHEEL) {
      *handled = true;  // from a control that does not scroll: the list is what the wheel moves
      SendMessageA(list_, message, wParam, lParam);
    } else if (message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == list_) {
      *handled = true;
      OnListCommand(HIWORD(wParam));
    } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      *handled = true;
      OnButton(LOWORD(wParam));
    }
    return 0;
  }

  void SetInitialFocus(HWND) override {
    SetFocus(field_);
    SendMessageA(field_, kSetSelection, 0, -1);
  }

  // Enter acts on the control that has the focus: a folder of the list opens, a file of the list
  // is chosen, a button is pressed; else the typed name is taken.
  void OnEnter(HWND) override {
    HWND focus = GetFocus();
    if (focus == list_ && ListSelection(list_) >= 0) return Open(SelectedEntry());
    if (focus && focus != field_ && GetParent(focus) == dialog_ && focus != list_) return OnButton(GetDlgCtrlID(focus));
    TakeTypedName();
  }

  void OnEscape(HWND) override {
    parameters_.nFilterIndex = filterIndex_;
    End(0);
  }

  // Backspace in the list goes up one folder.
  bool OnCharacter(HWND, WPARAM character) override {
    if (character != '\b' || GetFocus() != list_) return false;
    GoUp();
    return true;
  }

  void SetDirectHook(LPOFNHOOKPROC hook) { directHook_ = hook; }

 private:
  HWND AddControl(const char* className, const char* text, int id, Box box, DWORD style = 0) {
    HWND control = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, box.left, box.top,
                                   box.width, box.height, dialog_,
                                   reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), 0);
    return control;
  }

  // A name of the file system as the dialog shows it.
  static std::string Shown(const std::string& real) { return Utf8ToCp1252(real); }

  // The proposed name in the file system's encoding: UTF-8 stays, any other text is code page 1252.
  std::string ProposedPath() const {
    std::string name(parameters_.lpstrFile, strnlen(parameters_.lpstrFile, parameters_.nMaxFile));
    return ToUtf8(name);
  }

  // The folder of a proposed path, when it has one that exists; else empty.
  static std::string ProposedFolder(const std::string& proposed) {
    if (proposed.find('/') == std::string::npos) return "";
    std::string folder = ParentOf(AbsolutePath(proposed, CurrentDirectory(), HomeDirectory()));
    return IsDirectory(folder) ? folder : "";
  }

  std::string InitialFolder(const std::string& proposed) const {
    if (std::string folder = ProposedFolder(proposed); !folder.empty()) return folder;
    const std::string current = CurrentDirectory();
    if (parameters_.lpstrInitialDir && *parameters_.lpstrInitialDir)
      return WithoutTrailingSlash(AbsolutePath(ToUtf8(parameters_.lpstrInitialDir), current, HomeDirectory()));
    return current;
  }

  std::string TypeLabel() const { return filters_.empty() ? std::string() : filters_[filterIndex_ - 1].first; }
  std::vector<std::string> Patterns() const {
    return filters_.empty() ? std::vector<std::string>{} : PatternsOf(filters_[filterIndex_ - 1].second);
  }

  void OnButton(int id) {
    if (id == IDOK) TakeTypedName();
    else if (id == IDCANCEL) OnEscape(dialog_);
    else if (id == psh1) GoUp();
    else if (id == cmb1) NextType();
  }

  void NextType() {
    if (filters_.empty()) return;
    filterIndex_ = filterIndex_ % filters_.size() + 1;
    SetWindowTextA(type_, TypeLabel().c_str());
    int selected = ListSelection(list_);
    OpenFolder(folder_, selected >= 0 ? SelectedEntry().name : "");
  }

  // Shows a folder's contents, with the entry of that name selected.
  void OpenFolder(const std::string& folder, const std::string& select) {
    folder_ = folder;
    listing_ = ReadFolder(folder_, Patterns(), (parameters_.Flags & OFN_FORCESHOWHIDDEN) != 0);
    std::vector<ListRow> rows;
    int selected = -1;
    for (const auto& entry : listing_.entries) {
      if (entry.name == select) selected = static_cast<int>(rows.size());
      rows.push_back(ListRow{Shown(entry.name), entry.folder});
    }
    SetListRows(list_, std::move(rows), selected);
    SetListNote(list_, listing_.error.empty() ? "" : "This folder cannot be read: " + listing_.error + ".");
    const bool atTop = folder_ == "/";
    if (atTop && GetFocus() == up_) SetFocus(list_);
    EnableWindow(up_, !atTop);
    RECT strip = layout_->FolderText();
    InvalidateRect(dialog_, &strip, TRUE);
  }

  void GoUp() {
    if (folder_ != "/") OpenFolder(ParentOf(folder_), LeafOf(folder_));
  }

  const FolderEntry& SelectedEntry() const { return listing_.entries[static_cast<size_t>(ListSelection(list_))]; }

  void OnListCommand(WORD code) {
    if (ListSelection(list_) < 0) return;
    const FolderEntry entry = SelectedEntry();
    if (code == kListSelectionChanged && !entry.folder) ShowName(entry.name);
    else if (code == kListDoubleClicked) Open(entry);
  }

  void ShowName(const std::string& real) {
    name_ = Name{Shown(real), real};
    SetWindowTextA(field_, name_.shown.c_str());
  }

  void Open(const FolderEntry& entry) {
    if (entry.folder) return OpenFolder(Join(folder_, entry.name), "");
    ShowName(entry.name);
    Choose(Join(folder_, entry.name));
  }

  // The field's text: a folder opens (and the field shows the file name again), a file is chosen.
  void TakeTypedName() {
    std::string typed = FieldText();
    if (typed.empty()) {
      MessageBeep(MB_ICONEXCLAMATION);
      return;
    }
    std::string real = typed == name_.shown ? name_.real : Cp1252ToUtf8(typed);
    std::string path = AbsolutePath(real, folder_, HomeDirectory());
    if (IsDirectory(path)) {
      OpenFolder(WithoutTrailingSlash(path), "");
      SetWindowTextA(field_, name_.shown.c_str());
      SetFocus(field_);
      SendMessageA(field_, kSetSelection, 0, -1);
      return;
    }
    if (path.back() == '/') return TellFolderIsMissing(path);
    std::string leaf = LeafOf(path);
    if (parameters_.lpstrDefExt && *parameters_.lpstrDefExt && leaf.find('.') == std::string::npos)
      path += std::string(".") + parameters_.lpstrDefExt;
    Choose(path);
  }

  std::string FieldText() const {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(field_)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(field_, text.data(), static_cast<int>(text.size()))));
    return text;
  }

  std::string Title() const {
    return parameters_.lpstrTitle ? std::string(parameters_.lpstrTitle) : std::string("Save As");
  }

  void TellFolderIsMissing(const std::string& path) {
    MessageBoxA(dialog_, (Shown(path) + "\nThe folder does not exist.\nCheck the path and try again.").c_str(),
                Title().c_str(), MB_OK | MB_ICONEXCLAMATION);
  }

  void Choose(const std::string& path) {
    if ((parameters_.Flags & OFN_PATHMUSTEXIST) && !IsDirectory(ParentOf(path))) return TellFolderIsMissing(ParentOf(path));
    if ((parameters_.Flags & OFN_OVERWRITEPROMPT) && Exists(path) &&
        MessageBoxA(dialog_, (Shown(LeafOf(path)) + " already exists.\nDo you want to replace it?").c_str(),
                    "Confirm Save As", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
      return;
    Accept(path);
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

  void Paint(HWND dialog) {
    PAINTSTRUCT paint;
    if (HDC dc = BeginPaint(dialog, &paint)) {
      const Layout& layout = *layout_;
      SelectObject(dc, DialogFont());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      const int left = layout.m.margin;
      TextOutA(dc, left, layout.LabelTop(layout.folderTop), kFolderLabel, static_cast<int>(strlen(kFolderLabel)));
      TextOutA(dc, left, layout.LabelTop(layout.nameTop), kNameLabel, static_cast<int>(strlen(kNameLabel)));
      TextOutA(dc, left, layout.LabelTop(layout.typeTop), kTypeLabel, static_cast<int>(strlen(kTypeLabel)));
      RECT strip = layout.FolderText();
      std::string folder = FittedFromTheLeft(dc, Shown(folder_), strip.right - strip.left);
      ExtTextOutA(dc, strip.left, layout.LabelTop(layout.folderTop), ETO_CLIPPED, &strip, folder.c_str(),
                  static_cast<UINT>(folder.size()), nullptr);
      RECT edge = layout.ListEdge();
      DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    }
    EndPaint(dialog, &paint);
  }

  OPENFILENAMEA& parameters_;
  std::vector<Filter> filters_;
  DWORD filterIndex_ = 1;
  std::unique_ptr<Layout> layout_;
  std::string folder_;
  FolderListing listing_;
  Name name_;  // the name the field was last given
  HWND dialog_ = nullptr;
  HWND up_ = nullptr;
  HWND list_ = nullptr;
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
  HWND dialog = CreateDialogWindow(parameters->hwndOwner, title, RECT{0, 0, 1, 1});
  if (!dialog) {
    extendedError = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  const Layout layout(dialog);
  SetWindowPos(dialog, nullptr, 0, 0, layout.m.width, layout.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CentreOnWorkArea(dialog);
  auto host = std::make_unique<SaveDialogHost>(*parameters);
  host->Build(dialog, layout);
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
