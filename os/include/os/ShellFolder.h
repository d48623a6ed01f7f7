// The shell's folder-browse dialog, with the names and calling rules of the Windows shell API
// (ANSI forms), for code that picks a folder the way a Windows program does.
//
// SHBrowseForFolderA opens a modal dialog window (a FolderDialog with its own HWND), sends
// kBffmInitialized to the caller's callback and then hands the dialog to the
// FolderDialogHandler that the host installed: the host's user selects folders and finishes
// with OK or Cancel. Without a handler every dialog is cancelled.
//
// Item-id lists: on this platform an item-id list is an allocated block that holds a folder's
// path (or, for an item outside the file system, its display name). Every list that a function
// here returns is owned by the caller and freed with CoTaskMemFree. Lists that the dialog hands
// to the callback (the lParam of kBffmSelChanged) stay the dialog's and are valid only during
// that call. LiveItemIdListCount() counts the lists not yet freed, so tests can show that none
// leak.
//
// The shell's constants have the shell's values under names of their own (kMaxPath for
// MAX_PATH, kBffmInitialized for BFFM_INITIALIZED, ...), since windows.h defines the shell's
// names as macros.
//
// Everything here runs on the user-interface thread; the functions are not thread-safe.
#pragma once

#include "os/Api.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace os {

// A window's handle. 0 for none.
using HWND = std::uintptr_t;

// An item-id list of the shell's namespace. Opaque; see the top of this file.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

// The dialog's callback: (dialog window, message, message parameter, BROWSEINFOA::lParam).
// Returns 0.
using BFFCALLBACK = int (*)(HWND wnd, unsigned msg, std::intptr_t lParam, std::intptr_t data);

inline constexpr std::size_t kMaxPath = 260;

// BROWSEINFOA::ulFlags.
inline constexpr unsigned kBifReturnOnlyFsDirs = 1;  // OK only on an existing directory
inline constexpr unsigned kBifStatusText = 4;        // the dialog has a status line

// Messages to the callback.
inline constexpr unsigned kBffmInitialized = 1;  // the dialog window exists; lParam 0
inline constexpr unsigned kBffmSelChanged = 2;   // the selection changed; lParam the new item

// Messages to the dialog window (SendMessageA).
inline constexpr unsigned kWmUser = 0x0400;
// lParam: the status text (const char*). wParam 0.
inline constexpr unsigned kBffmSetStatusTextA = kWmUser + 100;
// wParam 1: lParam is a path (const char*); wParam 0: lParam is an item-id list.
inline constexpr unsigned kBffmSetSelectionA = kWmUser + 102;

struct BROWSEINFOA {
  HWND hwndOwner = 0;
  // The root of the tree; null for the namespace root (the desktop). Borrowed; recorded only.
  LPCITEMIDLIST pidlRoot = nullptr;
  // Receives the chosen item's display name on OK: at least kMaxPath characters, or null.
  char* pszDisplayName = nullptr;
  const char* lpszTitle = nullptr;  // shown above the tree; null for none
  unsigned ulFlags = 0;
  BFFCALLBACK lpfn = nullptr;  // may be null
  std::intptr_t lParam = 0;    // handed to lpfn as its last argument
  int iImage = 0;              // receives the chosen item's image index on OK (always 0 here)
};

// Shows the modal folder dialog. Returns the chosen folder's item-id list (the caller frees it
// with CoTaskMemFree), or null when the dialog was cancelled or bi is null. An exception thrown
// by the callback or the handler leaves through this call after the dialog is destroyed.
QZ_OS_API LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* bi);

// Writes the file-system path of pidl, with its NUL, into path (kMaxPath characters at most).
// False, with path set to "" when it is not null, for a null list, an item outside the file
// system, or a path of kMaxPath characters or more.
QZ_OS_API bool SHGetPathFromIDListA(LPCITEMIDLIST pidl, char* path);

// Frees an item-id list returned by this file's functions. Accepts null.
QZ_OS_API void CoTaskMemFree(void* block);

// Sets the caption of a folder dialog's window. False when wnd is no open folder dialog.
QZ_OS_API bool SetWindowTextA(HWND wnd, const char* text);

// Sends kBffmSetStatusTextA or kBffmSetSelectionA to a folder dialog's window. Returns 0;
// other messages, and windows that are no open folder dialog, are ignored.
QZ_OS_API std::intptr_t SendMessageA(HWND wnd, unsigned msg, std::uintptr_t wParam,
                                     std::intptr_t lParam);

// Helpers in the spirit of the shell's ILCreateFromPath, mainly for tests. Each returns a new
// list that the caller frees with CoTaskMemFree, or null for a null or empty argument.
// Unlike the shell, the path need not exist.
QZ_OS_API LPITEMIDLIST ILCreateFromPathA(const char* path);
// An item of the namespace that has no file-system path (as "Control Panel" has none).
QZ_OS_API LPITEMIDLIST ILCreateNonFileSystemItemA(const char* displayName);

// The number of item-id lists allocated by this file's functions and not yet freed.
QZ_OS_API std::size_t LiveItemIdListCount();

