// A TPanel as a container window: its outer bevel, its border, its inner bevel (each bevel
// BevelWidth edges deep) and its caption centred in what they leave, in the forms' font.
#include <algorithm>

#include "NativeKind.h"
#include "classlib/Panel.h"

namespace qzhost::win32 {

template <>
class NativeOf<classlib::TPanel> final : public ContainerControl {
 public:
  NativeOf(classlib::TPanel& panel, FormSite& site)
      : ContainerControl(panel, site), panel_(panel) {}

 private:
  void Paint(HDC dc, RECT r) override {
    auto edge = [&](classlib::TPanelBevel bevel) {
      if (bevel == classlib::TPanelBevel::bvNone) return;
      const UINT kind =
          bevel == classlib::TPanelBevel::bvLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
      for (int i = 0; i < std::max(1, panel_.BevelWidth()); ++i) {
        DrawEdge(dc, &r, kind, BF_RECT);
        InflateRect(&r, -1, -1);
      }
    };
    edge(panel_.BevelOuter());
    InflateRect(&r, -panel_.BorderWidth(), -panel_.BorderWidth());
    edge(panel_.BevelInner());
    if (!panel_.Caption().empty()) {
      SelectObject(dc, site().font());
      SetBkMode(dc, TRANSPARENT);
      DrawTextA(dc, panel_.Caption().c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
  }

  classlib::TPanel& panel_;
};

template std::unique_ptr<NativeControl> MakeNative<classlib::TPanel>(classlib::TControl&,
                                                                     FormSite&);

}  // namespace qzhost::win32
