// Forms, the application object and the screen, with the process globals Application and
// Screen that the host and every add-in share.
#include "classlib/Forms.h"

#include <algorithm>
#include <utility>

#include "classlib/Dialogs.h"
#include "classlib/StdCtrls.h"
#include "classlib/UserInterface.h"

namespace classlib {

// Keeps the state of forms and of the two process-wide objects, and passes what the user should
// see to GetUserInterface. The constructors of TApplication and TScreen set these pointers and
// their destructors reset them, so at most one of each is registered. Form code tests them for
// null and works without either. Showing, hiding and destroying a form keep the screen's active
// form in step.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

// Climbs to the topmost parent, which may be the control itself; the result is null when that is
// not a form.
TCustomForm* GetParentForm(const TControl& control) {
  const TControl* top = &control;
  while (top->Parent() != nullptr) top = top->Parent();
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(top));
}

// --- TCustomForm

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) { SetVisible(false); }

// Withdraws the form from both globals, which would otherwise keep pointing at a destroyed object.
TCustomForm::~TCustomForm() {
  activeControl_ = nullptr;
  if (Screen != nullptr && Screen->ActiveForm() == this) Screen->SetActiveForm(nullptr);
  if (Application != nullptr && Application->MainForm() == this) Application->SetMainForm(nullptr);
}

int TCustomForm::FrameWidth() const { return borderStyle_ == TFormBorderStyle::bsNone ? 0 : 8; }

int TCustomForm::FrameHeight() const {
  switch (borderStyle_) {
    case TFormBorderStyle::bsNone:
      return 0;
    case TFormBorderStyle::bsToolWindow:
      return 26;
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsSizeable:
    case TFormBorderStyle::bsDialog:
      break;
  }
  return 34;
}

// Clamped because a form can be narrower than its frame: width 5 with a frame of 8 gives 0, not
// -3.
int TCustomForm::ClientWidth() const { return std::max(0, Width() - FrameWidth()); }

int TCustomForm::ClientHeight() const { return std::max(0, Height() - FrameHeight()); }

// The inverse of ClientWidth and ClientHeight: 100 x 50 in the bsDialog style sets bounds of 108 x
// 84.
void TCustomForm::SetClientSize(int width, int height) {
  SetBounds(Left(), Top(), width + FrameWidth(), height + FrameHeight());
}

int TCustomForm::ShowModal() {
  // modal_ is tested besides Visible because Hide, called while the loop runs, makes the form
  // invisible but leaves it modal.
  if (Visible() || !Enabled() || modal_) {
    throw EInvalidOperation("Cannot make a visible window modal");
  }
  // Read before this form becomes the active one, so that ModalState can hand activation back.
  TCustomForm* previous = Screen != nullptr ? Screen->ActiveForm() : nullptr;
  // Clears the result of an earlier run, as the same form may be shown modally again.
  modalResult_ = mrNone;
  modal_ = true;
  SetVisible(true);
  if (Screen != nullptr) Screen->SetActiveForm(this);
  // A form opens with the focus on its first control in tab order, unless one was chosen.
  if (activeControl_ == nullptr) {
    const std::vector<TWinControl*> order = FocusOrder(*this);
    if (!order.empty()) activeControl_ = order.front();
  }
  // Undoes the modal state on every way out of the loop, an exception included.
  struct ModalState {
    TCustomForm& form;
    TCustomForm* previous;
    ~ModalState() {
      form.SetVisible(false);
      form.modal_ = false;
      if (Screen != nullptr) Screen->SetActiveForm(previous);
    }
  } state{*this, previous};
  GetUserInterface().RunModalLoop(*this);
  return modalResult_;
}

void TCustomForm::Show() {
  SetVisible(true);
  if (Screen != nullptr) Screen->SetActiveForm(this);
  GetUserInterface().FormShown(*this);
}

void TCustomForm::Hide() {
  SetVisible(false);
  if (Screen != nullptr && Screen->ActiveForm() == this) Screen->SetActiveForm(nullptr);
  GetUserInterface().FormHidden(*this);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control == activeControl_) return;
  activeControl_ = control;
  Changed();
}

void TCustomForm::Close() {
  // A modal form only gets its result here and stays visible; ShowModal hides it once the loop has
  // returned.
  if (modal_) {
    modalResult_ = mrCancel;
  } else {
    Hide();
  }
}

void TCustomForm::UserClose() {
  if (!Visible()) return;
  Close();
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

// --- TApplication

TApplication::TApplication(std::vector<std::string> commandLine)
    : TComponent(nullptr), commandLine_(std::move(commandLine)) {
  if (Application != nullptr) throw EInvalidOperation("An application object exists already");
  Application = this;
}

TApplication::~TApplication() {
  // The forms are destroyed while Application still points here: their destructors (and the
  // add-ins' code in them) may use it.
  DestroyComponents();
  mainForm_ = nullptr;
  if (Application == this) Application = nullptr;
}

void TApplication::ProcessMessages() { GetUserInterface().ProcessMessages(); }

void TApplication::HandleException(const std::exception& error) {
  GetUserInterface().ExceptionReported(error);
  MessageDlg(error.what(), TMsgDlgType::mtError, mbOK, 0);
}

// Exceptions from call end in a message box instead of reaching the caller. The second handler
// covers thrown values not derived from std::exception, which have no text of their own.
void TApplication::Guard(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& error) {
    HandleException(error);
  } catch (...) {
    HandleException(Exception(kUnknownExceptionText));
  }
}

void RunGuarded(const std::function<void()>& call) {
  if (Application != nullptr)
    Application->Guard(call);
  else
    call();
}

// Entry 0 is not counted: for {"app", "x", "y"} the count is 2, and ParamStr takes 0 to 2, giving
// "" for other indexes.
int TApplication::ParamCount() const {
  return commandLine_.empty() ? 0 : static_cast<int>(commandLine_.size()) - 1;
}

std::string TApplication::ParamStr(int index) const {
  if (index < 0 || index >= static_cast<int>(commandLine_.size())) return "";
  return commandLine_[static_cast<std::size_t>(index)];
}

// --- TScreen

TScreen::TScreen() : TComponent(nullptr) {
  if (Screen != nullptr) throw EInvalidOperation("A screen object exists already");
  Screen = this;
}

TScreen::~TScreen() {
  if (Screen == this) Screen = nullptr;
}

void TScreen::SetCursor(int cursor) {
  // Setting the same cursor again does not notify the user interface.
  if (cursor == cursor_) return;
  cursor_ = cursor;
  GetUserInterface().CursorChanged(cursor_);
}

}  // namespace classlib
