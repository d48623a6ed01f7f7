// Checks what run-windows-test.sh had qzhost.exe do with its windows (usage: GuiCheck RUN_DIR):
//   * windows.jsonl: every command succeeded; after each "menu" the "native-menu" of the same
//     path shows the same items (hidden ones left out) with the same captions, separators,
//     greying and column breaks; the native clicks opened the project and the unit, and the
//     configuration dialog, which took its commands from the script while open; the
//     screenshot of &File > &Big has 45 item rectangles in columns of 20, 20 and 5; the
//     dialog's screenshots (the list face, the About face) have a window per control where the
//     form's layout puts it; each native-dialog shows what the dialog object before it holds;
//     typing and clicking in the windows reached the controls; the error box was a real
//     message box, Browse... opened the shell's dialog, whose folder reached the directory box;
//     the Cancel button's window closed the dialog; the splash window had the label (and
//     none with -QZNOSPLASH); the hourglass and the arrow were set as real cursors;
//   * the pictures: BMP or PNG files of the reported size that are not blank, with something
//     drawn inside the first item's rectangle; a picture of the main window holds its windows
//     and no more, the desktop between them one colour that no window has (a PNG's transparent
//     one); a menu's picture has the window of each menu on the way, each submenu beside the
//     item that opens it, the items inside the last one; pictures.jsonl took the README's
//     three, the dialog showing the directories as Windows paths on drive C:; in the dialog's
//     pictures each cell of the grid's header that the window shows whole holds its text as
//     its font draws it (compared with a render of the text), from a small inset: no ellipsis;
//   * demo-windows.jsonl equals demo-headless.jsonl, and dialog-windows.jsonl equals
//     dialog-headless.jsonl, line for line;
//   * many.jsonl (40,200 sub-directories, at most 200 live native menus): every command
//     succeeded, the native menus of the first, middle and last sub-directory hold their unit,
//     the native click on the last one's opened it, and the configuration dialog opened and
//     closed after it;
//   * quota.jsonl (at most 2 live native menus): the menus that could not be shown were
//     reported in one message at the start, naming the cap; native-menu of the File menu's
//     submenu failed saying that it could not be shown, the native click of a menu without
//     its window too; the menu tree itself listed and clicked the items, the dialog opened
//     from it, and the session ended as usual;
//   * the prefix has Marlett, the symbol font of the title bars' buttons.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <windows.h>

#include <nlohmann/json.hpp>

#include "PngDecoding.h"

namespace {

using Json = nlohmann::json;
int failures = 0;

void Fail(const std::string& what) {
  ++failures;
  std::cerr << "GuiCheck: " << what << '\n';
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The tree's visible items against the native ones, recursively.
void CompareMenus(const Json& tree, const Json& native, const std::string& where) {
  std::vector<const Json*> shown;
  for (const Json& item : tree)
    if (item["visible"].get<bool>()) shown.push_back(&item);
  if (shown.size() != native.size()) {
    Fail(where + ": " + std::to_string(shown.size()) + " visible items but " +
         std::to_string(native.size()) + " native ones");
    return;
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Json& t = *shown[i];
    const Json& n = native[i];
    const std::string at = where + " > " + t["caption"].get<std::string>();
    if (t["caption"] != n["caption"]) Fail(at + ": native caption " + n["caption"].dump());
    if (t["separator"] != n["separator"]) Fail(at + ": separator differs");
    if (t["enabled"].get<bool>() == n["grayed"].get<bool>()) Fail(at + ": greying differs");
    const bool barBreak = (t["flags"].get<int>() & 32) != 0;
    if (barBreak != n["menubarbreak"].get<bool>()) Fail(at + ": column break differs");
    CompareMenus(t["items"], n.value("items", Json::array()), at);
  }
}

struct Bmp {
  int width = 0, height = 0;
  std::vector<std::uint8_t> data;
  std::uint32_t offset = 0;
  std::optional<std::uint32_t> transparent;  // a PNG's transparent colour, 0xRRGGBB
  std::uint32_t Pixel(int x, int y) const {  // y from the top
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    const std::size_t at = offset + static_cast<std::size_t>(height - 1 - y) * stride + x * 3u;
    return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16);
  }
};

bool ReadBmp(const std::string& path, Bmp& bmp) {
  std::ifstream in(path, std::ios::binary);
  bmp.data.assign(std::istreambuf_iterator<char>(in), {});
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bmp.data.data() + at, 4);
    return v;
  };
  if (bmp.data.size() < 54 || bmp.data[0] != 'B' || bmp.data[1] != 'M') {
    Fail(path + " is no BMP file");
    return false;
  }
  bmp.offset = u32(10);
  bmp.width = static_cast<int>(u32(18));
  bmp.height = static_cast<int>(u32(22));
  const std::size_t stride = (static_cast<std::size_t>(bmp.width) * 3 + 3) & ~std::size_t{3};
  if (bmp.data[28] != 24 || bmp.data.size() < bmp.offset + stride * bmp.height) {
    Fail(path + ": not a whole 24-bit picture");
    return false;
  }
  return true;
}

