#include "Win32Modals.h"

#include <cstddef>
#include <exception>
#include <string>

#include "classlib/ExtCtrls.h"
#include "qzhost/ide/Ide.h"
#include "qzhost/modal/HostUserInterface.h"
#include "qzhost/modal/PopupUi.h"

namespace qzhost::win32 {

namespace {

constexpr char kBoxProp[] = "QzHostMessageBox";

const char* ButtonName(int id) {
  switch (id) {
    case IDOK:
      return "ok";
    case IDCANCEL:
      return "cancel";
    case IDABORT:
      return "abort";
    case IDRETRY:
      return "retry";
    case IDIGNORE:
      return "ignore";
    case IDYES:
      return "yes";
    case IDNO:
      return "no";
    default:
      return nullptr;
  }
}

// The message box's buttons as MessageBoxA has them; false for a set it has no box for.
bool BoxButtons(classlib::TMsgDlgButtons buttons, UINT& flags) {
  using namespace classlib;
  const TMsgDlgButtons closing = buttons & ~static_cast<TMsgDlgButtons>(mbHelp);
  switch (closing) {
    case mbOK:
      flags = MB_OK;
      break;
    case mbOK | mbCancel:
      flags = MB_OKCANCEL;
      break;
    case mbYes | mbNo:
      flags = MB_YESNO;
      break;
    case mbYes | mbNo | mbCancel:
      flags = MB_YESNOCANCEL;
      break;
    case mbRetry | mbCancel:
      flags = MB_RETRYCANCEL;
      break;
    case mbAbort | mbRetry | mbIgnore:
      flags = MB_ABORTRETRYIGNORE;
      break;
    default:
      return false;
  }
  if ((buttons & mbHelp) != 0) flags |= MB_HELP;
  return true;
}

// The first shown system dialog of the thread that is no box already taken.
BOOL CALLBACK FindBox(HWND window, LPARAM data) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) == "#32770" && IsWindowVisible(window) &&
      GetPropA(window, kBoxProp) == nullptr) {
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
  }
  return TRUE;
}

// Fills menu with parent's visible items; false, with the system's reason in failure, when an
// item or a submenu could not be made (the caller destroys menu with whatever it holds).
bool BuildPopup(HMENU menu, const classlib::TMenuItem& parent,
                std::vector<classlib::TMenuItem*>& items, std::string& failure) {
  for (int i = 0; i < parent.Count(); ++i) {
    classlib::TMenuItem* item = parent.Items(i);
    if (!item->Visible()) continue;
    BOOL added = FALSE;
    if (item->IsLine()) {
      added = AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      UINT flags =
          MF_STRING | (item->Enabled() ? 0 : MF_GRAYED) | (item->Checked() ? MF_CHECKED : 0);
      if (item->Count() > 0) {
        HMENU sub = CreatePopupMenu();
        if (sub == nullptr) {
          failure = SystemErrorText(GetLastError());
          return false;
        }
        if (!BuildPopup(sub, *item, items, failure)) {
          DestroyMenu(sub);
          return false;
        }
        added = AppendMenuA(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                            item->Caption().c_str());
        if (!added) {
          failure = SystemErrorText(GetLastError());
          DestroyMenu(sub);
          return false;
        }
      } else {
        items.push_back(item);
        added = AppendMenuA(menu, flags, items.size(), item->Caption().c_str());
      }
    }
    if (!added) {
      failure = SystemErrorText(GetLastError());
      return false;
    }
  }
  return true;
}

}  // namespace

// A message box on screen while its script runs.
struct Win32Modals::OpenBox {
  MessageBoxScope& scope;
  const std::function<void()>& run;
  HWND window = nullptr;
  WNDPROC original = nullptr;
  bool ran = false;
  std::exception_ptr failure;
};

// A pop-up menu on screen while its script runs.
struct Win32Modals::OpenPopup {
  PopupScope& scope;
  const std::function<void()>& run;
  bool ran = false;
  std::exception_ptr failure;
};

void Win32Modals::ShowModalForm(FormScope& scope, const std::function<void()>& run) {
  HWND owner = TopWindow();
  // Every window below the form takes no input while it is open, as under a modal loop.
  std::vector<HWND> disabled;
  for (HWND w : BelowWindows())
    if (IsWindowEnabled(w)) {
      EnableWindow(w, FALSE);
      disabled.push_back(w);
    }
  auto form = std::make_unique<FormWindow>(scope.form, owner, report_);
  forms_.push_back(form.get());
  // Before the form's window goes: the windows below take input again, the owner in front.
  struct Restore {
    Win32Modals& self;
    std::vector<HWND>& disabled;
    HWND owner;
    ~Restore() {
      self.forms_.pop_back();
      for (HWND w : disabled) EnableWindow(w, TRUE);
      SetActiveWindow(owner);
    }
  } restore{*this, disabled, owner};
  run();
}

