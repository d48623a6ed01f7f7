// The folder-browse dialog on POSIX: a dialog object in place of a shell window, driven by the
// FolderDialogHandler that the host installs.
#include "os/ShellFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "ShellFolderInternal.h"
#include "os/FileSystem.h"

namespace os {

namespace {

// Raised by NewList and lowered by CoTaskMemFree, so a list that its owner never frees stays in
// the count that LiveItemIdListCount returns.
std::size_t live_lists = 0;
FolderDialogHandler* installed_handler = nullptr;
// The open dialogs by window handle, so that SetWindowTextA and SendMessageA find them.
std::map<HWND, FolderDialog*> open_dialogs;
// Dialog windows get handles of their own, far from the small numbers of other handles.
HWND next_window = 0x10000;

using detail::NewList;
// Used by SHBrowseForFolderA only while installed_handler is null and the platform has a dialog of
// its own.
FolderDialogHandler* native_driver = nullptr;

// Copies the kind and the text only; the copy's shell pointer stays null, so a shell list keeps a
// single owner.
ItemIdListPtr Clone(LPCITEMIDLIST list) { return NewList(list->file_system, list->text); }

// The text is compared exactly, so "/a/b" and "/a/b/" count as different items, and so do a folder
// and a non-file-system item with equal text.
bool SameItem(LPCITEMIDLIST a, LPCITEMIDLIST b) {
  return a->file_system == b->file_system && a->text == b->text;
}

// The last name of a path: "b" for "/a/b" and "/a/b/"; "/" for "/".
std::string DisplayName(LPCITEMIDLIST list) {
  if (!list->file_system) return list->text;
  const std::string& path = list->text;
  // For "/a/b/", end goes from 5 to 4 past the trailing delimiter, begin then stops at 3, and the
  // result is the one character "b".
  std::size_t end = path.size();
  while (end > 0 && IsPathDelimiter(path[end - 1])) --end;
  // Nothing but delimiters (or nothing at all): there is no last name, so the path itself is
  // returned.
  if (end == 0) return path;
  std::size_t begin = end;
  while (begin > 0 && !IsPathDelimiter(path[begin - 1])) --begin;
  return path.substr(begin, end - begin);
}

FolderDialog* FindDialog(HWND wnd) {
  auto it = open_dialogs.find(wnd);
  return it == open_dialogs.end() ? nullptr : it->second;
}

// Copies text with its NUL into a kMaxPath buffer, cut to fit.
void CopyToBuffer(const std::string& text, char* buffer) {
  // One byte of the kMaxPath is kept back for the NUL.
  std::size_t length = std::min(text.size(), kMaxPath - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace

ItemIdListPtr detail::NewList(bool file_system, std::string text) {
  auto list = ItemIdListPtr(new ITEMIDLIST);
  // Counted after the allocation, so a throwing new leaves the count as it was.
  ++live_lists;
  list->file_system = file_system;
  list->text = std::move(text);
  return list;
}

void detail::RegisterDialog(HWND wnd, FolderDialog* dialog) {
  if (dialog != nullptr)
    open_dialogs[wnd] = dialog;
  else
    open_dialogs.erase(wnd);
}

// Opens and closes one dialog: registers its window while it is open, so that messages reach
// it, and unregisters it on every path out of SHBrowseForFolderA.
class FolderDialogWindow {
 public:
  // Takes the current handle and then moves the counter on, so a dialog opened from within
  // another's callback gets its own: 0x10000, then 0x10010.
  explicit FolderDialogWindow(const BROWSEINFOA& info) : dialog_(next_window, info) {
    next_window += 0x10;
    open_dialogs[dialog_.window()] = &dialog_;
  }
  // open_dialogs holds the address of the dialog_ member, so this object must stay where it was
  // built.
  FolderDialogWindow(const FolderDialogWindow&) = delete;
  FolderDialogWindow& operator=(const FolderDialogWindow&) = delete;
  ~FolderDialogWindow() { open_dialogs.erase(dialog_.window()); }

  FolderDialog& dialog() { return dialog_; }
  void Notify(unsigned msg, std::intptr_t lParam) { Notify(dialog_, msg, lParam); }
  static void Notify(FolderDialog& dialog, unsigned msg, std::intptr_t lParam) {
    if (dialog.callback_ != nullptr) dialog.callback_(dialog.window_, msg, lParam, dialog.data_);
  }
  static NativeFolderDialog* NativeOf(const FolderDialog& dialog) { return dialog.native_; }
  static void SetCaption(FolderDialog& dialog, const char* text) {
    dialog.caption_ = text == nullptr ? "" : text;
  }
  static void AddStatusText(FolderDialog& dialog, const char* text) {
    // Texts are appended, not replaced; statusText() returns the last one.
    dialog.statusTexts_.emplace_back(text == nullptr ? "" : text);
  }
  static void SetSelection(FolderDialog& dialog, ItemIdListPtr item) {
    dialog.SetSelection(std::move(item));
  }
  // Ends the dialog: the chosen item, or null when it was not closed with OK.
  LPITEMIDLIST Finish(BROWSEINFOA& info) {
    // A handler that returns without a successful Ok() or Cancel() leaves the state open, which
    // counts as cancelled here.
    if (dialog_.state_ == FolderDialog::State::kOpen)
      dialog_.state_ = FolderDialog::State::kCancelled;
    // Without OK the caller's display-name buffer and image index are left untouched.
    if (dialog_.state_ != FolderDialog::State::kOk) return nullptr;
    if (info.pszDisplayName != nullptr)
      CopyToBuffer(DisplayName(dialog_.selection_.get()), info.pszDisplayName);
    info.iImage = 0;
    // The dialog's own selection dies with the dialog, so the caller gets a separate copy, which
    // it owns and gives back through CoTaskMemFree.
    return Clone(dialog_.selection_.get()).release();
  }

 private:
  FolderDialog dialog_;
};

FolderDialog::FolderDialog(HWND window, const BROWSEINFOA& info)
    : window_(window),
      owner_(info.hwndOwner),
      title_(info.lpszTitle == nullptr ? "" : info.lpszTitle),
      flags_(info.ulFlags),
      root_(info.pidlRoot == nullptr ? "" : info.pidlRoot->text),
      callback_(info.lpfn),
      data_(info.lParam) {}

FolderDialog::~FolderDialog() = default;

std::optional<std::string> FolderDialog::SelectedPath() const {
  if (selection_ == nullptr || !selection_->file_system) return std::nullopt;
  return selection_->text;
}

std::string FolderDialog::SelectedName() const {
  return selection_ == nullptr ? "" : DisplayName(selection_.get());
}

std::string FolderDialog::statusText() const {
  return statusTexts_.empty() ? "" : statusTexts_.back();
}

std::optional<std::string> FolderDialog::Select(const std::string& path) {
  if (state_ != State::kOpen) return "the folder dialog is closed";
  if (path.empty()) return "no folder given";
  // The shell's dialog gets the request instead; selection_ is not changed on this path.
  if (native_ != nullptr) return native_->Select(path);
  SetSelection(NewList(true, path));
  return std::nullopt;
}

std::optional<std::string> FolderDialog::SelectItem(LPCITEMIDLIST item) {
  if (state_ != State::kOpen) return "the folder dialog is closed";
  if (item == nullptr) return "no folder given";
  if (native_ != nullptr) {
    if (!item->file_system) return "the shell's dialog selects folders by their path";
    return native_->Select(item->text);
  }
  // The caller keeps its item, so the dialog stores a copy.
  SetSelection(Clone(item));
  return std::nullopt;
}

void FolderDialog::SetSelection(ItemIdListPtr item) {
  // Choosing the current item again sends no notification. This also ends the recursion of a
  // callback that answers each change by selecting a fixed folder: "/a" is notified, the callback
  // selects "/b", that is notified too, and the next "/b" returns here.
  if (selection_ != nullptr && SameItem(selection_.get(), item.get())) return;
  selection_ = std::move(item);
  // The callback gets its own copy: if it changes the selection again, the list it was handed
  // stays valid until it returns.
  ItemIdListPtr notified = Clone(selection_.get());
  FolderDialogWindow::Notify(*this, kBffmSelChanged,
                             reinterpret_cast<std::intptr_t>(notified.get()));
}

// A refusal returns its reason and leaves the dialog open, so the handler can select something
// else and try again.
std::optional<std::string> FolderDialog::Ok() {
  if (state_ != State::kOpen) return "the folder dialog is closed";
  if (selection_ == nullptr) return "no folder is selected";
  // Without this flag any selection is accepted, including a path that does not exist or an item
  // outside the file system.
  if ((flags_ & kBifReturnOnlyFsDirs) != 0) {
    if (!selection_->file_system) return "\"" + selection_->text + "\" is not a file-system folder";
    if (!DirectoryExists(selection_->text))
      return "\"" + selection_->text + "\" is not an existing directory";
  }
  if (native_ != nullptr) return native_->Close(true);
  state_ = State::kOk;
  return std::nullopt;
}

std::optional<std::string> FolderDialog::Cancel() {
  if (state_ != State::kOpen) return "the folder dialog is closed";
  if (native_ != nullptr) return native_->Close(false);
  state_ = State::kCancelled;
  return std::nullopt;
}

// An installed handler takes precedence over the shell's dialog. With neither available, the
// dialog still opens and notifies the callback, then ends as cancelled with a null result.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* bi) {
  if (bi == nullptr) return nullptr;
  if (installed_handler == nullptr && native_driver != nullptr && NativeFolderDialog::Available())
    return NativeFolderDialog::Browse(bi, native_driver);
  FolderDialogWindow window(*bi);
  // Sent once the window is registered and before the handler runs, so a caption or selection that
  // the callback sets through the handle is already in place for the handler.
  window.Notify(kBffmInitialized, 0);
  if (installed_handler != nullptr) installed_handler->RunFolderDialog(window.dialog());
  return window.Finish(*bi);
}

bool SHGetPathFromIDListA(LPCITEMIDLIST pidl, char* path) {
  if (path == nullptr) return false;
  path[0] = '\0';
  if (pidl != nullptr && pidl->shell != nullptr)
    return NativeFolderDialog::PathOf(pidl->shell, path);
  // A path that does not fit with its NUL is refused, not cut, since a shortened path would name
  // another folder; path then holds the empty string set above.
  if (pidl == nullptr || !pidl->file_system || pidl->text.size() >= kMaxPath) return false;
  CopyToBuffer(pidl->text, path);
  return true;
}

void CoTaskMemFree(void* block) {
  if (block == nullptr) return;
  auto* list = static_cast<ITEMIDLIST*>(block);
  if (list->magic != ITEMIDLIST::kMagic) {
    // Freeing memory this file did not hand out would corrupt the heap: stop at once.
    std::fputs("CoTaskMemFree: not an item-id list of the shell\n", stderr);
    std::abort();
  }
  list->magic = 0;
  // The block owns its shell list, which has to be released before the pointer to it is deleted.
  if (list->shell != nullptr) NativeFolderDialog::Free(list->shell);
  delete list;
  --live_lists;
}

bool SetWindowTextA(HWND wnd, const char* text) {
  FolderDialog* dialog = FindDialog(wnd);
  if (dialog == nullptr) return false;
  if (NativeFolderDialog* native = FolderDialogWindow::NativeOf(*dialog)) {
    native->Caption(text);
    return true;
  }
  FolderDialogWindow::SetCaption(*dialog, text);
  return true;
}

std::intptr_t SendMessageA(HWND wnd, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  FolderDialog* dialog = FindDialog(wnd);
  if (dialog == nullptr) return 0;
  if (NativeFolderDialog* native = FolderDialogWindow::NativeOf(*dialog))
    return native->Send(msg, wParam, lParam);
  // A null text is recorded as an empty status, while a null selection is ignored.
  if (msg == kBffmSetStatusTextA) {
    FolderDialogWindow::AddStatusText(*dialog, reinterpret_cast<const char*>(lParam));
  } else if (msg == kBffmSetSelectionA && lParam != 0) {
    // wParam tells what lParam is: a path (non-zero) or an item-id list (0).
    ItemIdListPtr item(wParam != 0 ? ILCreateFromPathA(reinterpret_cast<const char*>(lParam))
                                   : Clone(reinterpret_cast<LPCITEMIDLIST>(lParam)).release());
    // An empty path makes ILCreateFromPathA return null, and the current selection then stays.
    if (item != nullptr) FolderDialogWindow::SetSelection(*dialog, std::move(item));
  }
  return 0;
}

// The path is not checked for existence here; Ok() does that when kBifReturnOnlyFsDirs is set.
LPITEMIDLIST ILCreateFromPathA(const char* path) {
  if (path == nullptr || *path == '\0') return nullptr;
  return NewList(true, path).release();
}

// SHGetPathFromIDListA returns false for such an item, and Ok() refuses it under
// kBifReturnOnlyFsDirs.
LPITEMIDLIST ILCreateNonFileSystemItemA(const char* displayName) {
  if (displayName == nullptr || *displayName == '\0') return nullptr;
  return NewList(false, displayName).release();
}

std::size_t LiveItemIdListCount() { return live_lists; }

// Only the pointer is kept, so the handler must outlive its installation; null uninstalls it.
void SetFolderDialogHandler(FolderDialogHandler* handler) { installed_handler = handler; }
void SetNativeFolderDialogDriver(FolderDialogHandler* driver) { native_driver = driver; }
FolderDialogHandler* GetNativeFolderDialogDriver() { return native_driver; }
FolderDialogHandler* GetFolderDialogHandler() { return installed_handler; }

}  // namespace os