// Reads path, a PNG file, into bmp (as 24-bit rows, the BMP reader's layout); fails the check
// when it is no PNG of the kind qzhost writes or is damaged.
bool ReadPng(const std::string& path, Bmp& bmp) {
  std::ifstream file(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(file)), {});
  testsupport::DecodedPng png;
  try {
    png = testsupport::DecodePng(data);
  } catch (const std::exception& error) {
    Fail(path + ": " + error.what());
    return false;
  }
  // Into the BMP reader's layout: bottom-up rows of blue, green, red, each a multiple of 4 bytes.
  const std::size_t stride = static_cast<std::size_t>(png.width) * 3;
  const std::size_t bmpStride = (stride + 3) & ~std::size_t{3};
  bmp.width = png.width;
  bmp.height = png.height;
  bmp.offset = 0;
  bmp.transparent = png.transparent;
  bmp.data.assign(bmpStride * static_cast<std::size_t>(png.height), 0);
  for (int y = 0; y < png.height; ++y) {
    const std::uint8_t* row = png.rgb.data() + static_cast<std::size_t>(y) * stride;
    std::uint8_t* out = bmp.data.data() + static_cast<std::size_t>(png.height - 1 - y) * bmpStride;
    for (std::size_t x = 0; x < stride; x += 3) {
      out[x] = row[x + 2];
      out[x + 1] = row[x + 1];
      out[x + 2] = row[x];
    }
  }
  return true;
}

// Distinct colours in a rectangle of the picture.
std::size_t Colours(const Bmp& bmp, int left, int top, int right, int bottom) {
  std::set<std::uint32_t> seen;
  for (int y = std::max(top, 0); y < std::min(bottom, bmp.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, bmp.width); ++x)
      seen.insert(bmp.Pixel(x, y));
  return seen.size();
}

void CheckBehind(const std::string& path, const Bmp& bmp, const Json& windows);

void CheckPicture(const std::string& path, const Json& shot) {
  Bmp bmp;
  const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
  if (!(png ? ReadPng(path, bmp) : ReadBmp(path, bmp))) return;
  if (bmp.width != shot["width"].get<int>() || bmp.height != shot["height"].get<int>())
    Fail(path + ": " + std::to_string(bmp.width) + " x " + std::to_string(bmp.height) +
         ", not the size reported");
  if (Colours(bmp, 0, 0, bmp.width, bmp.height) < 3) Fail(path + " is blank");
  if (shot.contains("items") && !shot["items"].empty()) {
    const Json& r = shot["items"][0];
    if (Colours(bmp, r["left"], r["top"], r["right"], r["bottom"]) < 2)
      Fail(path + ": nothing is drawn where the first item is");
  }
  if (shot.contains("windows")) CheckBehind(path, bmp, shot["windows"]);
}

bool Inside(const Json& r, int x, int y) {
  return x >= r["left"].get<int>() && x < r["right"].get<int>() && y >= r["top"].get<int>() &&
         y < r["bottom"].get<int>();
}

// The picture of the main window (and its open menus) is the rectangle around their windows;
// what lies in none of them is one colour, transparent in a PNG, that no window's pixel has.
void CheckBehind(const std::string& path, const Bmp& bmp, const Json& windows) {
  int left = bmp.width, top = bmp.height, right = 0, bottom = 0;
  for (const Json& w : windows) {
    left = std::min(left, w["left"].get<int>());
    top = std::min(top, w["top"].get<int>());
    right = std::max(right, w["right"].get<int>());
    bottom = std::max(bottom, w["bottom"].get<int>());
  }
  if (left != 0 || top != 0 || right != bmp.width || bottom != bmp.height)
    Fail(path + ": the picture is not the rectangle around its windows");
  std::set<std::uint32_t> behind, inWindows;
  for (int y = 0; y < bmp.height; ++y)
    for (int x = 0; x < bmp.width; ++x) {
      const bool inside = std::any_of(windows.begin(), windows.end(),
                                      [&](const Json& w) { return Inside(w, x, y); });
      (inside ? inWindows : behind).insert(bmp.Pixel(x, y));
    }
  if (behind.empty()) {
    if (bmp.transparent) Fail(path + ": a transparent colour where the windows fill the picture");
    return;
  }
  if (behind.size() != 1) {
    Fail(path + ": the desktop between the windows is not filled with one colour");
    return;
  }
  if (inWindows.count(*behind.begin()) != 0)
    Fail(path + ": a window's pixel has the colour of the desktop between the windows");
  const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
  if (png && bmp.transparent != *behind.begin())
    Fail(path + ": the desktop between the windows is not transparent");
}

