// The kinds of native controls, by the class library's class each shows.
#include <map>
#include <string>

#include "NativeControl.h"
#include "classlib/Buttons.h"
#include "classlib/ClassRegistry.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Grids.h"
#include "classlib/Panel.h"
#include "classlib/StdCtrls.h"

namespace qzhost::win32 {

std::unique_ptr<NativeControl> MakeNativeControl(classlib::TControl& control, FormSite& site) {
  using Make = std::unique_ptr<NativeControl> (*)(classlib::TControl&, FormSite&);
  static const std::map<std::string, Make, std::less<>> kKinds = {
      {"TPanel", MakeNative<classlib::TPanel>},
      {"TGroupBox", MakeNative<classlib::TGroupBox>},
      {"TLabel", MakeNative<classlib::TLabel>},
      {"TButton", MakeNative<classlib::TButton>},
      {"TBitBtn", MakeNative<classlib::TBitBtn>},
      {"TEdit", MakeNative<classlib::TEdit>},
      {"TCheckBox", MakeNative<classlib::TCheckBox>},
      {"TComboBox", MakeNative<classlib::TComboBox>},
      {"TStringGrid", MakeNative<classlib::TStringGrid>},
      {"TImage", MakeNative<classlib::TImage>},
  };
  // The control's class, else the nearest of its registered base classes that has a kind.
  for (const classlib::TClassInfo* c = &classlib::ClassOf(control); c != nullptr; c = c->Base())
    if (const auto kind = kKinds.find(c->Name()); kind != kKinds.end())
      return kind->second(control, site);
  return MakeNative<classlib::TControl>(control, site);
}

}  // namespace qzhost::win32
