// The host's command line.
#include <gtest/gtest.h>

#include "qzhost/ide/Options.h"

namespace qzhost {
namespace {

TEST(OptionsTest, ReadsOptionsAndKeepsEveryArgumentForTheApplication) {
  const std::vector<std::string> argv = {"qzhost",
                                         "--registry",
                                         "h.db",
                                         "--registry-wait=250",
                                         "--expert=a.so",
                                         "-QZNOSPLASH",
                                         "--expert",
                                         "b.so",
                                         "--json",
                                         "--without",
                                         "FileMenu",
                                         "--without=MainMenu",
                                         "--no-splash-form",
                                         "--no-tool-services",
                                         "--headless",
                                         "--desktop",
                                         "/d",
                                         "--script",
                                         "s.qzs",
                                         "/np"};
  const Options o = ParseOptions(argv, "default.so");
  EXPECT_EQ(o.commandLine, argv);
  EXPECT_EQ(o.registryPath, "h.db");
  EXPECT_EQ(o.registryWait, std::chrono::milliseconds(250));
  EXPECT_EQ(o.experts, (std::vector<std::string>{"a.so", "b.so"}));
  EXPECT_EQ(o.ideSwitches, (std::vector<std::string>{"-QZNOSPLASH", "/np"}));
  EXPECT_EQ(o.without, (std::vector<std::string>{"FileMenu", "MainMenu"}));
  EXPECT_TRUE(o.json && o.noSplashForm && o.noToolServices && o.headless);
  EXPECT_EQ(o.desktopDir, "/d");
  EXPECT_EQ(o.scriptPath, "s.qzs");
  EXPECT_FALSE(o.oneShot);
}

TEST(OptionsTest, WithoutTakesTheStandardMenusNamesInAnyCase) {
  const Options o = ParseOptions(
      {"qzhost", "--without", "fileexititem", "--without", "HelpN2", "--without", "MenuBar"}, "");
  EXPECT_EQ(o.without, (std::vector<std::string>{"fileexititem", "HelpN2", "MenuBar"}));
}

TEST(OptionsTest, DefaultExpertOnlyWithoutExpertOptions) {
  EXPECT_EQ(ParseOptions({"qzhost"}, "beside.so").experts, std::vector<std::string>{"beside.so"});
  EXPECT_EQ(ParseOptions({"qzhost", "--expert", "x.so"}, "beside.so").experts,
            std::vector<std::string>{"x.so"});
}

TEST(OptionsTest, RegEndsTheOptions) {
  const Options o =
      ParseOptions({"qzhost", "--json", "reg", "set", "K", "N", "5", "--type", "dword"}, "");
  EXPECT_TRUE(o.oneShot);
  EXPECT_TRUE(o.json);
  EXPECT_EQ(o.oneShotRegistry, (std::vector<std::string>{"set", "K", "N", "5", "--type", "dword"}));
}

TEST(OptionsTest, RejectsUnknownAndIncompleteOptions) {
  struct Case {
    std::vector<std::string> argv;
    const char* message;
  };
  const Case cases[] = {
      {{"qzhost", "--frobnicate"}, "unknown option --frobnicate (try --help)"},
      {{"qzhost", "--registry"}, "option --registry needs a value"},
      {{"qzhost", "--json=yes"}, "option --json takes no value"},
      {{"qzhost", "--script="}, "--script needs a file name"},
      {{"qzhost", "--registry-wait", "5s"},
       "--registry-wait needs a number of milliseconds from 0 to 3600000, not '5s'"},
      {{"qzhost", "--registry-wait="},
       "--registry-wait needs a number of milliseconds from 0 to 3600000, not ''"},
      {{"qzhost", "--registry-wait", "3600001"},
       "--registry-wait needs a number of milliseconds from 0 to 3600000, not '3600001'"},
      // A name that no standard menu item has, refused whatever runs next.
      {{"qzhost", "--without", "NoSuchItem"},
       "--without: the standard menus have no item named NoSuchItem"},
      {{"qzhost", "--without=NoSuchItem", "reg", "list", "Software"},
       "--without: the standard menus have no item named NoSuchItem"},
      {{"qzhost", "--without", "FileN1", "--without", "mainmenu", "--script", "s.qzs"},
       "--without: the standard menus have no item named mainmenu"},
      {{"qzhost", "--without="}, "--without needs the name of a standard menu item"},
  };
  for (const Case& c : cases) {
    try {
      ParseOptions(c.argv, "");
      ADD_FAILURE() << "accepted " << c.argv.back();
    } catch (const OptionsError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace qzhost