// A menu's picture: the main window's and each open menu's window, down to the one whose items
// are reported; each submenu beside its parent menu, below the item that opens it starting; the
// items inside the last menu's window; of the main window only the part from its left edge to
// the menus' right edge, where the picture ends.
void CheckCascade(const Json& shot) {
  const Json& windows = shot["windows"];
  const std::size_t menus = shot["menu"].size();
  if (windows.size() != menus + 1) {
    Fail(shot["file"].get<std::string>() + ": " + std::to_string(windows.size()) +
         " windows for a path of " + std::to_string(menus));
    return;
  }
  int menusRight = 0;
  for (std::size_t i = 1; i < windows.size(); ++i)
    menusRight = std::max(menusRight, windows[i]["right"].get<int>());
  if (shot["width"].get<int>() != menusRight || windows[0]["right"].get<int>() != menusRight)
    Fail(shot["file"].get<std::string>() + ": the picture is " + shot["width"].dump() +
         " wide and holds the main window up to " + windows[0]["right"].dump() +
         ", not up to the menus' right edge at " + std::to_string(menusRight));
  for (std::size_t i = 2; i < windows.size(); ++i) {
    const Json& parent = windows[i - 1];
    const Json& sub = windows[i];
    // Beside the parent menu (the frames may overlap by a few pixels), and not above it.
    if (sub["left"].get<int>() < parent["right"].get<int>() - 8 ||
        sub["top"].get<int>() < parent["top"].get<int>())
      Fail(shot["file"].get<std::string>() + ": submenu " + std::to_string(i - 1) +
           " is not beside the menu that opens it");
  }
  const Json& last = windows.back();
  for (const Json& item : shot["items"])
    if (!Inside(last, item["left"], item["top"]) ||
        !Inside(last, item["right"].get<int>() - 1, item["bottom"].get<int>() - 1))
      Fail(shot["file"].get<std::string>() + ": item " + item["caption"].get<std::string>() +
           " lies outside its menu's window");
}

// The items in columns of the expected sizes (one left edge each, left to right, not
// overlapping), each going down without overlaps.
void CheckColumns(const Json& items, const std::vector<std::size_t>& expected) {
  std::vector<std::vector<const Json*>> columns;
  for (const Json& item : items) {
    if (item["right"].get<int>() <= item["left"].get<int>() ||
        item["bottom"].get<int>() <= item["top"].get<int>())
      Fail("an empty rectangle for " + item["caption"].get<std::string>());
    if (columns.empty() || item["left"] != (*columns.back().front())["left"])
      columns.emplace_back();
    columns.back().push_back(&item);
  }
  std::vector<std::size_t> sizes;
  for (const auto& column : columns) sizes.push_back(column.size());
  if (sizes != expected) {
    std::string text, want;
    for (std::size_t n : sizes) text += std::to_string(n) + " ";
    for (std::size_t n : expected) want += std::to_string(n) + " ";
    Fail("the menu's columns hold " + text + "items, not " + want);
    return;
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c > 0 &&
        (*columns[c].front())["left"].get<int>() < (*columns[c - 1].front())["right"].get<int>())
      Fail("column " + std::to_string(c + 1) + " overlaps the one before it");
    for (std::size_t i = 1; i < columns[c].size(); ++i)
      if ((*columns[c][i])["top"].get<int>() < (*columns[c][i - 1])["bottom"].get<int>())
        Fail("item " + (*columns[c][i])["caption"].get<std::string>() +
             " is not below the one before it");
  }
  if ((*columns[0].front())["top"] != (*columns[1].front())["top"])
    Fail("the second column does not start at the top");
}

// Where a control of a "dialog" object lies in its form's client area, and whether it and all
// its parents are visible.
struct Placed {
  int left = 0, top = 0;
  bool visible = true;
};
Placed PlaceOf(const Json& controls, const std::string& name) {
  Placed p;
  for (std::string at = name; controls.contains(at);) {
    const Json& c = controls[at];
    p.left += c["left"].get<int>();
    p.top += c["top"].get<int>();
    p.visible = p.visible && c["visible"].get<bool>();
    at = c["parent"].is_string() ? c["parent"].get<std::string>() : "";
  }
  return p;
}

// The form's screenshot: each control's window where the form's layout puts it (labels, which
// size to their text, and combo boxes, whose closed height is the system's, by their corner
// and, for combo boxes, width), shown as the form shows it.
void CheckLayout(const Json& shot, const Json& dialog) {
  const Json& model = dialog["controls"];
  int compared = 0;
  for (const auto& [name, native] : shot["controls"].items()) {
    if (!model.contains(name)) {
      Fail("the screenshot has a window for " + name + ", which the form does not have");
      continue;
    }
    const Json& m = model[name];
    const std::string cls = m["class"].get<std::string>();
    const Placed p = PlaceOf(model, name);
    const std::string at = "the window of " + name;
    if (native["left"].get<int>() != p.left || native["top"].get<int>() != p.top)
      Fail(at + " is at " + native["left"].dump() + "," + native["top"].dump() + ", not " +
           std::to_string(p.left) + "," + std::to_string(p.top));
    if (cls != "TLabel" && native["width"] != m["width"])
      Fail(at + " is " + native["width"].dump() + " wide, not " + m["width"].dump());
    if (cls != "TLabel" && cls != "TComboBox" && native["height"] != m["height"])
      Fail(at + " is " + native["height"].dump() + " high, not " + m["height"].dump());
    if (native["visible"].get<bool>() != p.visible) Fail(at + ": shown differs from the form");
    ++compared;
  }
  if (compared < 30)
    Fail("the dialog's screenshot has only " + std::to_string(compared) + " control windows");
}

