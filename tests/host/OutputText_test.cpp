// The text that a person sees for the windows' results, rendered from their JSON objects.
#include <gtest/gtest.h>

#include <sstream>

#include "qzhost/frontend/WindowText.h"
#include "qzhost/output/Output.h"

namespace qzhost {
namespace {

// Parses a JSON object, emits it through an Output in text mode with the window renderers added,
// and returns what reached the output stream. The two tests are tables of such objects beside the
// exact text expected for them, down to indentation and line ends. The tables also fix the order
// of the parts: controls appear in the order in which the JSON names them, so the Json type has to
// keep its members in insertion order.
std::string Text(const char* json) {
  std::ostringstream out, err;
  Output output(false, out, err);
  // The renderers must be added before Emit, which looks to this Output for the way to print a
  // type.
  AddWindowText(output);
  output.Emit(Json::parse(json));
  // Checked for every row, so a renderer that writes to the error stream fails the test even when
  // its normal text is right.
  EXPECT_EQ(err.str(), "");
  return out.str();
}

TEST(OutputTextTest, ScreenshotsAndTheNativeMenuArePlainText) {
  struct Case {
    const char* json;
    const char* text;
  };
  // Menu windows and items are printed with the corners they carry (7,45 to 83,61), but a form's
  // controls with a position and a size (2,2 size 557x407). The windows come before the items
  // although the JSON has them the other way round. In a native menu each nested level is indented
  // by two more spaces, a separator becomes five dashes and still shows its id, and an empty path
  // reads as the menu bar.
  const Case cases[] = {
      {R"({"type":"screenshot","file":"shot.bmp","width":640,"height":480})",
       "saved shot.bmp (640x480)\n"},
      {R"({"type":"screenshot","file":"big.bmp","menu":["&File","&Big"],
           "items":[{"caption":"unit01","left":7,"top":45,"right":83,"bottom":61},
                    {"caption":"unit21","left":83,"top":45,"right":160,"bottom":61}],
           "windows":[{"left":0,"top":0,"right":160,"bottom":40},
                      {"left":4,"top":42,"right":160,"bottom":368}],
           "width":160,"height":368})",
       "saved big.bmp (160x368) with &File > &Big open\n"
       "  window at 0,0 to 160,40\n"
       "  window at 4,42 to 160,368\n"
       "  unit01 at 7,45 to 83,61\n"
       "  unit21 at 83,45 to 160,61\n"},
      {R"({"type":"screenshot","file":"config.png","form":"ConfigAboutFRM",
           "client":{"left":3,"top":22},
           "controls":{"ListPNL":{"left":2,"top":2,"width":557,"height":407,"visible":true},
                       "AboutPNL":{"left":2,"top":2,"width":557,"height":407,"visible":false}},
           "width":570,"height":499})",
       "saved config.png (570x499): the form ConfigAboutFRM, its client area at 3,22\n"
       "  ListPNL at 2,2 size 557x407\n"
       "  AboutPNL at 2,2 size 557x407 hidden\n"},
      {R"({"type":"native-menu","path":["&File"],"items":[
           {"caption":"&New...","separator":false,"grayed":false,"checked":false,
            "menubarbreak":false,"menubreak":false,"id":2},
           {"caption":"-","separator":true,"grayed":false,"checked":false,
            "menubarbreak":false,"menubreak":false,"id":0},
           {"caption":"&Big","separator":false,"grayed":true,"checked":false,
            "menubarbreak":false,"menubreak":false,"id":0,"items":[
              {"caption":"unit21","separator":false,"grayed":false,"checked":true,
               "menubarbreak":true,"menubreak":false,"id":40}]}]})",
       "native menu of &File\n"
       "  &New...  id=2\n"
       "  -----  id=0\n"
       "  &Big grayed  id=0\n"
       "    unit21 checked menubarbreak  id=40\n"},
      {R"({"type":"native-menu","path":[],"items":[]})", "native menu of (menu bar)\n"},
  };
  // The JSON is added to a failure's message because all rows share this one line.
  for (const Case& c : cases) EXPECT_EQ(Text(c.json), c.text) << c.json;
}

