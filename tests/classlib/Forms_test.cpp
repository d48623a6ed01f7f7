// Forms, the application object and the screen: modal showing, closing, client size, the
// default error reporting, the command line and cursor notifications.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/UserInterface.h"

namespace classlib {
namespace {

// A user interface that records what the class library asks of it and plays a scripted
// user in modal loops.
class ScriptedUserInterface : public UserInterface {
 public:
  // Answers mrOk at once, so a test that triggers a box does not wait; the stored request is what
  // the test inspects afterwards.
  int ShowMessageBox(const MessageBoxRequest& request) override {
    boxes.push_back(request);
    return mrOk;
  }
  // Plays the whole loop as one call of user. When that call returns the loop is over, and an
  // exception from it passes straight through to ShowModal. With no user set, the form's modal
  // result stays as it was.
  void RunModalLoop(TCustomForm& form) override {
    ++modalLoops;
    if (user) user(form);
  }
  void CursorChanged(int cursor) override { cursors.push_back(cursor); }
  void ProcessMessages() override { ++processed; }

  std::function<void(TCustomForm&)> user;  // what the user does while a form is modal
  std::vector<MessageBoxRequest> boxes;
  std::vector<int> cursors;
  int modalLoops = 0;
  int processed = 0;
};

// One application object and screen per test (they are process globals), and the scripted
// user interface installed.
class FormsTest : public ::testing::Test {
 protected:
  // Member initialisers run before this body, so the application and the screen already exist when
  // ui_ is installed.
  FormsTest() { SetUserInterface(&ui_); }
  // The screen and the application go while ui_ is still installed, and the pointer is cleared
  // before ui_ itself is destroyed. A test may have reset either object already; resetting an
  // empty pointer does nothing.
  ~FormsTest() override {
    screen_.reset();
    app_.reset();
    SetUserInterface(nullptr);
  }