// The form's windows against the form's state: enabled and shown flags, texts, checks, the
// combo box and the grid's rows, columns and selection.
void CheckNativeDialog(const Json& native, const Json& dialog, const std::string& when) {
  const Json& model = dialog["controls"];
  if (native["mainWindowEnabled"].get<bool>())
    Fail(when + ": the main window takes input under the modal form");
  for (const auto& [name, n] : native["controls"].items()) {
    const Json& m = model[name];
    const std::string at = when + ": " + name;
    if (n["enabled"] != m["enabled"]) Fail(at + ": enabled differs");
    if (n["visible"].get<bool>() != PlaceOf(model, name).visible) Fail(at + ": shown differs");
    const std::string cls = m["class"].get<std::string>();
    if (cls == "TEdit" && n["text"] != m["text"])
      Fail(at + ": the window shows " + n["text"].dump() + ", the edit holds " + m["text"].dump());
    if (cls == "TCheckBox" && n["checked"] != m["checked"]) Fail(at + ": checked differs");
    if ((cls == "TButton" || cls == "TCheckBox" || cls == "TGroupBox") && n["text"] != m["caption"])
      Fail(at + ": caption differs");
    if (cls == "TComboBox" &&
        (n["items"] != m["items"] || n["itemIndex"] != m["itemIndex"] || n["text"] != m["text"]))
      Fail(at + ": the combo box differs");
    if (cls == "TStringGrid") {
      const Json& cells = m["cells"];
      const int fixed = m["fixedRows"].get<int>();
      if (n["columns"] != cells[0]) Fail(at + ": the header differs from row 0");
      if (n["widths"] != m["colWidths"]) Fail(at + ": column widths differ");
      Json rows = Json::array();
      for (std::size_t r = static_cast<std::size_t>(fixed); r < cells.size(); ++r)
        rows.push_back(cells[r]);
      if (n["rows"] != rows) Fail(at + ": the rows differ from the cells");
      if (n["selected"].get<int>() != m["selectedRow"].get<int>() - fixed)
        Fail(at + ": the selected row differs");
      if (!n["fullRowSelect"].get<bool>()) Fail(at + ": rows are not selected whole");
    }
  }
}

// GDI's objects for the checks that ask Windows (fonts, renders), each freed with its owner.
struct DcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;
struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
template <class Handle>
using GdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;
// An object selected into a DC for a scope.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
  ~Selected() { SelectObject(dc_, old_); }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A colour's brightness, 0 to 255, of 0xRRGGBB.
int Brightness(std::uint32_t rgb) {
  return static_cast<int>((((rgb >> 16) & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)) / 10);
}

// The pixels of some text on a background: where they are nearer the text's colour than the
// background's, cut to the box around them.
struct Ink {
  int left = 0, top = 0, width = 0, height = 0;  // the box, where the pixels were taken
  std::vector<bool> at;                          // in the box, top row first
  std::size_t count = 0;
};
template <class PixelAt>
Ink InkOf(int left, int top, int right, int bottom, std::uint32_t background, std::uint32_t text,
          PixelAt pixel) {
  const int from = Brightness(background);
  const int half = std::abs(Brightness(text) - from) / 2;
  auto inked = [&](int x, int y) { return std::abs(Brightness(pixel(x, y)) - from) > half; };
  int l = right, t = bottom, r = left, b = top;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (inked(x, y)) {
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x + 1);
        b = std::max(b, y + 1);
      }
  Ink ink;
  if (r <= l) return ink;
  ink.left = l;
  ink.top = t;
  ink.width = r - l;
  ink.height = b - t;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      ink.at.push_back(inked(x, y));
      ink.count += ink.at.back() ? 1 : 0;
    }
  return ink;
}

// text as Windows draws it at 0, 0 in the font that a native-dialog object describes (face,
// height, weight, italic), in colour text on background: its ink in the box of its extent.
// Nothing when Windows draws nothing.
std::optional<Ink> RenderText(const std::string& text, const Json& font, std::uint32_t background,
                              std::uint32_t colour) {
  const MemoryDc dc(CreateCompatibleDC(nullptr));
  const GdiObject<HFONT> made(CreateFontA(
      font["height"].get<int>(), 0, 0, 0, font["weight"].get<int>(), font["italic"].get<bool>(),
      FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
      DEFAULT_PITCH | FF_DONTCARE, font["face"].get<std::string>().c_str()));
  if (dc == nullptr || made == nullptr) return std::nullopt;
  const Selected selectedFont(dc.get(), made.get());
  SIZE size{};
  const int length = static_cast<int>(text.size());
  if (!GetTextExtentPoint32A(dc.get(), text.c_str(), length, &size) || size.cx <= 0) return {};
  // Room for glyphs that reach past the extent (an italic's overhang).
  const int width = size.cx + 8, height = size.cy;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const GdiObject<HBITMAP> bitmap(
      CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (bitmap == nullptr || bits == nullptr) return std::nullopt;
  const Selected selectedBitmap(dc.get(), bitmap.get());
  auto colourRef = [](std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  };
  const GdiObject<HBRUSH> brush(CreateSolidBrush(colourRef(background)));
  const RECT all{0, 0, width, height};
  FillRect(dc.get(), &all, brush.get());
  SetBkMode(dc.get(), TRANSPARENT);
  SetTextColor(dc.get(), colourRef(colour));
  TextOutA(dc.get(), 0, 0, text.c_str(), length);
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);  // 0x00RRGGBB each
  return InkOf(0, 0, width, height, background, colour, [&](int x, int y) {
    return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF;
  });
}

