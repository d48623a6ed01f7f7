// Bitmap buttons: push buttons with a glyph beside the caption.
//
// A TBitBtn owns its glyph. Its Kind gives it one of the standard faces: setting a kind other
// than bkCustom sets the kind's caption, glyph, modal result and Default or Cancel flag,
// which code (or a form resource) may change again afterwards.
#pragma once

#include "classlib/Api.h"

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Graphics.h"
#include "classlib/Resources.h"
#include "classlib/StdCtrls.h"

namespace classlib {

enum class TBitBtnKind {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll
};
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class CLASSLIB_API TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* owner);
  std::string ClassName() const override { return "TBitBtn"; }

  TBitBtnKind Kind() const { return kind_; }
  // bkOK: "OK", mrOk, Default; bkCancel: "Cancel", mrCancel, Cancel; bkYes "&Yes" and bkNo
  // "&No" (mrYes, mrNo; Yes is a default, No a cancel button); bkAbort "Abort", bkRetry "&Retry",
  // bkIgnore
  // "&Ignore", bkAll "&All" with their modal results; bkClose "&Close", which closes its
  // form when clicked; bkHelp "&Help". Each comes with a standard glyph of two 18 x 18
  // images (NumGlyphs 2). bkCustom changes nothing.
  void SetKind(TBitBtnKind kind);

  // The picture: NumGlyphs images of equal width side by side (normal, disabled, ...).
  const TBitmap& Glyph() const { return glyph_; }
  void LoadGlyphFromResourceName(HINSTANCE module, const std::string& name);
  void LoadGlyphFromBytes(const std::uint8_t* data, std::size_t size);
  void ClearGlyph();
  int NumGlyphs() const { return numGlyphs_; }
  // 1 to 4; other values are clamped.
  void SetNumGlyphs(int count);

  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);
  // Pixels between glyph and caption; -1 centres them.
  int Spacing() const { return spacing_; }
  void SetSpacing(int spacing);
  // Pixels from the edge to the glyph; -1 centres glyph and caption together.
  int Margin() const { return margin_; }
  void SetMargin(int margin);

  // As TButton::Click; a bkClose button closes its form afterwards.
  void Click() override;

 private:
  TBitBtnKind kind_ = TBitBtnKind::bkCustom;
  TBitmap glyph_;
  int numGlyphs_ = 1;
  TButtonLayout layout_ = TButtonLayout::blGlyphLeft;
  int spacing_ = 4;
  int margin_ = -1;
};

// The standard glyph of a kind as the bytes of a 16-colour .bmp file: two 18 x 18 images side
// by side, normal and disabled. Empty for bkCustom.
CLASSLIB_API std::vector<std::uint8_t> StandardGlyphBytes(TBitBtnKind kind);

}  // namespace classlib