  ScriptedUserInterface ui_;
  std::unique_ptr<TApplication> app_ =
      std::make_unique<TApplication>(std::vector<std::string>{"qzhost", "-a", "B c"});
  std::unique_ptr<TScreen> screen_ = std::make_unique<TScreen>();
};

TEST_F(FormsTest, GlobalsPointAtTheOneApplicationAndScreen) {
  EXPECT_EQ(Application, app_.get());
  EXPECT_EQ(Screen, screen_.get());
  // A refused second object must not disturb the globals: both still point at the fixture's
  // objects afterwards.
  EXPECT_THROW(TApplication({"again"}), EInvalidOperation);
  EXPECT_THROW(TScreen(), EInvalidOperation);
  EXPECT_EQ(Application, app_.get());
  EXPECT_EQ(Screen, screen_.get());

  screen_.reset();
  app_.reset();
  EXPECT_EQ(Application, nullptr);
  EXPECT_EQ(Screen, nullptr);
}

TEST_F(FormsTest, ShowModalRunsTheLoopOnAVisibleActiveModalFormAndRestoresAfterwards) {
  // Both forms are locals owned by app_. They are destroyed when the test body ends, before the
  // fixture resets app_, and leave their owner then, so the application does not try to delete a
  // stack object.
  TForm previous(app_.get());
  previous.Show();
  TForm dialog(app_.get());
  dialog.SetModalResult(mrOk);  // a result left from an earlier run does not end the loop
  bool checked = false;
  // The modal state exists just while the loop runs, so it is checked from inside the callback;
  // checked proves afterwards that the callback ran.
  ui_.user = [&](TCustomForm& form) {
    EXPECT_EQ(&form, &dialog);
    EXPECT_EQ(form.ModalResult(), mrNone);
    EXPECT_TRUE(form.Modal());
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(Screen->ActiveForm(), &dialog);
    checked = true;
    form.SetModalResult(mrYes);
  };

  EXPECT_EQ(dialog.ShowModal(), mrYes);
  EXPECT_TRUE(checked);
  EXPECT_EQ(ui_.modalLoops, 1);
  EXPECT_FALSE(dialog.Modal());
  EXPECT_FALSE(dialog.Visible());
  // Hiding the form does not clear the result, so a caller can still read it after ShowModal has
  // returned.
  EXPECT_EQ(dialog.ModalResult(), mrYes);
  EXPECT_EQ(Screen->ActiveForm(), &previous);
}

TEST_F(FormsTest, ClosingAModalFormGivesCancel) {
  struct Case {
    const char* what;
    std::function<void(TCustomForm&)> user;
    int result;
  };
  const Case cases[] = {
      {"Close", [](TCustomForm& f) { f.Close(); }, mrCancel},
      {"close button", [](TCustomForm& f) { f.UserClose(); }, mrCancel},
      {"result set", [](TCustomForm& f) { f.SetModalResult(mrNo); }, mrNo},
  };
  for (const Case& c : cases) {
    // A fresh form per case keeps one case's result from leaking into the next.
    TForm form(nullptr);
    ui_.user = c.user;
    EXPECT_EQ(form.ShowModal(), c.result) << c.what;
  }
}

TEST_F(FormsTest, ExceptionInTheModalLoopLeavesTheFormHiddenAndNotModal) {
  TForm previous(nullptr);
  previous.Show();
  TForm dialog(nullptr);
  // The exception must reach the caller, but ShowModal has to undo its own changes on the way out:
  // the modal flag, the visibility and the active form.
  ui_.user = [](TCustomForm&) { throw Exception("loop failed"); };

  EXPECT_THROW(dialog.ShowModal(), Exception);
  EXPECT_FALSE(dialog.Modal());
  EXPECT_FALSE(dialog.Visible());
  EXPECT_EQ(Screen->ActiveForm(), &previous);

  ui_.user = [](TCustomForm& f) { f.SetModalResult(mrOk); };
  EXPECT_EQ(dialog.ShowModal(), mrOk);  // it can be shown again
}

TEST_F(FormsTest, ShowModalRefusesAVisibleOrDisabledForm) {
  TForm shown(nullptr);
  shown.Show();
  // The refusal comes before the loop starts, hence the count of zero below, and it leaves the
  // form that was already shown on the screen.
  EXPECT_THROW(shown.ShowModal(), EInvalidOperation);
  TForm disabled(nullptr);
  disabled.SetEnabled(false);
  EXPECT_THROW(disabled.ShowModal(), EInvalidOperation);
  EXPECT_EQ(ui_.modalLoops, 0);
  EXPECT_TRUE(shown.Visible());
}

TEST_F(FormsTest, HeadlessUserInterfaceClosesModalFormsWithCancel) {
  // With no interface installed there is nobody to set a result, so ShowModal has to come back by
  // itself instead of waiting.
  SetUserInterface(nullptr);
  TForm form(nullptr);
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_FALSE(form.Visible());
}

TEST_F(FormsTest, NonModalFormShowsHidesAndClosesByHiding) {
  TForm form(nullptr);
  EXPECT_FALSE(form.Visible());  // forms start hidden
  form.Show();
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(Screen->ActiveForm(), &form);
  form.UserClose();
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(Screen->ActiveForm(), nullptr);
  // Outside a modal run, closing by the user hides the form but does not turn the result into
  // mrCancel.
  EXPECT_EQ(form.ModalResult(), mrNone);
}

TEST_F(FormsTest, ClientSizeExcludesTheFrameOfTheBorderStyle) {
  struct Case {
    TFormBorderStyle style;
    int frameWidth, frameHeight;
  };
  const Case cases[] = {
      {TFormBorderStyle::bsNone, 0, 0},        {TFormBorderStyle::bsSingle, 8, 34},
      {TFormBorderStyle::bsSizeable, 8, 34},   {TFormBorderStyle::bsDialog, 8, 34},
      {TFormBorderStyle::bsToolWindow, 8, 26},
  };
  for (const Case& c : cases) {
    TForm form(nullptr);
    form.SetBorderStyle(c.style);
    form.SetClientSize(564, 474);
    // The outer size is the client size plus the frame: bsSingle gives 564 + 8 = 572 by 474 + 34 =
    // 508, while the lower caption of bsToolWindow gives 474 + 26 = 500 high.
    EXPECT_EQ(form.Width(), 564 + c.frameWidth);
    EXPECT_EQ(form.Height(), 474 + c.frameHeight);
    EXPECT_EQ(form.ClientWidth(), 564);
    EXPECT_EQ(form.ClientHeight(), 474);
  }
  TForm tiny(nullptr);
  // A form of 4 by 10 is smaller than its own frame, so the client size stops at 0 instead of
  // going negative.
  tiny.SetBounds(0, 0, 4, 10);
  EXPECT_EQ(tiny.ClientWidth(), 0);
  EXPECT_EQ(tiny.ClientHeight(), 0);
}

// A form class that runs its creation handler at the end of its construction.
class CreatedForm : public TForm {
 public:
  // By the time DoCreate runs, the base, fail_ and created are initialised, so the handler may use
  // them. An exception from it leaves this constructor, which means the destructor of CreatedForm
  // does not run but those of its base and members do.
  CreatedForm(TComponent* owner, bool fail) : TForm(owner), fail_(fail) {
    OnCreate = BindEvent(this, &CreatedForm::FormCreate);
    DoCreate();
  }
  void FormCreate(TObject* sender) {
    if (fail_) throw Exception("FormCreate failed");
    // Stays false if the event passes some other sender, so the flag checks both the call and its
    // argument.
    created = sender == this;
  }
  bool created = false;

