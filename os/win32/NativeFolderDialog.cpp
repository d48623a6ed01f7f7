// The shell's own folder dialog: SHBrowseForFolderA of shell32 with our BROWSEINFOA, the
// caller's callback behind a callback of our own that hands it our item-id lists, and the
// dialog window subclassed so that its driver runs inside its message loop and its state
// follows its buttons.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <array>
#include <cstring>

#include "../common/ShellFolderInternal.h"

namespace os {

namespace {

// The dialog window's timer that starts the driver: a timer fires only once the dialog's loop
// has nothing else to do, and so after the loop has shown the window.
constexpr UINT_PTR kDriverTimer = 0x5153;
constexpr char kSessionProp[] = "QzNativeFolderDialog";

// The path of the shell's list, or (outside the file system) its display name.
std::string PathOfShellList(const void* pidl, bool& fileSystem) {
  std::array<char, MAX_PATH + 1> path{};
  fileSystem = ::SHGetPathFromIDListA(static_cast<::LPCITEMIDLIST>(pidl), path.data()) != 0;
  if (fileSystem) return path.data();
  SHFILEINFOA info{};
  if (::SHGetFileInfoA(reinterpret_cast<LPCSTR>(pidl), 0, &info, sizeof info,
                       SHGFI_PIDL | SHGFI_DISPLAYNAME) != 0)
    return info.szDisplayName;
  return "";
}

// The same folder, as the shell gives back a path the caller asked for: case and a trailing
// backslash aside.
bool SameFolder(std::string a, std::string b) {
  for (std::string* s : {&a, &b}) {
    while (s->size() > 3 && (s->back() == '\\' || s->back() == '/')) s->pop_back();
    for (char& c : *s) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c == '/') c = '\\';
    }
  }
  return a == b;
}

int CALLBACK ShellCallback(::HWND wnd, UINT msg, LPARAM lParam, LPARAM data) {
  reinterpret_cast<NativeFolderDialog*>(data)->OnCallback(reinterpret_cast<HWND>(wnd), msg, lParam);
  return 0;
}

LRESULT CALLBACK DialogProc(::HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* session = static_cast<NativeFolderDialog*>(GetPropA(wnd, kSessionProp));
  return session->OnMessage(msg, wParam, lParam);
}

// ole32, loaded the first time a shell dialog opens: the layer's library does not make every
// program that uses it load COM.
struct Ole32 {
  using Initialize = HRESULT(WINAPI*)(LPVOID, DWORD);
  using Uninitialize = void(WINAPI*)();
  using Free = void(WINAPI*)(LPVOID);
  Initialize initialize = nullptr;
  Uninitialize uninitialize = nullptr;
  Free free = nullptr;
};

const Ole32& Com() {
  static const Ole32 ole = [] {
    Ole32 o;
    if (HMODULE module = LoadLibraryA("ole32.dll")) {  // kept for the process's life
      o.initialize = reinterpret_cast<Ole32::Initialize>(
          reinterpret_cast<void*>(GetProcAddress(module, "CoInitializeEx")));
      o.uninitialize = reinterpret_cast<Ole32::Uninitialize>(
          reinterpret_cast<void*>(GetProcAddress(module, "CoUninitialize")));
      o.free = reinterpret_cast<Ole32::Free>(
          reinterpret_cast<void*>(GetProcAddress(module, "CoTaskMemFree")));
    }
    return o;
  }();
  return ole;
}

// The system's CoTaskMemFree, for the shell's lists.
void FreeShellList(void* list) {
  if (list != nullptr && Com().free != nullptr) Com().free(list);
}

// COM for the shell's dialog, on this thread, for one call.
class ComScope {
 public:
  ComScope()
      : ok_(Com().initialize != nullptr &&
            SUCCEEDED(Com().initialize(nullptr, COINIT_APARTMENTTHREADED))) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (ok_ && Com().uninitialize != nullptr) Com().uninitialize();
  }

 private:
  bool ok_;
};

}  // namespace

bool NativeFolderDialog::Available() { return true; }

