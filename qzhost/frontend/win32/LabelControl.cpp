// A TLabel as a static text: aligned as the label is, its accelerator shown (unless the label
// shows '&' as it is), in a font of its own when the label has one, in the label's colour. An
// auto-sized one-line label is as large as its text in the window's font.
#include "FormDrawing.h"
#include "NativeKind.h"
#include "classlib/StdCtrls.h"

namespace qzhost::win32 {

template <>
class NativeOf<classlib::TLabel> final : public NativeControl {
 public:
  NativeOf(classlib::TLabel& label, FormSite& site) : NativeControl(label, site), label_(label) {}

 private:
  WindowKind Kind() const override {
    using classlib::TAlignment;
    DWORD style = label_.Alignment() == TAlignment::taCenter         ? SS_CENTER
                  : label_.Alignment() == TAlignment::taRightJustify ? SS_RIGHT
                  : label_.WordWrap()                                ? SS_LEFT
                                                                     : SS_LEFTNOWORDWRAP;
    if (!label_.ShowAccelChar()) style |= SS_NOPREFIX;
    return {"STATIC", style};
  }

  SIZE Size() override {
    if (!label_.AutoSize() || label_.WordWrap() || label_.Caption().empty())
      return {label_.Width(), label_.Height()};
    MakeOwnFont();
    const WindowDc dc(window());
    HGDIOBJ old = SelectObject(dc.get(), font_ != nullptr ? font_.get() : site().font());
    RECT r{0, 0, 0, 0};
    DrawTextA(dc.get(), label_.Caption().c_str(), -1, &r,
              DT_CALCRECT | DT_SINGLELINE | (label_.ShowAccelChar() ? 0 : DT_NOPREFIX));
    SelectObject(dc.get(), old);
    return {r.right - r.left, r.bottom - r.top};
  }

  void SyncState() override {
    SetText(window(), label_.Caption());
    MakeOwnFont();
    if (font_ != nullptr &&
        reinterpret_cast<HFONT>(SendMessageA(window(), WM_GETFONT, 0, 0)) != font_.get())
      SendMessageA(window(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
  }

  void ColourText(HDC dc) const override {
    const classlib::TColor colour = label_.Font().Color;
    if (colour >= 0) SetTextColor(dc, static_cast<COLORREF>(colour));
  }

  // The label's own font, made once when it does not take its parent's.
  void MakeOwnFont() {
    if (label_.ParentFont() || font_ != nullptr) return;
    const classlib::TFont& f = label_.Font();
    font_ = MakeFont(f.Name, f.Height, f.Style);
  }

  classlib::TLabel& label_;
  Font font_;
};

template std::unique_ptr<NativeControl> MakeNative<classlib::TLabel>(classlib::TControl&,
                                                                     FormSite&);

}  // namespace qzhost::win32
