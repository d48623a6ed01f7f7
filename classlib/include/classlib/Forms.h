// Forms, the application object and the screen.
//
// Application and Screen are the one application object and the one screen of the process:
// the class library is a shared library, so the host and every add-in see the same objects.
// The host creates them at start-up (TApplication's constructor sets Application).
//
// Forms are created hidden. A form owns what it is the owner of; the application owns the
// forms created with it as owner and destroys them when it is destroyed.
#pragma once

#include "classlib/Api.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "classlib/Controls.h"

namespace classlib {

using HWND = std::uintptr_t;

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrAll = 8;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };
enum class TPosition { poDesigned, poDefault, poScreenCenter };

class CLASSLIB_API TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;
  std::string ClassName() const override { return "TCustomForm"; }

  // The caption is the form's Text.
  const std::string& Caption() const { return Text(); }
  void SetCaption(const std::string& caption) { SetText(caption); }

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }

  // The client area; Width and Height are the outer size, the frame and caption bar included.
  // The client size is never below 0.
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientSize(int width, int height);
  // The size of the frame around the client area: left+right and top (caption bar)+bottom.
  // bsNone has none; bsToolWindow 8 and 26 (a small caption bar); the other styles 8 and 34.
  virtual int FrameWidth() const;
  virtual int FrameHeight() const;

  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  bool Modal() const { return modal_; }
  // Shows the form modally: sets ModalResult to mrNone, makes the form visible and Screen's
  // active form, gives the focus to its first control in tab order when no control has it,
  // and lets the host's user interface run its loop until ModalResult is set.
  // Then hides the form, makes the previous form active again and returns the modal result.
  // An exception from the loop passes on, the form hidden and no longer modal. Throws
  // EInvalidOperation for a form that is already visible, modal or disabled.
  int ShowModal();
  // Shows the form without a modal loop (and makes it the active form), and hides it again.
  void Show();
  void Hide();
  // A modal form closes with mrCancel (its modal loop ends); any other form is hidden.
  void Close();

  // The control that has the focus on this form, or null.
  TWinControl* ActiveControl() const { return activeControl_; }
  // Tells the form's native view, which moves the window's focus along.
  void SetActiveControl(TWinControl* control);

  // The window's close button, as Close: a modal form closes with mrCancel. Does nothing
  // while the form is hidden.
  void UserClose();

  TNotifyEvent OnCreate;
  // Raises OnCreate; form classes call it at the end of their construction. An exception
  // from the handler passes on to whoever creates the form.
  void DoCreate();

 private:
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  TPosition position_ = TPosition::poDesigned;
  int modalResult_ = mrNone;
  bool modal_ = false;
  TWinControl* activeControl_ = nullptr;
};

class CLASSLIB_API TForm : public TCustomForm {
 public:
  explicit TForm(TComponent* owner) : TCustomForm(owner) {}
  std::string ClassName() const override { return "TForm"; }
};

class CLASSLIB_API TApplication : public TComponent {
 public:
  // Creates the process's application object; sets Application. The command line is the
  // program's own (argv[0]) followed by its parameters. Throws EInvalidOperation when an
  // application object exists already.
  explicit TApplication(std::vector<std::string> commandLine);
  // Destroys the owned components (the forms) while Application still points here, then
  // clears Application.
  ~TApplication() override;
  std::string ClassName() const override { return "TApplication"; }

  HWND Handle() const { return handle_; }
  void SetHandle(HWND handle) { handle_ = handle; }
  TCustomForm* MainForm() const { return mainForm_; }
  void SetMainForm(TCustomForm* form) { mainForm_ = form; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  // Handles the window messages waiting in the queue, then returns.
  void ProcessMessages();
  // The default error reporting: an error box (mtError, one OK button) with the exception's
  // message; the host's user interface shows it.
  void HandleException(const std::exception& error);
  // Runs a call; an exception that leaves it goes to HandleException. An exception that is no
  // std::exception is reported with the text kUnknownExceptionText.
  void Guard(const std::function<void()>& call);
  static constexpr const char* kUnknownExceptionText = "An exception of an unknown type occurred";

  // The command-line parameters: ParamCount() of them, ParamStr(1) to ParamStr(ParamCount());
  // ParamStr(0) is the program. An index out of range gives "".
  int ParamCount() const;
  std::string ParamStr(int index) const;

 private:
  HWND handle_ = 0;
  TCustomForm* mainForm_ = nullptr;
  std::string title_;
  std::vector<std::string> commandLine_;
};

class CLASSLIB_API TScreen : public TComponent {
 public:
  // Creates the process's screen; sets Screen. Throws EInvalidOperation when one exists.
  TScreen();
  ~TScreen() override;
  std::string ClassName() const override { return "TScreen"; }
  int Cursor() const { return cursor_; }
  // Sets the screen cursor; the host's user interface hears of every change (and of nothing
  // else: setting the cursor it has already tells nobody).
  void SetCursor(int cursor);
  // The form that has the focus, or null.
  TCustomForm* ActiveForm() const { return activeForm_; }
  void SetActiveForm(TCustomForm* form) { activeForm_ = form; }

 private:
  int cursor_ = crDefault;
  TCustomForm* activeForm_ = nullptr;
};

// The process's application object and screen; null until the host creates them.
extern CLASSLIB_API TApplication* Application;
extern CLASSLIB_API TScreen* Screen;

// Runs a user's action as a message loop dispatches it: under Application->Guard, or, when there
// is no application object, directly, so that an exception reaches the caller.
CLASSLIB_API void RunGuarded(const std::function<void()>& call);

// The form a control is on (the control itself when it is a form), or null.
CLASSLIB_API TCustomForm* GetParentForm(const TControl& control);

}  // namespace classlib