// The most frequent colour in a rectangle of the picture.
std::uint32_t Background(const Bmp& bmp, int left, int top, int right, int bottom) {
  std::map<std::uint32_t, int> seen;
  for (int y = std::max(top, 0); y < std::min(bottom, bmp.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, bmp.width); ++x) ++seen[bmp.Pixel(x, y)];
  std::uint32_t most = 0;
  int count = 0;
  for (const auto& [colour, n] : seen)
    if (n > count) {
      most = colour;
      count = n;
    }
  return most;
}

// The grid's header in a picture of the form: each of its cells that the window shows whole
// (the headerCells of the native-dialog object before the picture) shows its text whole, as
// its font draws it, from a small inset, as a string grid draws its cells: no ellipsis, no
// letters cut off. Returns whether the picture had the grid to check.
bool CheckHeaderTexts(const std::string& path, const Json& shot, const Json& grid) {
  if (!grid.is_object() || !grid["visible"].get<bool>()) return false;
  Bmp bmp;
  const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
  if (!(png ? ReadPng(path, bmp) : ReadBmp(path, bmp))) return true;
  const Json& placed = shot["controls"]["RegStrGrid"];
  const int originX = shot["client"]["left"].get<int>() + placed["left"].get<int>();
  const int originY = shot["client"]["top"].get<int>() + placed["top"].get<int>();
  const std::uint32_t textColour = GetSysColor(COLOR_BTNTEXT);
  const std::uint32_t text =
      ((textColour & 0xFF) << 16) | (textColour & 0xFF00) | ((textColour >> 16) & 0xFF);
  int whole = 0;
  for (std::size_t c = 0; c < grid["columns"].size(); ++c) {
    const Json& cell = grid["headerCells"][c];
    const int cellLeft = originX + cell["left"].get<int>();
    const int cellTop = originY + cell["top"].get<int>();
    const int cellRight = originX + cell["right"].get<int>();
    const int cellBottom = originY + cell["bottom"].get<int>();
    // A cell that the window shows only in part (the scroll bar shows the rest) is not checked.
    if (cellRight - cellLeft != grid["widths"][c].get<int>()) continue;
    ++whole;
    const std::string title = grid["columns"][c].get<std::string>();
    const std::string at = path + ": the header's cell " + std::to_string(c) + " ('" + title + "')";
    // Inside the cell's edges.
    const int left = cellLeft + 1, top = cellTop + 1, right = cellRight - 1,
              bottom = cellBottom - 1;
    const std::uint32_t background = Background(bmp, left, top, right, bottom);
    const Ink shown = InkOf(left, top, right, bottom, background, text,
                            [&](int x, int y) { return bmp.Pixel(x, y); });
    const std::optional<Ink> drawn = RenderText(title, grid["headerFont"], background, text);
    if (!drawn) {
      Fail(at + ": Windows does not draw it in " + grid["headerFont"].dump());
      continue;
    }
    if (shown.count == 0) {
      Fail(at + " shows no text");
      continue;
    }
    std::size_t differ = 0;
    if (shown.width != drawn->width || shown.height != drawn->height) {
      differ = std::max(shown.count, drawn->count);
    } else {
      for (std::size_t i = 0; i < shown.at.size(); ++i) differ += shown.at[i] != drawn->at[i];
    }
    if (differ > std::max<std::size_t>(2, drawn->count / 50)) {
      Fail(at + " does not show its text whole as its font draws it: " +
           std::to_string(shown.width) + " x " + std::to_string(shown.height) +
           " pixels of ink where the text has " + std::to_string(drawn->width) + " x " +
           std::to_string(drawn->height) + ", " + std::to_string(differ) + " pixels differ");
      continue;
    }
    const int inset = shown.left - drawn->left - cellLeft;
    if (inset < 1 || inset > 4)
      Fail(at + ": its text starts " + std::to_string(inset) +
           " pixels into the cell, not at a grid cell's small inset");
  }
  // The form's widths (120, 200 and 30s) leave the first five cells whole in the window.
  if (whole < 5)
    Fail(path + ": the window shows only " + std::to_string(whole) +
         " of the header's cells whole");
  return true;
}