LPITEMIDLIST NativeFolderDialog::Browse(BROWSEINFOA* bi, FolderDialogHandler* driver) {
  NativeFolderDialog session(*bi, driver);
  const ComScope com;
  // The owner: the caller's window when it is one, else the window in front (the modal form).
  ::HWND owner = reinterpret_cast<::HWND>(bi->hwndOwner);
  if (owner == nullptr || !IsWindow(owner)) owner = GetActiveWindow();
  std::array<char, MAX_PATH + 1> displayName{};
  ::BROWSEINFOA real{};
  real.hwndOwner = owner;
  ItemIdListPtr root;  // our list of the root's path, when the caller gave one
  if (bi->pidlRoot != nullptr) {
    real.pidlRoot = static_cast<::LPCITEMIDLIST>(bi->pidlRoot->shell);
    if (real.pidlRoot == nullptr && bi->pidlRoot->file_system)
      real.pidlRoot = ::ILCreateFromPathA(bi->pidlRoot->text.c_str());
  }
  real.pszDisplayName = bi->pszDisplayName != nullptr ? bi->pszDisplayName : displayName.data();
  real.lpszTitle = bi->lpszTitle;
  real.ulFlags = bi->ulFlags;
  real.lpfn = ShellCallback;
  real.lParam = reinterpret_cast<LPARAM>(&session);
  ::LPITEMIDLIST chosen = ::SHBrowseForFolderA(&real);
  if (bi->pidlRoot != nullptr && bi->pidlRoot->shell == nullptr && real.pidlRoot != nullptr)
    ::ILFree(const_cast<::LPITEMIDLIST>(real.pidlRoot));
  bi->iImage = real.iImage;
  if (session.failure_ != nullptr) {
    FreeShellList(chosen);
    std::rethrow_exception(session.failure_);
  }
  if (chosen == nullptr) return nullptr;
  bool fileSystem = false;
  std::string text = PathOfShellList(chosen, fileSystem);
  ItemIdListPtr list = detail::NewList(fileSystem, std::move(text));
  list->shell = chosen;  // released with the list
  return list.release();
}

bool NativeFolderDialog::PathOf(void* shell, char* path) {
  if (path == nullptr) return false;
  return ::SHGetPathFromIDListA(static_cast<::LPCITEMIDLIST>(shell), path) != 0;
}

void NativeFolderDialog::Free(void* shell) { FreeShellList(shell); }

NativeFolderDialog::~NativeFolderDialog() {
  if (window_ != 0) detail::RegisterDialog(window_, nullptr);
}