void Win32Modals::ShowMessageBox(MessageBoxScope& scope, const std::function<void()>& run) {
  UINT flags = 0;
  if (!BoxButtons(scope.request.buttons, flags)) {
    // No MessageBoxA has these buttons: the script answers the box alone.
    run();
    return;
  }
  switch (scope.request.type) {
    case classlib::TMsgDlgType::mtWarning:
      flags |= MB_ICONWARNING;
      break;
    case classlib::TMsgDlgType::mtError:
      flags |= MB_ICONERROR;
      break;
    case classlib::TMsgDlgType::mtInformation:
      flags |= MB_ICONINFORMATION;
      break;
    case classlib::TMsgDlgType::mtConfirmation:
      flags |= MB_ICONQUESTION;
      break;
    case classlib::TMsgDlgType::mtCustom:
      break;
  }
  static const char* const kCaptions[] = {"Warning", "Error", "Information", "Confirm"};
  const auto type = static_cast<std::size_t>(scope.request.type);
  std::string caption = type < 4                           ? kCaptions[type]
                        : classlib::Application != nullptr ? classlib::Application->Title()
                                                           : std::string();
  OpenBox box{scope, run, nullptr, nullptr, false, nullptr};
  boxes_.push_back(&box);
  struct Pop {
    std::vector<OpenBox*>& boxes;
    ~Pop() { boxes.pop_back(); }
  } pop{boxes_};
  SetTimer(window_, boxTimer_, 10, nullptr);
  const int answer = MessageBoxA(TopWindow(), scope.request.text.c_str(), caption.c_str(),
                                 flags | MB_APPLMODAL | MB_SETFOREGROUND);
  KillTimer(window_, boxTimer_);
  if (!box.ran && scope.result == classlib::mrNone) {
    // Answered before its script started.
    if (const char* name = ButtonName(answer)) {
      scope.result = answer;
      scope.button = name;
    }
  }
  if (box.failure) std::rethrow_exception(box.failure);
}

void Win32Modals::ShowPopup(PopupScope& scope, int x, int y, const std::function<void()>& run) {
  HMENU menu = CreatePopupMenu();
  std::vector<classlib::TMenuItem*> items;
  std::string failure;
  if (menu == nullptr) failure = SystemErrorText(GetLastError());
  if (menu == nullptr || !BuildPopup(menu, scope.menu.Items(), items, failure)) {
    if (menu != nullptr) DestroyMenu(menu);
    if (report_)
      report_("the pop-up menu '" + scope.menu.Name() + "' could not be shown: " + failure);
    // The menu stays the form's: its script still answers it.
    run();
    return;
  }
  POINT at{x, y};
  HWND over = TopWindow();
  if (const auto* control = dynamic_cast<const classlib::TControl*>(scope.menu.PopupComponent()))
    for (FormWindow* form : forms_)
      for (const FormWindow::ControlRect& r : form->ControlRects())
        if (r.control == control) {
          at = {r.rect.left + x, r.rect.top + y};
          over = form->window();
        }
  ClientToScreen(over, &at);
  OpenPopup popup{scope, run, false, nullptr};
  popups_.push_back(&popup);
  SetTimer(window_, popupTimer_, 50, nullptr);
  const int id = TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, at.x, at.y,
                                  over, nullptr);
  KillTimer(window_, popupTimer_);
  popups_.pop_back();
  DestroyMenu(menu);
  if (!popup.ran && id > 0 && static_cast<std::size_t>(id) <= items.size()) {
    // Chosen in the menu before its script started.
    classlib::TMenuItem* item = items[static_cast<std::size_t>(id) - 1];
    if (item->ChooseRefusal() == nullptr) scope.chosen = item;
    scope.closed = true;
  }
  if (!popup.ran && !scope.closed) {
    // The menu closed before the script ran: the script still answers it.
    run();
  }
  if (popup.failure) std::rethrow_exception(popup.failure);
}

void Win32Modals::FormShown(classlib::TCustomForm& form) {
  if (shown_.count(&form) != 0) return;
  shown_[&form] = std::make_unique<FormWindow>(form, window_, report_);
}

void Win32Modals::FormHidden(classlib::TCustomForm& form) {
  const auto it = shown_.find(&form);
  if (it == shown_.end()) return;
  if (ide_ != nullptr && &form == ide_->splashForm()) Record(*it->second);
  shown_.erase(it);
}