// The face that Windows gives for a font asked for by name: another one when the prefix does
// not have it.
std::string FaceGiven(const char* name, BYTE charset) {
  const MemoryDc dc(CreateCompatibleDC(nullptr));
  const GdiObject<HFONT> font(CreateFontA(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset,
                                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                          DEFAULT_PITCH, name));
  if (dc == nullptr || font == nullptr) return "no font at all";
  const Selected selected(dc.get(), font.get());
  char face[LF_FACESIZE] = {};
  GetTextFaceA(dc.get(), sizeof face, face);
  return face;
}

// The session over 40,200 sub-directories (200 of 200) with at most 200 live native menus.
void CheckManyMenus(const std::string& run) {
  std::set<std::string> opened;
  bool clicked = false, dialogOpened = false, dialogClosed = false, ended = false;
  for (const std::string& line : Lines(run + "/many.jsonl")) {
    const Json o = Json::parse(line, nullptr, false);
    if (!o.is_object()) continue;
    const std::string type = o.value("type", "");
    if (type == "error") Fail("many: error: " + o["message"].get<std::string>());
    if (type == "done" && !o["ok"].get<bool>())
      Fail("many: failed: " + o["command"].get<std::string>());
    if (type == "native-menu") {
      const Json& items = o["items"];
      if (items.size() != 1 || items[0]["caption"] != "unit" || items[0]["id"].get<int>() == 0)
        Fail("many: native-menu " + o["path"].dump() +
             " does not hold the unit: " + items.dump().substr(0, 300));
      else
        opened.insert(o["path"][o["path"].size() - 2].get<std::string>() + "\\" +
                      o["path"].back().get<std::string>());
    }
    if (type == "open-file" && o["ok"].get<bool>() &&
        o["path"].get<std::string>().ends_with("G199\\S199\\Unit.pas"))
      clicked = true;
    if (type == "modal-open" && o["form"] == "ConfigAboutFRM" && clicked) dialogOpened = true;
    if (type == "modal-close" && dialogOpened) dialogClosed = true;
    if (type == "release") ended = true;
  }
  if (opened != std::set<std::string>{"G000\\S000", "G100\\S100", "G199\\S199"})
    Fail("many: the native menus of G000\\S000, G100\\S100 and G199\\S199 did not all open");
  if (!clicked) Fail("many: the native click on G199\\S199's unit did not open it");
  if (!dialogOpened || !dialogClosed)
    Fail("many: the configuration dialog did not open and close after the native click");
  if (!ended) Fail("many: the session did not end as usual");
}