class NativeFolderDialog;  // the shell's own dialog window, on Windows

struct ItemIdListFree {
  void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};
using ItemIdListPtr = std::unique_ptr<ITEMIDLIST, ItemIdListFree>;

// One open folder dialog, as its handler sees it. Created and destroyed by SHBrowseForFolderA;
// the handler borrows it while RunFolderDialog runs.
class QZ_OS_API FolderDialog {
 public:
  enum class State { kOpen, kOk, kCancelled };

  // The caption it has before SetWindowTextA changes it.
  static constexpr const char* kDefaultCaption = "Browse for Folder";

  FolderDialog(const FolderDialog&) = delete;
  FolderDialog& operator=(const FolderDialog&) = delete;
  ~FolderDialog();

  HWND window() const { return window_; }
  HWND owner() const { return owner_; }
  const std::string& caption() const { return caption_; }
  const std::string& title() const { return title_; }
  unsigned flags() const { return flags_; }
  // BROWSEINFOA::lParam, the value the callback gets as its last argument.
  std::intptr_t callbackData() const { return data_; }
  // The path of BROWSEINFOA::pidlRoot; "" for the namespace root.
  const std::string& root() const { return root_; }
  State state() const { return state_; }

  bool hasSelection() const { return selection_ != nullptr; }
  // The selected item's path exactly as it was selected; empty when nothing is selected or the
  // item has no file-system path.
  std::optional<std::string> SelectedPath() const;
  // The selected item's display name (the last name of its path); "" when nothing is selected.
  std::string SelectedName() const;

  // Every status text set with kBffmSetStatusTextA, in order, the current one last. Texts sent
  // to a dialog without kBifStatusText, which shows no status line, are recorded all the same.
  const std::vector<std::string>& statusTexts() const { return statusTexts_; }
  std::string statusText() const;

  // The user's actions. Each returns the reason it was refused, or nothing when it was done.
  //
  // Selects the folder at path, taken exactly as given. When the selection changes the
  // callback gets kBffmSelChanged, and any status text it sets is recorded before this
  // returns. Refused while the dialog is not open, and for an empty path.
  std::optional<std::string> Select(const std::string& path);
  // The same for any item-id list (borrowed; the dialog keeps a copy).
  std::optional<std::string> SelectItem(LPCITEMIDLIST item);
  // Closes the dialog with OK: SHBrowseForFolderA returns the selected item. Refused, leaving
  // the dialog open, when nothing is selected, or when kBifReturnOnlyFsDirs is set and the
  // selection is not an existing directory.
  std::optional<std::string> Ok();
  // Closes the dialog with Cancel. Refused when it is not open.
  std::optional<std::string> Cancel();

 private:
  friend class FolderDialogWindow;
  friend class NativeFolderDialog;
  FolderDialog(HWND window, const BROWSEINFOA& info);
  void SetSelection(ItemIdListPtr item);

  HWND window_;
  HWND owner_;
  std::string caption_ = kDefaultCaption;
  std::string title_;
  unsigned flags_;
  std::string root_;
  BFFCALLBACK callback_;
  std::intptr_t data_;
  State state_ = State::kOpen;
  ItemIdListPtr selection_;
  std::vector<std::string> statusTexts_;
  NativeFolderDialog* native_ = nullptr;  // the shell's window behind it, if any (borrowed)
};

// What the host implements to let its user work a folder dialog.
class QZ_OS_API FolderDialogHandler {
 public:
  virtual ~FolderDialogHandler() = default;
  // Called once per dialog, after the callback has had kBffmInitialized, so the caption,
  // title, flags, initial selection and any status text are already in place. Lets the user
  // act until Ok() succeeds or Cancel() is called; returning while the dialog is still open
  // cancels it. An exception cancels the dialog and leaves through SHBrowseForFolderA.
  virtual void RunFolderDialog(FolderDialog& dialog) = 0;
};

// Installs the host's handler (not owned; null removes it: dialogs are then cancelled, or on
// Windows shown as the shell's own dialog).
QZ_OS_API void SetFolderDialogHandler(FolderDialogHandler* handler);
QZ_OS_API FolderDialogHandler* GetFolderDialogHandler();

// On Windows, with no handler installed, SHBrowseForFolderA shows the shell's own dialog: the
// BROWSEINFOA goes to the shell, the callback gets the real window and the real messages (the
// item-id lists handed to it and returned are the shell's, wrapped; CoTaskMemFree releases
// them with the system's CoTaskMemFree), and SetWindowTextA and SendMessageA reach the real
// window. A driver, when one is set, then gets the open dialog as a FolderDialog whose actions
// send that window its messages (Select: BFFM_SETSELECTIONA, Ok and Cancel: the buttons'
// WM_COMMAND); it is called from inside the dialog's own message loop once the window is up,
// and the dialog's state follows the window, whether the driver or the window's user closes it.
// Elsewhere there is no shell dialog and the driver is never called. Not owned; null removes it.
QZ_OS_API void SetNativeFolderDialogDriver(FolderDialogHandler* driver);
QZ_OS_API FolderDialogHandler* GetNativeFolderDialogDriver();

}  // namespace os
