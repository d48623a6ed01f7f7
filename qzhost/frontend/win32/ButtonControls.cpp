// The button controls as BUTTON windows: a TButton as a push button (the default one marked),
// a TBitBtn as an owner-drawn push button with its glyph (the normal image, or the disabled one
// when the glyph has one) beside its caption, a TCheckBox as a check box (its text on the left
// for taLeftJustify). A click on any of them is the control's UserClick.
#include <algorithm>
#include <cstddef>
#include <string>

#include "FormDrawing.h"
#include "NativeKind.h"
#include "classlib/Buttons.h"
#include "classlib/StdCtrls.h"

namespace qzhost::win32 {

namespace {

// What the button windows' notifications do: BN_SETFOCUS focuses the control, BN_CLICKED is
// its user's click.
class ButtonWindow : public NativeControl {
 protected:
  using NativeControl::NativeControl;
  void Command(UINT code) override {
    if (code == BN_SETFOCUS) {
      TookFocus();
    } else if (code == BN_CLICKED && !site().syncing()) {
      Dispatch([this] { control().UserClick(); });
    }
  }
};

}  // namespace

template <>
class NativeOf<classlib::TButton> final : public ButtonWindow {
 public:
  NativeOf(classlib::TButton& button, FormSite& site)
      : ButtonWindow(button, site), button_(button) {}

 private:
  WindowKind Kind() const override {
    return {"BUTTON", static_cast<DWORD>((button_.Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                                         BS_NOTIFY | WS_TABSTOP)};
  }

  void SyncState() override {
    SetText(window(), button_.Caption());
    if (IsDefault() != button_.Default())
      SendMessageA(window(), BM_SETSTYLE, button_.Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
                   TRUE);
  }

  Json Describe() const override {
    Json j = NativeControl::Describe();
    j["default"] = IsDefault();
    return j;
  }

  // The window is the default push button.
  bool IsDefault() const {
    return (GetWindowLongA(window(), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
  }

  classlib::TButton& button_;
};

template <>
class NativeOf<classlib::TBitBtn> final : public ButtonWindow {
 public:
  NativeOf(classlib::TBitBtn& button, FormSite& site)
      : ButtonWindow(button, site), button_(button) {}

 private:
  WindowKind Kind() const override { return {"BUTTON", BS_OWNERDRAW | WS_TABSTOP}; }

  void SyncState() override {
    SetText(window(), button_.Text());
    InvalidateRect(window(), nullptr, TRUE);
  }

  void DrawItem(const DRAWITEMSTRUCT& item) override {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    if (button_.Default() && !disabled) {
      FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      InflateRect(&r, -1, -1);
    }
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    const int offset = pushed ? 1 : 0;
    // The glyph: the normal image, or the disabled one when there is one.
    const classlib::TBitmap& glyph = button_.Glyph();
    const int count = std::max(1, button_.NumGlyphs());
    const int glyphWidth = glyph.Empty() ? 0 : glyph.Width() / count;
    const int glyphHeight = glyph.Empty() ? 0 : glyph.Height();
    SIZE textSize{0, 0};
    const std::string& caption = button_.Caption();
    SelectObject(dc, site().font());
    std::string shown;
    for (std::size_t i = 0; i < caption.size(); ++i) {
      if (caption[i] == '&' && i + 1 < caption.size()) ++i;
      shown += caption[i];
    }
    if (!shown.empty())
      GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &textSize);
    const int spacing = glyphWidth > 0 && !shown.empty() ? std::max(0, button_.Spacing()) : 0;
    const int total = glyphWidth + spacing + textSize.cx;
    int x = r.left + (r.right - r.left - total) / 2 + offset;
    if (glyphWidth > 0) {
      const int image = disabled && count > 1 ? 1 : 0;
      const int y = r.top + (r.bottom - r.top - glyphHeight) / 2 + offset;
      DrawBitmap(dc, glyph, image * glyphWidth, glyphWidth, {x, y, x + glyphWidth, y + glyphHeight},
                 true, SystemRgb(COLOR_BTNFACE), disabled && count == 1);
      x += glyphWidth + spacing;
    }
    if (!caption.empty()) {
      SetBkMode(dc, TRANSPARENT);
      RECT text{x, r.top + offset, x + textSize.cx + 2, r.bottom + offset};
      if (disabled) {
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        OffsetRect(&text, 1, 1);
        DrawTextA(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        OffsetRect(&text, -1, -1);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      } else {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      }
      DrawTextA(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    if ((item.itemState & ODS_FOCUS) != 0) {
      RECT focus = r;
      InflateRect(&focus, -4, -4);
      DrawFocusRect(dc, &focus);
    }
  }

  classlib::TBitBtn& button_;
};

template <>
class NativeOf<classlib::TCheckBox> final : public ButtonWindow {
 public:
  NativeOf(classlib::TCheckBox& check, FormSite& site) : ButtonWindow(check, site), check_(check) {}

 private:
  WindowKind Kind() const override {
    return {"BUTTON",
            static_cast<DWORD>(
                BS_CHECKBOX | BS_NOTIFY | WS_TABSTOP |
                (check_.Alignment() == classlib::TAlignment::taLeftJustify ? BS_LEFTTEXT : 0))};
  }

  void SyncState() override {
    SetText(window(), check_.Caption());
    SendMessageA(window(), BM_SETCHECK, check_.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  }

  Json Describe() const override {
    Json j = NativeControl::Describe();
    j["checked"] = SendMessageA(window(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    return j;
  }

  classlib::TCheckBox& check_;
};

template std::unique_ptr<NativeControl> MakeNative<classlib::TButton>(classlib::TControl&,
                                                                      FormSite&);
template std::unique_ptr<NativeControl> MakeNative<classlib::TBitBtn>(classlib::TControl&,
                                                                      FormSite&);
template std::unique_ptr<NativeControl> MakeNative<classlib::TCheckBox>(classlib::TControl&,
                                                                        FormSite&);

}  // namespace qzhost::win32
