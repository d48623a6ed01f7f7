#include "bshellunit.h"

#include <algorithm>
#include <array>

#include "classlib/Forms.h"
#include "classlib/SysUtils.h"

namespace qz {

namespace {

// The storage behind the read-only BrowseCaption and BrowseInitialDir.
std::string browse_caption;
std::string browse_initial_dir;

// The unit's finalization: empties both texts when the library is unloaded (they are already
// empty after every call).
struct Finalization {
  Finalization() = default;
  Finalization(const Finalization&) = delete;
  Finalization& operator=(const Finalization&) = delete;
  ~Finalization() {
    browse_caption.clear();
    browse_initial_dir.clear();
  }
} finalization;

// A path buffer of kMaxPath + 1 characters, as the shell's calls fill it.
using PathBuffer = std::array<char, os::kMaxPath + 1>;

// The buffer's text up to its first NUL (all of it when there is none).
std::string TextOf(const PathBuffer& buffer) {
  return std::string(buffer.begin(), std::find(buffer.begin(), buffer.end(), '\0'));
}

// The window that owns the dialog: the application's main form; inside the IDE, which shows
// its main window without a main form of the add-in's class library, the IDE's window, which
// the entry point gave the application object as its handle.
os::HWND MainFormHandle() {
  if (classlib::Application == nullptr) return 0;
  if (classlib::TCustomForm* form = classlib::Application->MainForm()) {
    return reinterpret_cast<os::HWND>(form);
  }
  return static_cast<os::HWND>(classlib::Application->Handle());
}

// One call's hold on the unit-level texts and the shell's item-id lists: sets the texts, and
// on every way out, an exception included, frees the lists and empties the texts.
class BrowseScope {
 public:
  BrowseScope(const os::BROWSEINFOA& info, const std::string& caption, const std::string& folder)
      : info_(info) {
    browse_caption = caption;
    browse_initial_dir = folder;
  }
  BrowseScope(const BrowseScope&) = delete;
  BrowseScope& operator=(const BrowseScope&) = delete;
  ~BrowseScope() {
    os::CoTaskMemFree(item_list);
    os::CoTaskMemFree(const_cast<os::ITEMIDLIST*>(info_.pidlRoot));
    browse_caption.clear();
    browse_initial_dir.clear();
  }

  os::LPITEMIDLIST item_list = nullptr;

 private:
  const os::BROWSEINFOA& info_;
};

}  // namespace

const std::string& BrowseCaption = browse_caption;
const std::string& BrowseInitialDir = browse_initial_dir;

bool BrowseForFolder(const std::string& caption, const std::string& title, std::string& folder) {
  bool result = false;
  // First the shell's display name of the chosen item (not used), then the chosen path.
  PathBuffer buffer{};

  os::BROWSEINFOA info;
  info.hwndOwner = MainFormHandle();
  info.pidlRoot = nullptr;
  info.pszDisplayName = buffer.data();
  info.lpszTitle = title.c_str();
  info.ulFlags = os::kBifReturnOnlyFsDirs;
  if (!title.empty()) info.ulFlags |= os::kBifStatusText;
  info.lpfn = BrowseCallback;
  info.lParam = title.empty() ? 0 : 1;
  info.iImage = 0;

  BrowseScope scope(info, caption, folder);
  scope.item_list = os::SHBrowseForFolderA(&info);
  if (scope.item_list != nullptr && os::SHGetPathFromIDListA(scope.item_list, buffer.data())) {
    folder = TextOf(buffer);
    result = true;
  }
  return result;
}

int BrowseCallback(os::HWND wnd, unsigned msg, std::intptr_t lParam, std::intptr_t data) {
  if (msg == os::kBffmInitialized) {
    if (!BrowseCaption.empty()) os::SetWindowTextA(wnd, BrowseCaption.c_str());
    if (classlib::DirectoryExists(BrowseInitialDir)) {
      // wParam 1: lParam is a path, not an item-id list.
      os::SendMessageA(wnd, os::kBffmSetSelectionA, 1,
                       reinterpret_cast<std::intptr_t>(BrowseInitialDir.c_str()));
    }
  } else if (msg == os::kBffmSelChanged && data == 1) {
    PathBuffer path{};
    if (os::SHGetPathFromIDListA(reinterpret_cast<os::LPCITEMIDLIST>(lParam), path.data())) {
      const std::string status = TextOf(path);
      os::SendMessageA(wnd, os::kBffmSetStatusTextA, 0,
                       reinterpret_cast<std::intptr_t>(status.c_str()));
    }
  }
  return 0;
}

}  // namespace qz