// The session with at most 2 live native menus.
void CheckMenuQuota(const std::string& run) {
  int reports = 0, commandErrors = 0;
  bool started = false, listed = false, opened = false, dialog = false, ended = false;
  bool fileShown = false;
  for (const std::string& line : Lines(run + "/quota.jsonl")) {
    const Json o = Json::parse(line, nullptr, false);
    if (!o.is_object()) continue;
    const std::string type = o.value("type", "");
    if (type == "done") started = true;
    if (type == "error") {
      const std::string message = o["message"].get<std::string>();
      if (!started) {
        ++reports;
        if (message.find("could not be shown") == std::string::npos ||
            message.find("limit of 2 live native menus") == std::string::npos ||
            message.find("&Edit") == std::string::npos)
          Fail("quota: the start's report does not name the menus and the cap: " + message);
      } else if (message.find("native-menu") != std::string::npos ||
                 message.find("native-click") != std::string::npos) {
        ++commandErrors;
        if (message.find("could not be shown") == std::string::npos)
          Fail("quota: a native command's error does not say what could not be shown: " + message);
      } else if (message.find("limit of 2 live native menus") == std::string::npos) {
        Fail("quota: error: " + message);
      }
    }
    if (type == "native-menu" && o["path"] == Json::array({"&File"})) {
      // Shown, with the directory menu greyed for want of its submenu.
      for (const Json& item : o["items"])
        if (item["caption"] == "M&ixed" && item["grayed"].get<bool>() && !item.contains("items"))
          fileShown = true;
    }
    if (type == "menu" && o["path"] == Json::array({"&File", "M&ixed"}) && o["items"].size() == 2)
      listed = true;
    if (type == "open-project" && o["ok"].get<bool>()) opened = true;
    if (type == "modal-open" && o["form"] == "ConfigAboutFRM") dialog = true;
    if (type == "release") ended = true;
  }
  if (reports != 1)
    Fail("quota: expected one report of the menus the start could not show, saw " +
         std::to_string(reports));
  if (!fileShown) Fail("quota: the File menu did not show its directory menu greyed");
  if (commandErrors != 2)
    Fail("quota: expected native-menu and native-click to fail, saw " +
         std::to_string(commandErrors) + " such errors");
  if (!listed || !opened || !dialog)
    Fail("quota: the menu tree did not list, click and open the dialog under the cap");
  if (!ended) Fail("quota: the session did not end as usual");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: GuiCheck RUN_DIR\n";
    return 2;
  }
  const std::string run = argv[1];
  // The title bars' buttons draw their symbols in Marlett: without it in the prefix they come
  // out as the letters that stand for them.
  if (const std::string face = FaceGiven("Marlett", SYMBOL_CHARSET); face != "Marlett")
    Fail("the caption buttons' symbol font Marlett is not in the Wine prefix (" + face +
         " stands in for it)");
  std::map<std::string, Json> lastMenu;  // by path
  int nativeMenus = 0, shots = 0;
  bool openedProject = false, openedUnit = false, dialogOpened = false, dialogClosed = false;
  bool dialogShown = false;
  Json lastDialog, firstDialog, lastNativeDialog;
  int headerChecks = 0;
  int layouts = 0, nativeDialogs = 0, nativeWindows = 0;
  bool typedReachedModel = false, boxShown = false, folderShown = false, browsed = false;
  bool closedNatively = false, splashChecked = false, cursorChecked = false;
  for (const std::string& line : Lines(run + "/windows.jsonl")) {
    Json o = Json::parse(line, nullptr, false);
    if (o.is_discarded() || !o.is_object()) {
      Fail("not a JSON object: " + line);
      continue;
    }
    const std::string type = o.value("type", "");
    if (type == "error") Fail("error: " + o["message"].get<std::string>());
    if (type == "done" && !o["ok"].get<bool>()) Fail("failed: " + o["command"].get<std::string>());
    if (type == "menu") lastMenu[o["path"].dump()] = o["items"];
    if (type == "native-menu") {
      ++nativeMenus;
      const auto it = lastMenu.find(o["path"].dump());
      if (it == lastMenu.end())
        Fail("native-menu " + o["path"].dump() + " without a menu before it");
      else
        CompareMenus(it->second, o["items"], o["path"].dump());
    }
    if (type == "open-project" && o["path"].get<std::string>().ends_with("Hello.dpr"))
      openedProject = o["ok"].get<bool>();
    if (type == "open-file" && o["path"].get<std::string>().ends_with("Inner.pas"))
      openedUnit = o["ok"].get<bool>();
    if (type == "modal-open") dialogOpened = true;
    if (type == "dialog" && dialogOpened && !dialogClosed) {
      dialogShown = true;
      lastDialog = o;
      const Json& c = o["controls"];
      // native-input typed into the caption box and clicked the first check box: the edit, the
      // box and the buttons' state followed.
      if (firstDialog.is_null()) firstDialog = o;
      if (c["CaptionEBX"]["text"] == "Typed" && c["UpdateBTN"]["enabled"].get<bool>() &&
          !c["NewBTN"]["enabled"].get<bool>() &&
          c["DprXBX"]["checked"] != firstDialog["controls"]["DprXBX"]["checked"])
        typedReachedModel = true;
      if (c["DirEBX"]["text"].get<std::string>().ends_with("Mixed")) browsed = true;
    }
    if (type == "modal-close" && dialogOpened) {
      dialogClosed = true;
      closedNatively = o["result"] == 2;
    }
    if (type == "native-dialog") {
      ++nativeDialogs;
      lastNativeDialog = o;
      if (lastDialog.is_null())
        Fail("native-dialog without a dialog before it");
      else
        CheckNativeDialog(o, lastDialog, "native-dialog " + std::to_string(nativeDialogs));
    }
    if (type == "native-window") {
      ++nativeWindows;
      std::string texts;
      bool tree = false, icon = false;
      for (const Json& c : o["controls"]) {
        texts += c["text"].get<std::string>() + "|";
        if (c["class"] == "SysTreeView32") tree = true;
        if (c.value("icon", false)) icon = true;
      }
      if (texts.find("does not exist") != std::string::npos &&
          texts.find("OK") != std::string::npos && icon && o["caption"] == "Error")
        boxShown = true;
      if (tree && o["caption"] == "Select a directory...") folderShown = true;
    }
    if (type == "native-splash") {
      bool label = false;
      for (const Json& c : o["controls"])
        label = label || (c["class"] == "TImage" && c["left"] == 6 &&
                          c["top"].get<int>() == o["height"].get<int>() - 67 && c["width"] == 300 &&
                          c["height"] == 30 && c["picture"].is_object());
      splashChecked = o["shown"].get<bool>() && label;
    }
    if (type == "native-cursor") {
      const Json& changes = o["changes"];
      cursorChecked = changes.size() >= 2 && changes[0]["native"] == "wait" &&
                      changes[1]["native"] == "arrow" && changes[0]["set"].get<bool>() &&
                      changes[1]["set"].get<bool>();
    }
    if (type == "screenshot") {
      ++shots;
      const std::string file = o["file"].get<std::string>();
      CheckPicture(file, o);
      if (o.contains("items")) {
        CheckColumns(o["items"], {20, 20, 5});
        CheckCascade(o);
      }
      if (o.contains("controls")) {
        ++layouts;
        if (lastDialog.is_null())
          Fail("a form's screenshot without a dialog before it");
        else
          CheckLayout(o, lastDialog);
        if (!lastNativeDialog.is_null() &&
            CheckHeaderTexts(file, o, lastNativeDialog["controls"].value("RegStrGrid", Json())))
          ++headerChecks;
        lastNativeDialog = Json();  // it describes the windows of this picture only
      }
    }
  }
  if (nativeMenus != 3) Fail("expected 3 native-menu objects, saw " + std::to_string(nativeMenus));
  if (shots != 4) Fail("expected 4 screenshots, saw " + std::to_string(shots));
  if (layouts != 2) Fail("expected 2 screenshots of the dialog, saw " + std::to_string(layouts));
  if (nativeDialogs != 4)
    Fail("expected 4 native-dialog objects, saw " + std::to_string(nativeDialogs));
  if (!typedReachedModel)
    Fail("typing and clicking in the windows did not reach the form's controls");
  if (!boxShown) Fail("the error box was not a real message box with its icon, text and OK");
  if (!folderShown) Fail("Browse... did not open the shell's folder dialog with its caption");
  if (!browsed) Fail("the folder chosen in the shell's dialog did not reach the directory box");
  if (!closedNatively) Fail("the Cancel button's window did not close the dialog with Cancel");
  if (!splashChecked) Fail("the splash window did not show the add-in's label at 6, height - 67");
  if (!cursorChecked) Fail("the hourglass and the arrow were not set as real cursors");
  // The README's pictures: the Library units menu in columns of 20 and 4, the dialog's list
  // face with the demo's entries in its list, the About face; each where the form puts it.
  Json shotDialog, shotNative;
  std::vector<std::string> pictures;
  for (const std::string& line : Lines(run + "/pictures.jsonl")) {
    Json o = Json::parse(line, nullptr, false);
    if (!o.is_object()) continue;
    const std::string type = o.value("type", "");
    if (type == "error") Fail("pictures: " + o["message"].get<std::string>());
    if (type == "dialog") shotDialog = o;
    if (type == "native-dialog") shotNative = o;
    if (type != "screenshot") continue;
    pictures.push_back(o["file"].get<std::string>());
    CheckPicture(o["file"].get<std::string>(), o);
    if (o.contains("items")) {
      CheckColumns(o["items"], {20, 4});
      CheckCascade(o);
    }
    if (o.contains("controls")) {
      if (shotDialog.is_null()) {
        Fail("pictures: a form's picture without a dialog before it");
        continue;
      }
      CheckLayout(o, shotDialog);
      if (!shotNative.is_null() &&
          CheckHeaderTexts(o["file"].get<std::string>(), o,
                           shotNative["controls"].value("RegStrGrid", Json())))
        ++headerChecks;
      shotNative = Json();  // it describes the windows of this picture only
      if (shotDialog["controls"]["RegStrGrid"]["rowCount"].get<int>() < 4)
        Fail("pictures: the dialog's list holds fewer than the demo's entries");
      // The directories as a user on Windows has them: drive C:, backslashes.
      const Json& cells = shotDialog["controls"]["RegStrGrid"]["cells"];
      for (std::size_t r = 1; r < cells.size(); ++r) {
        const std::string dir = cells[r][1].get<std::string>();
        if (!dir.empty() && (!dir.starts_with("C:\\") || dir.find('/') != std::string::npos))
          Fail("pictures: the dialog shows " + dir + ", not a Windows path on drive C:");
      }
    }
  }
  if (pictures.size() != 3) Fail("expected 3 pictures, saw " + std::to_string(pictures.size()));
  // config.bmp and the README's config.png.
  if (headerChecks != 2)
    Fail("expected the grid's header in 2 pictures, checked it in " + std::to_string(headerChecks));

  for (const std::string& line : Lines(run + "/nosplash.jsonl")) {
    Json o = Json::parse(line, nullptr, false);
    if (o.is_object() && o.value("type", "") == "native-splash" &&
        (!o["shown"].get<bool>() || !o["controls"].empty()))
      Fail("with -QZNOSPLASH the splash window was not shown bare: " + line);
  }
  if (!openedProject) Fail("the native click did not open Hello.dpr as the project");
  if (!openedUnit) Fail("the native click did not open Inner.pas");
  if (!dialogOpened || !dialogShown || !dialogClosed)
    Fail("the dialog opened by a native click did not open, answer 'dialog' and close");

  for (const std::string name : {"demo", "dialog"}) {
    const auto withWindows = Lines(run + "/" + name + "-windows.jsonl");
    const auto headless = Lines(run + "/" + name + "-headless.jsonl");
    if (withWindows.size() < 10) Fail("the " + name + " session printed next to nothing");
    if (withWindows != headless) {
      Fail("the " + name + " session's JSON differs with windows from headless");
      for (std::size_t i = 0; i < std::max(withWindows.size(), headless.size()); ++i) {
        const std::string a = i < withWindows.size() ? withWindows[i] : "(none)";
        const std::string b = i < headless.size() ? headless[i] : "(none)";
        if (a != b) {
          std::cerr << "  line " << i + 1 << " with windows: " << a.substr(0, 300)
                    << "\n  headless: " << b.substr(0, 300) << '\n';
          break;
        }
      }
    }
  }
  CheckManyMenus(run);
  CheckMenuQuota(run);
  if (failures == 0) std::cout << "GuiCheck: all checks passed\n";
  return failures == 0 ? 0 : 1;
}
