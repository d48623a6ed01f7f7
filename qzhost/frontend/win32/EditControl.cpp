// A TEdit as an EDIT window scrolling its one line, read-only and limited to MaxLength as the
// edit is. What its user types is the edit's UserType; a text the edit does not take is set
// back.
#include <string>

#include "NativeKind.h"
#include "classlib/StdCtrls.h"

namespace qzhost::win32 {

template <>
class NativeOf<classlib::TEdit> final : public NativeControl {
 public:
  NativeOf(classlib::TEdit& edit, FormSite& site) : NativeControl(edit, site), edit_(edit) {}

 private:
  WindowKind Kind() const override {
    return {"EDIT",
            static_cast<DWORD>(ES_AUTOHSCROLL | WS_TABSTOP | (edit_.ReadOnly() ? ES_READONLY : 0)),
            WS_EX_CLIENTEDGE};
  }

  void SyncState() override {
    SetText(window(), edit_.Text());
    SendMessageA(window(), EM_SETREADONLY, edit_.ReadOnly(), 0);
    SendMessageA(window(), EM_LIMITTEXT, static_cast<WPARAM>(edit_.MaxLength()), 0);
  }

  void Command(UINT code) override {
    if (code == EN_SETFOCUS) {
      TookFocus();
    } else if (code == EN_CHANGE && !site().syncing()) {
      const std::string text = WindowText(window());
      Dispatch([&] { edit_.UserType(text); });
      if (edit_.Text() != text) site().Sync(*this);
    }
  }

  classlib::TEdit& edit_;
};

template std::unique_ptr<NativeControl> MakeNative<classlib::TEdit>(classlib::TControl&, FormSite&);

}  // namespace qzhost::win32