 private:
  bool fail_;
};

TEST_F(FormsTest, OnCreateRunsInConstructionAndItsExceptionReachesTheCreator) {
  CreatedForm good(nullptr, false);
  EXPECT_TRUE(good.created);

  try {
    // The result needs no delete: when a constructor throws, the new expression frees the memory
    // itself.
    new CreatedForm(app_.get(), true);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(), "FormCreate failed");
  }
  EXPECT_EQ(app_->ComponentCount(), 0);  // the half-built form left its owner
  // The exception went to the code that created the form and was not also reported in an error
  // box.
  EXPECT_TRUE(ui_.boxes.empty());
}

// A form that notes whether the application object still existed when it was destroyed.
class WatchingForm : public TForm {
 public:
  WatchingForm(TComponent* owner, bool& sawApplication)
      : TForm(owner), sawApplication_(sawApplication) {}
  // Writes through a reference to the test's own variable, because the form no longer exists when
  // the test reads the answer.
  ~WatchingForm() override { sawApplication_ = Application != nullptr; }

 private:
  bool& sawApplication_;
};

TEST_F(FormsTest, ApplicationDestroysItsFormsWhileItIsStillTheApplication) {
  bool sawApplication = false;
  auto* main = new WatchingForm(app_.get(), sawApplication);
  app_->SetMainForm(main);
  // The form is owned by the application, so this deletes it. The flag starts as false, so finding
  // it true shows both that the destructor ran and that the global was not yet cleared.
  app_.reset();
  EXPECT_TRUE(sawApplication);
  EXPECT_EQ(Application, nullptr);
}

TEST_F(FormsTest, DestroyedFormIsNoLongerMainOrActive) {
  auto* form = new TForm(app_.get());
  app_->SetMainForm(form);
  form->Show();
  // The owner must forget a form deleted by hand, or it would delete it a second time when the
  // application goes.
  delete form;
  EXPECT_EQ(app_->MainForm(), nullptr);
  EXPECT_EQ(Screen->ActiveForm(), nullptr);
  EXPECT_EQ(app_->ComponentCount(), 0);
}

TEST_F(FormsTest, GuardReportsEscapingExceptionsAsErrorBoxes) {
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* text;  // null: no box
  };
  const Case cases[] = {
      {"no exception", [] {}, nullptr},
      {"class library exception", [] { throw Exception("Path \"x\" does not exist."); },
       "Path \"x\" does not exist."},
      {"standard exception", [] { throw std::out_of_range("index 7"); }, "index 7"},
      {"unknown exception", [] { throw 42; }, TApplication::kUnknownExceptionText},
  };
  for (const Case& c : cases) {
    ui_.boxes.clear();
    // Guard swallows whatever the call throws. Types with a message show it as it is; the thrown
    // 42 has no text to show, so a fixed one stands in.
    EXPECT_NO_THROW(app_->Guard(c.call)) << c.what;
    if (c.text == nullptr) {
      EXPECT_TRUE(ui_.boxes.empty()) << c.what;
      continue;
    }
    // Stops the test on a wrong count, since the lines below index the first box.
    ASSERT_EQ(ui_.boxes.size(), 1u) << c.what;
    EXPECT_EQ(ui_.boxes[0].text, c.text);
    EXPECT_EQ(ui_.boxes[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(ui_.boxes[0].buttons, mbOK);
    EXPECT_EQ(ui_.boxes[0].helpContext, 0);
  }
}

TEST_F(FormsTest, ParamStrGivesTheCommandLineAndEmptyTextOutOfRange) {
  // The program name is not counted: three strings give two parameters, with index 0 for the name.
  EXPECT_EQ(app_->ParamCount(), 2);
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "qzhost"}, {1, "-a"}, {2, "B c"}, {3, ""}, {-1, ""}};
  for (const auto& [index, text] : cases) EXPECT_EQ(app_->ParamStr(index), text) << index;

  // Only one application may exist at a time, so the fixture's must go before bare is made.
  app_.reset();
  TApplication bare({});
  // An empty command line counts 0 parameters, not -1, although the name is missing too.
  EXPECT_EQ(bare.ParamCount(), 0);
  EXPECT_EQ(bare.ParamStr(0), "");
}

TEST_F(FormsTest, ProcessMessagesGoesToTheUserInterface) {
  app_->ProcessMessages();
  app_->ProcessMessages();
  // Requests are passed on one for one and not merged.
  EXPECT_EQ(ui_.processed, 2);
}

TEST_F(FormsTest, CursorChangesAreReportedOncePerChange) {
  Screen->SetCursor(crDefault);  // already the default
  Screen->SetCursor(crHourGlass);
  Screen->SetCursor(crHourGlass);
  Screen->SetCursor(crDefault);
  // Four calls give two notices, because setting the cursor that is already in place reports
  // nothing.
  EXPECT_EQ(ui_.cursors, (std::vector<int>{crHourGlass, crDefault}));
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

}  // namespace
}  // namespace classlib
