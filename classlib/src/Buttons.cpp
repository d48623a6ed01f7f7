#include "classlib/Buttons.h"

#include <algorithm>
#include <array>
#include <string_view>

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

// The 16 colours of the glyphs' palette, as 0xRRGGBB, in the order of the standard palette.
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr std::uint8_t kBackground = 3;  // olive
constexpr std::uint8_t kShadow = 8;      // grey
constexpr std::uint8_t kHighlight = 15;  // white

std::uint8_t ColourIndex(char letter) {
  switch (letter) {
    case 'k':
      return 0;  // black
    case 'g':
    case 'G':
      return 2;  // green
    case 'n':
      return 4;  // navy
    case 't':
      return 6;  // teal
    case 'r':
      return 9;  // red
    case 'y':
      return 11;  // yellow
    case 'b':
      return 12;  // blue
    default:
      return kBackground;
  }
}

bool Drawn(const Pattern& pattern, int x, int y) {
  if (x < 0 || y < 0) return false;
  return pattern[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != '.';
}

// The pixel of the two-image glyph at column x (0 to 35) and row y (0 at the top): the
// pattern itself, then its disabled look, a grey shape with a white edge below and right.
std::uint8_t GlyphPixel(const Pattern& pattern, int x, int y) {
  if (x < kGlyphSize) {
    return ColourIndex(pattern[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
  }
  x -= kGlyphSize;
  if (Drawn(pattern, x, y)) return kShadow;
  if (Drawn(pattern, x - 1, y - 1)) return kHighlight;
  return kBackground;
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A 4-bit .bmp file, file header included, of the pattern's two images.
std::vector<std::uint8_t> GlyphBitmapFile(const Pattern& pattern) {
  constexpr int kWidth = 2 * kGlyphSize;
  constexpr std::uint32_t kStride = ((kWidth * 4 + 31) / 32) * 4;
  constexpr std::uint32_t kImageSize = kStride * kGlyphSize;
  constexpr std::uint32_t kOffset = 14 + 40 + 4 * kPalette.size();
  std::vector<std::uint8_t> out;
  out.reserve(kOffset + kImageSize);
  out.push_back('B');
  out.push_back('M');
  PutLittleEndian(out, kOffset + kImageSize, 4);
  PutLittleEndian(out, 0, 4);
  PutLittleEndian(out, kOffset, 4);
  PutLittleEndian(out, 40, 4);  // BITMAPINFOHEADER
  PutLittleEndian(out, kWidth, 4);
  PutLittleEndian(out, kGlyphSize, 4);  // positive: rows stored bottom-up
  PutLittleEndian(out, 1, 2);           // planes
  PutLittleEndian(out, 4, 2);           // bits per pixel
  PutLittleEndian(out, 0, 4);           // BI_RGB
  PutLittleEndian(out, kImageSize, 4);
  PutLittleEndian(out, 0, 4);
  PutLittleEndian(out, 0, 4);
  PutLittleEndian(out, kPalette.size(), 4);
  PutLittleEndian(out, 0, 4);
  for (std::uint32_t rgb : kPalette) {
    out.push_back(static_cast<std::uint8_t>(rgb));
    out.push_back(static_cast<std::uint8_t>(rgb >> 8));
    out.push_back(static_cast<std::uint8_t>(rgb >> 16));
    out.push_back(0);
  }
  for (int y = kGlyphSize - 1; y >= 0; --y) {
    std::size_t row_start = out.size();
    for (int x = 0; x < kWidth; x += 2) {
      out.push_back(static_cast<std::uint8_t>((GlyphPixel(pattern, x, y) << 4) |
                                              GlyphPixel(pattern, x + 1, y)));
    }
    out.resize(row_start + kStride, 0);
  }
  return out;
}

struct KindFace {
  const char* caption;
  int modal_result;
  bool is_default;
  bool cancel;
  const Pattern* glyph;
};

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
  static_assert(std::size(kFaces) == static_cast<std::size_t>(TBitBtnKind::bkAll) + 1);
  const KindFace& face = kFaces[static_cast<std::size_t>(kind)];
  return face.glyph == nullptr ? nullptr : &face;
}

}  // namespace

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
    num_glyphs_ = 2;
  }
  Changed();
}

void TBitBtn::LoadGlyphFromResourceName(HINSTANCE module, const std::string& name) {
  glyph_.LoadFromResourceName(module, name);
  Changed();
}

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
  if (count == num_glyphs_) return;
  num_glyphs_ = count;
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

void TBitBtn::Click() {
  TButton::Click();
  if (kind_ != TBitBtnKind::bkClose) return;
  if (TCustomForm* form = GetParentForm(*this)) form->Close();
}

}  // namespace classlib
