// POSIX has no shell dialog: folder dialogs are always the stand-in of ShellFolder.cpp.
#include "../common/ShellFolderInternal.h"

namespace os {

// Inert definitions that keep no state: Available answers false, and the other members refuse,
// return null or zero, or do nothing.
bool NativeFolderDialog::Available() { return false; }
LPITEMIDLIST NativeFolderDialog::Browse(BROWSEINFOA*, FolderDialogHandler*) { return nullptr; }
bool NativeFolderDialog::PathOf(void*, char* path) {
  // Leaves a valid empty string in the caller's buffer on failure.
  if (path != nullptr) path[0] = '\0';
  return false;
}
void NativeFolderDialog::Free(void*) {}
std::optional<std::string> NativeFolderDialog::Select(const std::string&) {
  // A reason must be returned, since an empty optional would mean the selection was done.
  return "no shell dialog on this platform";
}
std::optional<std::string> NativeFolderDialog::Close(bool) {
  return "no shell dialog on this platform";
}
void NativeFolderDialog::Caption(const char*) {}
std::intptr_t NativeFolderDialog::Send(unsigned, std::uintptr_t, std::intptr_t) { return 0; }
NativeFolderDialog::~NativeFolderDialog() = default;

}  // namespace os
