// Message boxes: type and button names, the results of the buttons, MessageDlg through the
// installed user interface and the headless default's answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/Dialogs.h"
#include "classlib/Forms.h"
#include "classlib/UserInterface.h"

namespace classlib {
namespace {

TEST(Dialogs, TypeNames) {
  EXPECT_EQ(MsgDlgTypeName(TMsgDlgType::mtWarning), "warning");
  EXPECT_EQ(MsgDlgTypeName(TMsgDlgType::mtError), "error");
  EXPECT_EQ(MsgDlgTypeName(TMsgDlgType::mtInformation), "information");
  EXPECT_EQ(MsgDlgTypeName(TMsgDlgType::mtConfirmation), "confirmation");
  EXPECT_EQ(MsgDlgTypeName(TMsgDlgType::mtCustom), "custom");
}

// A button set is a mask of bits and carries no order of its own, so the function decides it. The
// third case starts with mbHelp in the code, yet "help" comes out last.
TEST(Dialogs, ButtonNamesComeInTheBoxsOrder) {
  using Names = std::vector<std::string>;
  struct Case {
    TMsgDlgButtons buttons;
    Names names;
  };
  const Case cases[] = {
      {mbYesNoCancel, Names{"yes", "no", "cancel"}},
      {mbOKCancel, Names{"ok", "cancel"}},
      {mbHelp | mbAll | mbIgnore | mbRetry | mbAbort,
       Names{"abort", "retry", "ignore", "all", "help"}},
      {0, Names{}},
      {mbOK | (1u << 12), Names{"ok"}},  // a bit that names no button
  };
  for (const Case& c : cases) EXPECT_EQ(MsgDlgButtonNames(c.buttons), c.names) << c.buttons;
}

// Help has no result that closes a box, hence mrNone. The argument must be exactly one button: two
// bits together, or none, throw.
TEST(Dialogs, ModalResultOfEachButton) {
  const std::pair<TMsgDlgBtn, int> cases[] = {
      {mbYes, mrYes},       {mbNo, mrNo},       {mbOK, mrOk},
      {mbCancel, mrCancel}, {mbAbort, mrAbort}, {mbRetry, mrRetry},
      {mbIgnore, mrIgnore}, {mbAll, mrAll},     {mbHelp, mrNone},
  };
  for (const auto& [button, result] : cases) EXPECT_EQ(ModalResultOf(button), result) << button;
  EXPECT_THROW(ModalResultOf(static_cast<TMsgDlgBtn>(mbYes | mbNo)), Exception);
  EXPECT_THROW(ModalResultOf(static_cast<TMsgDlgBtn>(0)), Exception);
}

// Stands in for a user: it keeps each request for later checks and returns the preset answer at
// once.
class AnsweringUserInterface : public UserInterface {
 public:
  int ShowMessageBox(const MessageBoxRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  void RunModalLoop(TCustomForm&) override {}
  void CursorChanged(int) override {}

  int answer = mrNone;
  std::vector<MessageBoxRequest> requests;
};

TEST(Dialogs, MessageDlgAsksTheInstalledUserInterface) {
  AnsweringUserInterface ui;
  ui.answer = mrNo;
  SetUserInterface(&ui);
  const int result = MessageDlg("Save?", TMsgDlgType::mtConfirmation, mbYesNoCancel, 0);
  // Restored before the checks, because a failing ASSERT_EQ leaves the test at once and the global
  // setting would then still point to the destroyed ui.
  SetUserInterface(nullptr);

  EXPECT_EQ(result, mrNo);
  ASSERT_EQ(ui.requests.size(), 1u);
  EXPECT_EQ(ui.requests[0].text, "Save?");
  EXPECT_EQ(ui.requests[0].type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(ui.requests[0].buttons, mbYesNoCancel);
  EXPECT_EQ(ui.requests[0].helpContext, 0);
  EXPECT_NE(&GetUserInterface(), &ui);  // null restored the headless default
}

// "First" means first in the box's order, not in the expression: mbHelp | mbIgnore gives mrIgnore.
// When no button but Help is left, or none at all, the answer falls back to mrCancel.
TEST(Dialogs, HeadlessDefaultAnswersWithTheFirstButton) {
  // Set explicitly, so that the result does not depend on what ran earlier in the same process.
  SetUserInterface(nullptr);
  struct Case {
    TMsgDlgButtons buttons;
    int result;
  };
  const Case cases[] = {
      {mbYesNoCancel, mrYes},
      {mbOKCancel, mrOk},
      {mbCancel | mbRetry, mrCancel},
      {mbHelp | mbIgnore, mrIgnore},  // Help closes no box
      {mbHelp, mrCancel},
      {0, mrCancel},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageDlg("text", TMsgDlgType::mtInformation, c.buttons, 0), c.result) << c.buttons;
  }
}

}  // namespace
}  // namespace classlib
