// A control of no kind of its own: a plain window of the container class at the control's
// place, enabled and shown as the control is. Its messages are the system's: it shows nothing
// of the control but the form's background.
#include "NativeKind.h"

namespace qzhost::win32 {

template <>
class NativeOf<classlib::TControl> final : public NativeControl {
 public:
  NativeOf(classlib::TControl& control, FormSite& site) : NativeControl(control, site) {}

 private:
  WindowKind Kind() const override { return {ContainerClass()}; }
  void SyncState() override {}
};

template std::unique_ptr<NativeControl> MakeNative<classlib::TControl>(classlib::TControl&,
                                                                       FormSite&);

}  // namespace qzhost::win32
