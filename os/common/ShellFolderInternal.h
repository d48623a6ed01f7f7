// What ShellFolder.cpp shares with the platform's shell dialog (NativeFolderDialog.cpp in
// os/win32; os/posix has none): the block behind an item-id list and the registry of open
// dialog windows. Internal to the OS layer.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "os/ShellFolder.h"

namespace os {

// The block behind an item-id list.
struct ITEMIDLIST {
  static constexpr std::uint32_t kMagic = 0x4c444950;  // marks a live block of this file
  std::uint32_t magic = kMagic;
  bool file_system = true;
  std::string text;  // the path, or the display name of an item outside the file system
  // The shell's own list that this block stands for (Windows), owned: released with the
  // system's CoTaskMemFree when the block is freed. Null for the blocks of the stand-in.
  void* shell = nullptr;
};

namespace detail {

ItemIdListPtr NewList(bool file_system, std::string text);
// Makes wnd find dialog (SetWindowTextA, SendMessageA), or forgets it (null).
void RegisterDialog(HWND wnd, FolderDialog* dialog);

}  // namespace detail

// One shell dialog while SHBrowseForFolderA shows it, and the calls that reach the shell.
class NativeFolderDialog {
 public:
  // Whether this platform has the shell's own dialog.
  static bool Available();
  // Shows the shell's dialog for bi; the driver gets it once its window is up. Returns the
  // chosen item (the shell's list, wrapped) or null.
  static LPITEMIDLIST Browse(BROWSEINFOA* bi, FolderDialogHandler* driver);
  // The file-system path of a shell list into a kMaxPath buffer; releases one.
  static bool PathOf(void* shell, char* path);
  static void Free(void* shell);

  // The dialog's actions as the window's messages; the reason when refused.
  std::optional<std::string> Select(const std::string& path);
  std::optional<std::string> Close(bool ok);
  // The callback's SetWindowTextA and SendMessageA (kBffmSetStatusTextA, kBffmSetSelectionA,
  // with an item-id list of this layer or a path): recorded in the dialog and sent on to the
  // real window; other messages are ignored.
  void Caption(const char* text);
  std::intptr_t Send(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);

  // The window's side (os/win32): the shell's callback and the messages of the dialog window.
  void OnCallback(HWND wnd, unsigned msg, std::intptr_t lParam);
  std::intptr_t OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);

  NativeFolderDialog(BROWSEINFOA& info, FolderDialogHandler* driver)
      : info_(info), driver_(driver) {}
  NativeFolderDialog(const NativeFolderDialog&) = delete;
  NativeFolderDialog& operator=(const NativeFolderDialog&) = delete;
  ~NativeFolderDialog();

 private:
  BROWSEINFOA& info_;
  FolderDialogHandler* driver_;
  std::unique_ptr<FolderDialog> dialog_;  // made when the window is initialised
  HWND window_ = 0;
  void* originalProc_ = nullptr;  // the window's procedure before ours
  std::exception_ptr failure_;
  std::string requested_;  // the last selection the callback asked for, by path
};

}  // namespace os
