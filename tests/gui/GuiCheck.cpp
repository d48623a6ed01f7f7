// Checks what run-windows-test.sh had qzhost.exe do with its windows (usage: GuiCheck RUN_DIR):
//   * windows.jsonl: every command succeeded; after each "menu" the "native-menu" of the same
//     path shows the same items (hidden ones left out) with the same captions, separators,
//     greying and column breaks; the native clicks opened the project and the unit, and the
//     configuration dialog, which took its commands from the script while open; the
//     screenshot of &File > &Big has 45 item rectangles in columns of 20, 20 and 5;
//   * big-menu.bmp and window.bmp: BMP files of the reported size that are not blank, with
//     something drawn inside the first item's rectangle;
//   * demo-windows.jsonl equals demo-headless.jsonl line for line.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

// Distinct colours in a rectangle of the picture.
std::size_t Colours(const Bmp& bmp, int left, int top, int right, int bottom) {
  std::set<std::uint32_t> seen;
  for (int y = std::max(top, 0); y < std::min(bottom, bmp.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, bmp.width); ++x) seen.insert(bmp.Pixel(x, y));
  return seen.size();
}

void CheckPicture(const std::string& path, const Json& shot) {
  Bmp bmp;
  if (!ReadBmp(path, bmp)) return;
  if (bmp.width != shot["width"].get<int>() || bmp.height != shot["height"].get<int>())
    Fail(path + ": " + std::to_string(bmp.width) + " x " + std::to_string(bmp.height) +
         ", not the size reported");
  if (Colours(bmp, 0, 0, bmp.width, bmp.height) < 3) Fail(path + " is blank");
  if (shot.contains("items") && !shot["items"].empty()) {
    const Json& r = shot["items"][0];
    if (Colours(bmp, r["left"], r["top"], r["right"], r["bottom"]) < 2)
      Fail(path + ": nothing is drawn where the first item is");
  }
}

// 45 items: three columns (one left edge each, left to right, not overlapping) of 20, 20, 5,
// each going down without overlaps.
void CheckColumns(const Json& items) {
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
  if (sizes != std::vector<std::size_t>{20, 20, 5}) {
    std::string text;
    for (std::size_t s : sizes) text += std::to_string(s) + " ";
    Fail("the menu's columns hold " + text + "items, not 20 20 5");
    return;
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c > 0 && (*columns[c].front())["left"].get<int>() < (*columns[c - 1].front())["right"].get<int>())
      Fail("column " + std::to_string(c + 1) + " overlaps the one before it");
    for (std::size_t i = 1; i < columns[c].size(); ++i)
      if ((*columns[c][i])["top"].get<int>() < (*columns[c][i - 1])["bottom"].get<int>())
        Fail("item " + (*columns[c][i])["caption"].get<std::string>() + " is not below the one before it");
  }
  if ((*columns[0].front())["top"] != (*columns[1].front())["top"])
    Fail("the second column does not start at the top");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: GuiCheck RUN_DIR\n";
    return 2;
  }
  const std::string run = argv[1];
  std::map<std::string, Json> lastMenu;  // by path
  int nativeMenus = 0, shots = 0;
  bool openedProject = false, openedUnit = false, dialogOpened = false, dialogClosed = false;
  bool dialogShown = false;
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
    if (type == "dialog" && dialogOpened && !dialogClosed) dialogShown = true;
    if (type == "modal-close" && dialogOpened) dialogClosed = true;
    if (type == "screenshot") {
      ++shots;
      const std::string file = o["file"].get<std::string>();
      CheckPicture(file, o);
      if (o.contains("items")) CheckColumns(o["items"]);
    }
  }
  if (nativeMenus != 3) Fail("expected 3 native-menu objects, saw " + std::to_string(nativeMenus));
  if (shots != 2) Fail("expected 2 screenshots, saw " + std::to_string(shots));
  if (!openedProject) Fail("the native click did not open Hello.dpr as the project");
  if (!openedUnit) Fail("the native click did not open Inner.pas");
  if (!dialogOpened || !dialogShown || !dialogClosed)
    Fail("the dialog opened by a native click did not open, answer 'dialog' and close");

  const auto withWindows = Lines(run + "/demo-windows.jsonl");
  const auto headless = Lines(run + "/demo-headless.jsonl");
  if (withWindows.size() < 10) Fail("the demo printed next to nothing");
  if (withWindows != headless) {
    Fail("the demo's JSON differs with windows from headless");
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
  if (failures == 0) std::cout << "GuiCheck: all checks passed\n";
  return failures == 0 ? 0 : 1;
}
