// Add-ins that know only the SDK: one built against the frozen copy of the SDK headers
// (frozen-abi-v3) loads into today's host and every slot it calls, and every slot the host
// calls on it, answers as it did when the copy was made; the SDK's own example works as its
// walk-through says.
#include <algorithm>
#include <string>

#include "HostTestSupport.h"
#include "ide/ExptIntf.h"

namespace qzhost {
namespace {

using testing::IdeRun;
using testing::OfType;
using testing::TempDir;

class FrozenSdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unit = dir.File("frozen.pas", "unit frozen;");
    project = dir.File("frozen.dpr", "program frozen;");
    testsupport::SetEnv("QZ_FROZEN_UNIT", unit);
    testsupport::SetEnv("QZ_FROZEN_PROJECT", project);
  }
  void TearDown() override {
    testsupport::SetEnv("QZ_FROZEN_UNIT", std::nullopt);
    testsupport::SetEnv("QZ_FROZEN_PROJECT", std::nullopt);
  }
  // The item the frozen add-in inserted into the Tools menu.
  static Json Action(IdeRun& run) {
    for (const Json& item : run.Menu("&Tools"))
      if (item.value("name", "") == "FrozenActionItem") return item;
    return Json();
  }
  TempDir dir;
  std::string unit, project;
};

TEST_F(FrozenSdkTest, AnAddInBuiltAgainstTheFrozenHeadersWorksInTodaysHost) {
  IdeRun run(dir, "", {"--expert", QZ_FROZEN_ADDIN_PATH}, true, false);
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(OfType(run.lines(), "load-error").empty()) << run.out();
  ASSERT_EQ(run.ide().experts().ExpertNames(), std::vector<std::string>{"FrozenExpert"});

  // The host's side: each slot of the expert gives its own answer.
  ide::TIExpert* expert = run.ide().experts().ExpertAt(0);
  EXPECT_EQ(expert->GetVersion(), ide::kInterfaceVersion);
  EXPECT_EQ(expert->GetAuthor(), "Frozen Author");
  EXPECT_EQ(expert->GetComment(), "Frozen Comment");
  EXPECT_EQ(expert->GetPage(), "Frozen Page");
  EXPECT_EQ(expert->GetGlyph(), 17u);
  EXPECT_EQ(expert->GetStyle(), ide::esForm);
  EXPECT_EQ(expert->GetState(), ide::esEnabled | ide::esChecked);
  EXPECT_EQ(expert->GetIDString(), "Frozen.Expert");
  EXPECT_EQ(expert->GetMenuText(), "Frozen &Menu Text");

  // The add-in's side: what every slot of the tool services and the menu items answered.
  const Json action = Action(run);
  ASSERT_TRUE(action.is_object()) << "the frozen add-in inserted nothing";
  const std::string expected =
      "parent=" + std::to_string(Ide::kMainWindowHandle) +
      ";open=1;isOpen=1;units=1;unit0=unit;save=1;reload=1;close=1;isOpenAfter=0;"
      "openProject=1;project=project;saveProject=1;closeProject=1;projectAfter=;"
      "bar=10|-1;tools=ToolsMenu|&Tools|8|ToolsMenu;"
      "anchor=&Configure Tools...|4|ToolsMenu|ToolsOptionsItem;"
      "inserted=FrozenActionItem|Frozen &Action|hint|5|6|0|0|click;set=11111;"
      "got=17217|3|6|14|Frozen &Item;destroy=1;extraAfter=gone;handlerSwap=1;";
  EXPECT_EQ(action["hint"], expected);

  // A click reaches the add-in's handler, and Execute its code.
  EXPECT_TRUE(run.ide().Execute("click &Tools \"Frozen &Item\""));
  EXPECT_EQ(Action(run)["caption"], "Frozen &Clicked");
  expert->Execute();
  EXPECT_EQ(Action(run)["caption"], "Frozen &Executed");

  // Its destructor, through Release, takes its item out again.
  EXPECT_TRUE(run.ide().Execute("release"));
  const Json release = OfType(run.lines(), "release").at(0);
  EXPECT_EQ(release["experts"], 1);
  EXPECT_EQ(release["remaining"], 0);
}

// The minimal add-in of docs/writing-an-add-in.md does what the walk-through says.
TEST(HelloExampleTest, InsertsItsItemAboveConfigureToolsAndCountsClicks) {
  TempDir dir;
  IdeRun run(dir, "", {"--expert", QZ_HELLO_ADDIN_PATH}, true, false);
  ASSERT_TRUE(run.Start());
  ASSERT_EQ(run.ide().experts().ExpertNames(), std::vector<std::string>{"HelloExpert"});
  const std::vector<std::string> before = testing::Captions(run.Menu("&Tools"));
  const auto hello = std::find(before.begin(), before.end(), "&Hello");
  ASSERT_NE(hello, before.end());
  EXPECT_EQ(*(hello + 1), "&Configure Tools...");

  EXPECT_TRUE(run.ide().Execute("click &Tools &Hello"));
  EXPECT_TRUE(run.ide().Execute("click &Tools \"&Hello (1)\""));
  const std::vector<std::string> after = testing::Captions(run.Menu("&Tools"));
  EXPECT_NE(std::find(after.begin(), after.end(), "&Hello (2)"), after.end());

  EXPECT_TRUE(run.ide().Execute("release"));
  EXPECT_EQ(OfType(run.lines(), "release").at(0)["remaining"], 0);
}

}  // namespace
}  // namespace qzhost
