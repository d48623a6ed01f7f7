// Forms, the application object and the screen.
//
// Application and Screen are the one application object and the one screen of the process:
// the class library is a shared library, so the host and every add-in see the same objects.
// The host creates them at start-up (TApplication's constructor sets Application).
#pragma once

#include "classlib/Api.h"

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
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientSize(int width, int height);
  // The size of the frame around the client area: left+right and top (caption bar)+bottom.
  virtual int FrameWidth() const;
  virtual int FrameHeight() const;

  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  bool Modal() const { return modal_; }
  // Shows the form modally: the host's user interface runs its loop until ModalResult is
  // set. Returns the modal result.
  int ShowModal();
  // Shows the form without a modal loop, and hides it again.
  void Show();
  void Hide();
  void Close();

  // The control that has the focus on this form, or null.
  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* control) { activeControl_ = control; }

  // The window's close button: the form closes with mrCancel.
  void UserClose();

  TNotifyEvent OnCreate;
  // Raises OnCreate; form classes call it at the end of their construction.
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
  // program's own (argv[0]) followed by its parameters.
  explicit TApplication(std::vector<std::string> commandLine);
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
  // The default error reporting: an error box with the exception's message.
  void HandleException(const std::exception& error);
  // Runs a call; an exception that leaves it goes to HandleException.
  void Guard(const std::function<void()>& call);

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
  TScreen();
  ~TScreen() override;
  std::string ClassName() const override { return "TScreen"; }
  int Cursor() const { return cursor_; }
  // Sets the screen cursor; the host's user interface hears of every change.
  void SetCursor(int cursor);
  // The form that has the focus, or null.
  TCustomForm* ActiveForm() const { return activeForm_; }
  void SetActiveForm(TCustomForm* form) { activeForm_ = form; }

 private:
  int cursor_ = crDefault;
  TCustomForm* activeForm_ = nullptr;
};

// The process's application object and screen; null until the host creates them.
extern TApplication* Application;
extern TScreen* Screen;

}  // namespace classlib