void Win32Modals::CursorChanged(int cursor) {
  cursor_ = cursor;
  HCURSOR native = LoadCursorA(
      nullptr, reinterpret_cast<LPCSTR>(cursor == classlib::crHourGlass ? IDC_WAIT : IDC_ARROW));
  SetCursor(native);
  cursors_.push_back({{"cursor", cursor},
                      {"native", cursor == classlib::crHourGlass ? "wait" : "arrow"},
                      {"set", GetCursor() == native}});
}

bool Win32Modals::Filter(const MSG& message) {
  if (!forms_.empty() && forms_.back()->PreTranslate(message)) return true;
  // The keys of a system dialog (a message box, the folder dialog) work as in its own loop.
  if (message.hwnd != nullptr && message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) {
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    char name[16] = {};
    GetClassNameA(root, name, sizeof name);
    if (std::string(name) == "#32770")
      return IsDialogMessageA(root, const_cast<MSG*>(&message)) != 0;
  }
  return false;
}

bool Win32Modals::HandleTimer(UINT_PTR id) {
  if (id == boxTimer_) {
    KillTimer(window_, boxTimer_);
    RunBox();
    return true;
  }
  if (id == popupTimer_) {
    KillTimer(window_, popupTimer_);
    RunPopup();
    return true;
  }
  return false;
}

bool Win32Modals::HandleSetCursor() const {
  if (cursor_ != classlib::crHourGlass) return false;
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
  return true;
}

std::vector<HWND> Win32Modals::BelowWindows() const {
  std::vector<HWND> windows{window_};
  for (FormWindow* form : forms_) windows.push_back(form->window());
  for (const auto& [form, shown] : shown_) windows.push_back(shown->window());
  return windows;
}

LRESULT CALLBACK Win32Modals::BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* box = static_cast<OpenBox*>(GetPropA(window, kBoxProp));
  const WNDPROC original = box->original;
  if (message == WM_COMMAND && box->scope.result == classlib::mrNone) {
    // The box's user pressed a button: that is the answer, as "answer" would give it.
    if (const char* name = ButtonName(LOWORD(wParam))) {
      box->scope.result = LOWORD(wParam);
      box->scope.button = name;
    }
  } else if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropA(window, kBoxProp);
    box->window = nullptr;
  }
  return CallWindowProcA(original, window, message, wParam, lParam);
}

// Called from the message box's own loop: finds the box, then runs the script's loop for it
// and closes the box with the answer found.
void Win32Modals::RunBox() {
  if (boxes_.empty()) return;
  OpenBox& box = *boxes_.back();
  if (box.ran) return;
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&found));
  box.ran = true;
  if (found != nullptr) {
    box.window = found;
    SetPropA(box.window, kBoxProp, &box);
    box.original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(box.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BoxProc)));
  }
  try {
    box.run();
  } catch (...) {
    box.failure = std::current_exception();
    if (box.scope.result == classlib::mrNone) {
      box.scope.result = classlib::mrCancel;
      box.scope.button = "cancel";
    }
  }
  // The box closes with the answer, through its button's command.
  if (box.window != nullptr && IsWindowVisible(box.window))
    SendMessageA(box.window, WM_COMMAND, MAKEWPARAM(box.scope.result, BN_CLICKED), 0);
}

// Called from the menu's own loop: runs the script's loop for the open pop-up menu, then
// closes the menu.
void Win32Modals::RunPopup() {
  if (popups_.empty()) return;
  OpenPopup& popup = *popups_.back();
  if (popup.ran) return;
  popup.ran = true;
  try {
    popup.run();
  } catch (...) {
    popup.failure = std::current_exception();
    popup.scope.closed = true;
  }
  EndMenu();
}

void Win32Modals::Record(const FormWindow& form) {
  splash_.shown = true;
  GetWindowRect(form.window(), &splash_.window);
  splash_.controls.clear();
  for (const FormWindow::ControlRect& r : form.ControlRects()) {
    Json control = {{"class", r.control->ClassName()},
                    {"name", JsonText(r.control->Name())},
                    {"left", r.rect.left},
                    {"top", r.rect.top},
                    {"width", r.rect.right - r.rect.left},
                    {"height", r.rect.bottom - r.rect.top},
                    {"visible", r.visible}};
    if (const auto* image = dynamic_cast<const classlib::TImage*>(r.control))
      control["picture"] =
          image->Picture().Bitmap().Empty()
              ? Json(nullptr)
              : Json{{"width", image->Picture().Width()}, {"height", image->Picture().Height()}};
    splash_.controls.push_back(std::move(control));
  }
}

}  // namespace qzhost::win32
