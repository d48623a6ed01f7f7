// A TImage as a window of the own class "QzHostImage": its picture drawn at the top left (or
// stretched to the window for Stretch) over the form's background, which shows through the
// picture's transparent colour for Transparent. A mouse button pressed on it is the image's
// UserMouseDown, with the keys and buttons held.
#include "FormDrawing.h"
#include "NativeKind.h"
#include "classlib/ExtCtrls.h"

namespace qzhost::win32 {

template <>
class NativeOf<classlib::TImage> final : public NativeControl {
 public:
  NativeOf(classlib::TImage& image, FormSite& site) : NativeControl(image, site), image_(image) {}

 private:
  static constexpr char kClass[] = "QzHostImage";

  WindowKind Kind() const override {
    static const bool registered = (RegisterOwnClass(kClass, nullptr), true);
    (void)registered;
    return {kClass, 0, 0, true};
  }

  void SyncState() override {
    SetText(window(), image_.Text());
    InvalidateRect(window(), nullptr, TRUE);
  }

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_PAINT:
        Paint();
        return 0;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        MouseDown(message, wParam, lParam);
        return 0;
      default:
        return NativeControl::HandleMessage(message, wParam, lParam);
    }
  }

  void Paint() {
    const PaintDc dc(window());
    RECT r;
    GetClientRect(window(), &r);
    FillRect(dc.get(), &r, GetSysColorBrush(COLOR_BTNFACE));
    const classlib::TBitmap& bitmap = image_.Picture().Bitmap();
    if (!bitmap.Empty()) {
      RECT dst{0, 0, bitmap.Width(), bitmap.Height()};
      if (image_.Stretch()) dst = r;
      DrawBitmap(dc.get(), bitmap, 0, bitmap.Width(), dst, image_.Transparent(),
                 SystemRgb(COLOR_BTNFACE));
    }
  }

  void MouseDown(UINT message, WPARAM wParam, LPARAM lParam) {
    using classlib::TMouseButton;
    const TMouseButton button = message == WM_LBUTTONDOWN   ? TMouseButton::mbLeft
                                : message == WM_RBUTTONDOWN ? TMouseButton::mbRight
                                                            : TMouseButton::mbMiddle;
    classlib::TShiftState shift = 0;
    if ((wParam & MK_SHIFT) != 0) shift |= classlib::ssShift;
    if ((wParam & MK_CONTROL) != 0) shift |= classlib::ssCtrl;
    if ((wParam & MK_LBUTTON) != 0) shift |= classlib::ssLeft;
    if ((wParam & MK_RBUTTON) != 0) shift |= classlib::ssRight;
    if ((wParam & MK_MBUTTON) != 0) shift |= classlib::ssMiddle;
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    Dispatch([&] { image_.UserMouseDown(button, shift, x, y); });
  }

  classlib::TImage& image_;
};

template std::unique_ptr<NativeControl> MakeNative<classlib::TImage>(classlib::TControl&,
                                                                     FormSite&);

}  // namespace qzhost::win32