void NativeFolderDialog::OnCallback(HWND wnd, unsigned msg, std::intptr_t lParam) {
  try {
    if (msg == BFFM_INITIALIZED && dialog_ == nullptr) {
      auto* hwnd = reinterpret_cast<::HWND>(wnd);
      window_ = wnd;
      dialog_.reset(new FolderDialog(wnd, info_));
      dialog_->native_ = this;
      std::array<char, 512> caption{};
      ::GetWindowTextA(hwnd, caption.data(), static_cast<int>(caption.size()));
      dialog_->caption_ = caption.data();
      detail::RegisterDialog(wnd, dialog_.get());
      SetPropA(hwnd, kSessionProp, this);
      originalProc_ = reinterpret_cast<void*>(
          SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DialogProc)));
      if (info_.lpfn != nullptr) info_.lpfn(wnd, kBffmInitialized, 0, info_.lParam);
      if (driver_ != nullptr) SetTimer(hwnd, kDriverTimer, 10, nullptr);
    } else if (msg == BFFM_SELCHANGED && dialog_ != nullptr) {
      // The callback gets a list of this layer for the shell's, valid during the call.
      bool fileSystem = false;
      std::string text = PathOfShellList(reinterpret_cast<const void*>(lParam), fileSystem);
      dialog_->selection_ = detail::NewList(fileSystem, text);
      ItemIdListPtr notified = detail::NewList(fileSystem, std::move(text));
      if (info_.lpfn != nullptr)
        info_.lpfn(wnd, kBffmSelChanged, reinterpret_cast<std::intptr_t>(notified.get()),
                   info_.lParam);
    }
  } catch (...) {
    // The exception leaves through SHBrowseForFolderA once the dialog is gone.
    if (failure_ == nullptr) failure_ = std::current_exception();
    PostMessageA(reinterpret_cast<::HWND>(wnd), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
}

std::intptr_t NativeFolderDialog::OnMessage(unsigned msg, std::uintptr_t wParam,
                                            std::intptr_t lParam) {
  auto* hwnd = reinterpret_cast<::HWND>(window_);
  const auto original = reinterpret_cast<WNDPROC>(originalProc_);
  switch (msg) {
    case WM_TIMER:
      if (wParam != kDriverTimer) break;
      KillTimer(hwnd, kDriverTimer);
      if (dialog_->state_ == FolderDialog::State::kOpen) {
        // A shell that had not filled its tree yet when the callback asked for the initial
        // folder gets the request once more.
        if (!requested_.empty() &&
            !(dialog_->SelectedPath() && SameFolder(*dialog_->SelectedPath(), requested_)))
          ::SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE,
                         reinterpret_cast<LPARAM>(requested_.c_str()));
        try {
          driver_->RunFolderDialog(*dialog_);
        } catch (...) {
          if (failure_ == nullptr) failure_ = std::current_exception();
        }
        if (dialog_->state_ == FolderDialog::State::kOpen) Close(false);
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        const LRESULT result = CallWindowProcA(original, hwnd, msg, wParam, lParam);
        // The dialog ends (EndDialog hides it) or stays open (OK refused by the shell).
        if (!IsWindowVisible(hwnd) && dialog_->state_ == FolderDialog::State::kOpen)
          dialog_->state_ =
              LOWORD(wParam) == IDOK ? FolderDialog::State::kOk : FolderDialog::State::kCancelled;
        return result;
      }
      break;
    case WM_NCDESTROY: {
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
      RemovePropA(hwnd, kSessionProp);
      detail::RegisterDialog(window_, nullptr);
      if (dialog_->state_ == FolderDialog::State::kOpen)
        dialog_->state_ = FolderDialog::State::kCancelled;
      return CallWindowProcA(original, hwnd, msg, wParam, lParam);
    }
    default:
      break;
  }
  return CallWindowProcA(original, hwnd, msg, wParam, lParam);
}

std::optional<std::string> NativeFolderDialog::Select(const std::string& path) {
  auto* hwnd = reinterpret_cast<::HWND>(window_);
  // A shell that had not filled its tree yet finds the folder when asked again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ::SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
    if (dialog_->SelectedPath() && SameFolder(*dialog_->SelectedPath(), path)) break;
  }
  const std::optional<std::string> now = dialog_->SelectedPath();
  if (!now || !SameFolder(*now, path))
    return "the shell has no folder \"" + path +
           "\" (its selection: " + (now ? "\"" + *now + "\"" : std::string("none")) + ")";
  return std::nullopt;
}

std::optional<std::string> NativeFolderDialog::Close(bool ok) {
  auto* hwnd = reinterpret_cast<::HWND>(window_);
  const int id = ok ? IDOK : IDCANCEL;
  ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hwnd, id)));
  if (dialog_->state_ == FolderDialog::State::kOpen) return "the shell's dialog did not close";
  return std::nullopt;
}

void NativeFolderDialog::Caption(const char* text) {
  dialog_->caption_ = text == nullptr ? "" : text;
  ::SetWindowTextA(reinterpret_cast<::HWND>(window_), dialog_->caption_.c_str());
}

std::intptr_t NativeFolderDialog::Send(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  auto* hwnd = reinterpret_cast<::HWND>(window_);
  if (msg == kBffmSetStatusTextA) {
    const char* text = reinterpret_cast<const char*>(lParam);
    dialog_->statusTexts_.emplace_back(text == nullptr ? "" : text);
    return ::SendMessageA(hwnd, BFFM_SETSTATUSTEXTA, 0, lParam);
  }
  if (msg == kBffmSetSelectionA && lParam != 0) {
    // A list of this layer goes to the shell as its path.
    const char* path = reinterpret_cast<const char*>(lParam);
    if (wParam == 0) {
      auto* list = reinterpret_cast<LPCITEMIDLIST>(lParam);
      if (list->shell != nullptr)
        return ::SendMessageA(hwnd, BFFM_SETSELECTIONA, FALSE,
                              reinterpret_cast<LPARAM>(list->shell));
      if (!list->file_system) return 0;
      path = list->text.c_str();
    }
    requested_ = path;
    return ::SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path));
  }
  return 0;
}

}  // namespace os
