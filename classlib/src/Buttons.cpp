#include "classlib/Buttons.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "classlib/Bitmap16.h"
#include "classlib/Forms.h"

namespace classlib {

namespace {

// The standard glyphs, drawn as 18 x 18 patterns of colour letters (see ColourIndex); "." is
// the background, the colour a native view draws as transparent (the bottom-left pixel).
constexpr int kGlyphSize = 18;
using Pattern = std::array<std::string_view, kGlyphSize>;

constexpr Pattern kTickGlyph = {
    "..................", "..................", "..................", "..............G...",
    ".............GG...", "............GGG...", "...........GGG....", "...G......GGG.....",
    "...GG....GGG......", "...GGG..GGG.......", "....GGGGGG........", ".....GGGG.........",
    "......GG..........", "..................", "..................", "..................",
    "..................", "..................",
};
constexpr Pattern kCrossGlyph = {
    "..................", "..................", "..................", "...rr.......rr....",
    "...rrr.....rrr....", "....rrr...rrr.....", ".....rrr.rrr......", "......rrrrr.......",
    ".......rrr........", "......rrrrr.......", ".....rrr.rrr......", "....rrr...rrr.....",
    "...rrr.....rrr....", "...rr.......rr....", "..................", "..................",
    "..................", "..................",
};
constexpr Pattern kQuestionGlyph = {
    "..................", "..................", "......nnnnn.......", ".....nnn..nnn.....",
    ".....nn....nn.....", "...........nn.....", "..........nnn.....", ".........nnn......",
    "........nnn.......", "........nn........", "........nn........", "..................",
    "........nn........", "........nn........", "..................", "..................",
    "..................", "..................",
};
constexpr Pattern kDoorGlyph = {
    "..................", "..................", "...kkkkkkkkkkk....", "...k.........k....",
    "...k.ttttttt.k....", "...k.ttttttt.k....", "...k.ttttttt.k....", "...k.ttttttt.k....",
    "...k.ttttttyyk....", "...k.ttttttyyk....", "...k.ttttttt.k....", "...k.ttttttt.k....",
    "...k.ttttttt.k....", "...k.ttttttt.k....", "...k.ttttttt.k....", "...kkkkkkkkkkk....",
    "..................", "..................",
};
constexpr Pattern kRetryGlyph = {
    "..................", "..................", ".......gggg.......", ".....gggggggg.....",
    "....ggg....ggg....", "...gg........gg...", "...gg.............", "..gg..............",
    "..gg..............", "..gg.........g....", "..gg........ggg...", "...gg......ggggg..",
    "...gg.....ggggggg.", "....ggg......ggg..", ".....gggggggggg...", ".......gggggg.....",
    "..................", "..................",
};
constexpr Pattern kIgnoreGlyph = {
    "..................", "..................", "..................", "..................",
    ".............b....", ".............bb...", ".............bbb..", "..bbbbbbbbbbbbbbb.",
    "..bbbbbbbbbbbbbbbb", "..bbbbbbbbbbbbbbb.", ".............bbb..", ".............bb...",
    ".............b....", "..................", "..................", "..................",
    "..................", "..................",
};
constexpr Pattern kDoubleTickGlyph = {
    "..................", "..................", "..................", "..............G...",
    ".............GG...", "............GGG...", "...........GGG....", ".........G.GG.....",
    "....G...GGGG...G..", "....GG.GGGG...GG..", "....GGGGGG...GGG..", ".....GGGG...GGG...",
    "......GG...GGG....", "..........GGG.....", ".......G.GGG......", ".......GGGG.......",
    "........GG........", "..................",
};

// No letter in ColourIndex yields olive, so a drawn pixel of the first image cannot turn
// transparent. The bottom-left letter of a pattern must stay "." for this to work.
constexpr std::uint8_t kBackground = Bitmap16::kOlive;

// Any letter not listed, "." included, becomes background, so a mistyped letter in a pattern
// leaves a hole and raises no error.
std::uint8_t ColourIndex(char letter) {
  switch (letter) {
    case 'k':
      return Bitmap16::kBlack;
    case 'g':
    case 'G':
      return Bitmap16::kGreen;
    case 'n':
      return Bitmap16::kNavy;
    case 't':
      return Bitmap16::kTeal;
    case 'r':
      return Bitmap16::kRed;
    case 'y':
      return Bitmap16::kYellow;
    case 'b':
      return Bitmap16::kBlue;
    default:
      return kBackground;
  }
}

// A 4-bit .bmp file, file header included, of the pattern's two images side by side: the
// pattern itself and its disabled look.
std::vector<std::uint8_t> GlyphBitmapFile(const Pattern& pattern) {
  // The canvas is 36 x 18 and starts as background; the loops fill columns 0 to 17 with the
  // pattern in colour.
  Bitmap16 canvas(2 * kGlyphSize, kGlyphSize, kBackground);
  for (int y = 0; y < kGlyphSize; ++y) {
    for (int x = 0; x < kGlyphSize; ++x) {
      canvas.Set(x, y,
                 ColourIndex(pattern[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]));
    }
  }
  // Starts at column 18, right of the coloured image. SetKind sets the glyph count to 2 to match
  // these two halves.
  canvas.DrawDisabledShape(pattern, kGlyphSize, 0);
  return canvas.BmpFile(Bitmap16::kResolutionUnset);
}

// What a kind gives its button. A null glyph marks a kind without a standard face; mrNone as the
// result means that the click by itself does not end a modal loop.
struct KindFace {
  const char* caption;
  int modal_result;
  bool is_default;
  bool cancel;
  const Pattern* glyph;
};

// Returns null for bkCustom, otherwise a pointer into a static table, which stays valid. The kind
// is used as an index directly, so it must be one of the enumerators.
const KindFace* FaceOf(TBitBtnKind kind) {
  // In the order of TBitBtnKind, bkCustom first.
  static constexpr KindFace kFaces[] = {
      {nullptr, mrNone, false, false, nullptr},
      {"OK", mrOk, true, false, &kTickGlyph},
      {"Cancel", mrCancel, false, true, &kCrossGlyph},
      {"&Help", mrNone, false, false, &kQuestionGlyph},
      {"&Yes", mrYes, true, false, &kTickGlyph},
      {"&No", mrNo, false, true, &kCrossGlyph},
      {"&Close", mrNone, false, false, &kDoorGlyph},
      {"Abort", mrAbort, false, false, &kCrossGlyph},
      {"&Retry", mrRetry, false, false, &kRetryGlyph},
      {"&Ignore", mrIgnore, false, false, &kIgnoreGlyph},
      {"&All", mrAll, false, false, &kDoubleTickGlyph},
  };
  // Ties the table's 11 rows to bkAll being the last kind, with value 10. It checks the length
  // only: rows in the wrong order would still compile and give buttons each other's faces.
  static_assert(std::size(kFaces) == static_cast<std::size_t>(TBitBtnKind::bkAll) + 1);
  const KindFace& face = kFaces[static_cast<std::size_t>(kind)];
  return face.glyph == nullptr ? nullptr : &face;
}

}  // namespace

// Draws the file anew at each call; bkCustom gives an empty vector.
std::vector<std::uint8_t> StandardGlyphBytes(TBitBtnKind kind) {
  const KindFace* face = FaceOf(kind);
  return face == nullptr ? std::vector<std::uint8_t>{} : GlyphBitmapFile(*face->glyph);
}

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

void TBitBtn::SetKind(TBitBtnKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  if (const KindFace* face = FaceOf(kind)) {
    SetCaption(face->caption);
    SetModalResult(face->modal_result);
    SetDefault(face->is_default);
    SetCancel(face->cancel);
    std::vector<std::uint8_t> bytes = GlyphBitmapFile(*face->glyph);
    glyph_.LoadFromBytes(bytes.data(), bytes.size());
    numGlyphs_ = 2;
  }
  Changed();
}

void TBitBtn::LoadGlyphFromResourceName(HINSTANCE module, const std::string& name) {
  glyph_.LoadFromResourceName(module, name);
  Changed();
}

// The glyph count is left alone: after SetKind(bkOK) it is still 2, so a bitmap with another
// number of images needs SetNumGlyphs as well.
void TBitBtn::LoadGlyphFromBytes(const std::uint8_t* data, std::size_t size) {
  glyph_.LoadFromBytes(data, size);
  Changed();
}

void TBitBtn::ClearGlyph() {
  if (glyph_.Empty()) return;
  glyph_.Clear();
  Changed();
}

void TBitBtn::SetNumGlyphs(int count) {
  count = std::clamp(count, 1, 4);
  if (count == numGlyphs_) return;
  numGlyphs_ = count;
  Changed();
}

void TBitBtn::SetLayout(TButtonLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  Changed();
}

void TBitBtn::SetSpacing(int spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  Changed();
}

void TBitBtn::SetMargin(int margin) {
  if (margin == margin_) return;
  margin_ = margin;
  Changed();
}

// The inherited click comes first, so its effects precede the closing. The kind is read
// afterwards: the button must still exist then, and a kind changed during the click counts.
// Without a parent form nothing is closed.
void TBitBtn::Click() {
  TButton::Click();
  if (kind_ != TBitBtnKind::bkClose) return;
  if (TCustomForm* form = GetParentForm(*this)) form->Close();
}

}  // namespace classlib
