// The installed user interface of the host, and the headless one used while none is.
#include "classlib/UserInterface.h"

#include "classlib/Forms.h"

namespace classlib {

namespace {

// Answers without a user: a message box with its first button (Help, which closes no box,
// aside; mrCancel for a box without any), a modal form with mrCancel.
class HeadlessUserInterface final : public UserInterface {
 public:
  int ShowMessageBox(const MessageBoxRequest& request) override {
    for (unsigned bit = 1; bit <= mbAll; bit <<= 1) {
      if ((request.buttons & bit) != 0) return ModalResultOf(static_cast<TMsgDlgBtn>(bit));
    }
    return mrCancel;
  }
  void RunModalLoop(TCustomForm& form) override { form.SetModalResult(mrCancel); }
  void CursorChanged(int) override {}
};

UserInterface* installed = nullptr;

}  // namespace

void SetUserInterface(UserInterface* ui) { installed = ui; }

UserInterface& GetUserInterface() {
  static HeadlessUserInterface headless;
  return installed != nullptr ? *installed : headless;
}

}  // namespace classlib