TEST(OutputTextTest, TheOtherTestAidsOfTheWindowsArePlainText) {
  struct Case {
    const char* json;
    const char* text;
  };
  // For controls only the departures from the usual state are printed: enabled and visible add no
  // word, while their opposites give disabled and hidden. DprXBX, with enabled false and focused
  // and checked true, therefore reads "disabled focused checked". A control of a system dialog has
  // no name, so its line starts with the class in parentheses. A splash that was not shown gets a
  // sentence of its own in place of a 0x0 size, and an empty list of cursor changes prints (none)
  // on the heading's line.
  const Case cases[] = {
      {R"({"type":"native-dialog","form":"ConfigFRM","caption":"Configure","enabled":true,
           "mainWindowEnabled":false,"controls":{
             "OkBTN":{"class":"Button","text":"OK","enabled":true,"visible":true,
                      "focused":false,"default":true},
             "DprXBX":{"class":"Button","text":".dpr","enabled":false,"visible":true,
                       "focused":true,"checked":true},
             "CaptionCBX":{"class":"ComboBox","text":"Src","enabled":true,"visible":false,
                           "focused":false,"items":["Src","Lib"],"itemIndex":0},
             "ListGRD":{"class":"SysListView32","text":"","enabled":true,"visible":true,
                        "focused":false,"columns":["Caption","Directory"],"widths":[30,30],
                        "rows":[["Src","/src"],["Lib","/lib"]],"selected":1,
                        "fullRowSelect":true}}})",
       "form ConfigFRM \"Configure\", enabled, the main window disabled\n"
       "  OkBTN (Button) \"OK\" default\n"
       "  DprXBX (Button) \".dpr\" disabled focused checked\n"
       "  CaptionCBX (ComboBox) \"Src\" hidden items=[Src, Lib] index=0\n"
       "  ListGRD (SysListView32) \"\" fullRowSelect columns=[Caption, Directory] "
       "widths=[30, 30] selected=1\n"
       "    row [Src, /src]\n"
       "    row [Lib, /lib]\n"},
      {R"({"type":"native-window","caption":"Confirm","owner":true,"controls":[
           {"class":"Static","text":"","icon":true},{"class":"Button","text":"&Yes"}]})",
       "system dialog \"Confirm\", owned by the window in front\n"
       "  (Static) \"\" icon\n"
       "  (Button) \"&Yes\"\n"},
      {R"({"type":"native-splash","shown":true,"width":420,"height":280,"controls":[
           {"class":"TImage","name":"Logo","left":0,"top":0,"width":420,"height":280,
            "visible":true,"picture":{"width":420,"height":280}},
           {"class":"TLabel","name":"QzLabel","left":8,"top":250,"width":90,"height":13,
            "visible":false}]})",
       "splash window 420x280\n"
       "  Logo (TImage) at 0,0 size 420x280 picture 420x280\n"
       "  QzLabel (TLabel) at 8,250 size 90x13 hidden\n"},
      {R"({"type":"native-splash","shown":false,"width":0,"height":0,"controls":[]})",
       "no splash window was shown\n"},
      {R"({"type":"native-cursor","changes":[{"cursor":-11,"native":"wait","set":true},
                                             {"cursor":0,"native":"arrow","set":false}]})",
       "native cursors:\n"
       "  -11: wait, set\n"
       "  0: arrow, not set\n"},
      {R"({"type":"native-cursor","changes":[]})", "native cursors: (none)\n"},
  };
  // The text is compared whole, so an extra flag or a missing line end in one renderer fails its
  // row.
  for (const Case& c : cases) EXPECT_EQ(Text(c.json), c.text) << c.json;
}

}  // namespace
}  // namespace qzhost
