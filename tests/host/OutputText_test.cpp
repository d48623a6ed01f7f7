// The text that a person sees for the windows' results, rendered from their JSON objects.
#include <gtest/gtest.h>

#include <sstream>

#include "qzhost/Output.h"

namespace qzhost {
namespace {

std::string Text(const char* json) {
  std::ostringstream out, err;
  Output(false, out, err).Emit(Json::parse(json));
  EXPECT_EQ(err.str(), "");
  return out.str();
}

TEST(OutputTextTest, ScreenshotsAndTheNativeMenuArePlainText) {
  struct Case {
    const char* json;
    const char* text;
  };
  const Case cases[] = {
      {R"({"type":"screenshot","file":"shot.bmp","width":640,"height":480})",
       "saved shot.bmp (640x480)\n"},
      {R"({"type":"screenshot","file":"big.bmp","menu":["&File","&Big"],
           "items":[{"caption":"unit01","left":7,"top":45,"right":83,"bottom":61},
                    {"caption":"unit21","left":83,"top":45,"right":160,"bottom":61}],
           "width":160,"height":368})",
       "saved big.bmp (160x368) with &File > &Big open\n"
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
  for (const Case& c : cases) EXPECT_EQ(Text(c.json), c.text) << c.json;
}

}  // namespace
}  // namespace qzhost
