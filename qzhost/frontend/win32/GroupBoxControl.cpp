// A TGroupBox as a container window: an etched frame with its caption in a gap of the top
// edge, grey while the box is disabled.
#include <string>

#include "NativeKind.h"
#include "classlib/StdCtrls.h"

namespace qzhost::win32 {

template <>
class NativeOf<classlib::TGroupBox> final : public ContainerControl {
 public:
  NativeOf(classlib::TGroupBox& box, FormSite& site) : ContainerControl(box, site) {}

 private:
  void Paint(HDC dc, RECT r) override {
    SelectObject(dc, site().font());
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    RECT frame = r;
    frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    const std::string& caption = control().Text();
    if (!caption.empty()) {
      RECT text{8, 0, r.right - 8, metrics.tmHeight};
      DrawTextA(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_CALCRECT);
      FillRect(dc, &text, GetSysColorBrush(COLOR_BTNFACE));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(IsWindowEnabled(window()) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      DrawTextA(dc, caption.c_str(), -1, &text, DT_SINGLELINE);
    }
  }
};

template std::unique_ptr<NativeControl> MakeNative<classlib::TGroupBox>(classlib::TControl&,
                                                                        FormSite&);

}  // namespace qzhost::win32
