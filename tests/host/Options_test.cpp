// The host's command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "os/Platform.h"
#include "qzhost/ide/Options.h"

namespace qzhost {
namespace {

// Hands argument vectors straight to ParseOptions and compares the fields of the Options it
// returns, or the text of the OptionsError it throws; no program is started. The second argument
// of each call is the expert path used when the command line names no expert. The parser works
// from left to right until the word reg, which hands the rest to the one-shot command. The last
// test also needs a real folder with a file in it, since the hint given for a bare word depends on
// whether such a file exists.
TEST(OptionsTest, ReadsOptionsAndKeepsEveryArgumentForTheApplication) {
  // Values come in both spellings here, as the next argument (--registry h.db) and after an equals
  // sign (--registry-wait=250).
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
  // An argument that starts with one dash or a slash and is no option of the host goes here, in
  // its original order. The argument /d is missing because --desktop took it as its value.
  EXPECT_EQ(o.ideSwitches, (std::vector<std::string>{"-QZNOSPLASH", "/np"}));
  EXPECT_EQ(o.without, (std::vector<std::string>{"FileMenu", "MainMenu"}));
  EXPECT_TRUE(o.json && o.noSplashForm && o.noToolServices && o.headless);
  EXPECT_EQ(o.desktopDir, "/d");
  EXPECT_EQ(o.scriptPaths, std::vector<std::string>{"s.qzs"});
  EXPECT_FALSE(o.oneShot);
}

TEST(OptionsTest, WithoutTakesTheStandardMenusNamesInAnyCase) {
  // The names are kept as typed, not changed to the menus' own spelling, so later users of the
  // list must ignore case as well.
  const Options o = ParseOptions(
      {"qzhost", "--without", "fileexititem", "--without", "HelpN2", "--without", "MenuBar"}, "");
  EXPECT_EQ(o.without, (std::vector<std::string>{"fileexititem", "HelpN2", "MenuBar"}));
}

TEST(OptionsTest, DefaultExpertOnlyWithoutExpertOptions) {
  // The default is a fallback and not an addition: one --expert is enough to drop beside.so.
  EXPECT_EQ(ParseOptions({"qzhost"}, "beside.so").experts, std::vector<std::string>{"beside.so"});
  EXPECT_EQ(ParseOptions({"qzhost", "--expert", "x.so"}, "beside.so").experts,
            std::vector<std::string>{"x.so"});
}

TEST(OptionsTest, RegEndsTheOptions) {
  // Only what stands before reg is parsed, so --json sets a field while --type stays an ordinary
  // word of the command.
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
  // Each message is compared whole, so rewording one in the parser breaks its row. The wait has an
  // inclusive upper bound: 3600001 is one too many, and 5s fails because the whole value must be a
  // number. Case is ignored for fileexititem in the test above, but mainmenu is refused although
  // MainMenu is accepted.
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
      // Reached only when nothing was thrown; without it an accepted bad command line would pass
      // unnoticed.
      ADD_FAILURE() << "accepted " << c.argv.back();
    } catch (const OptionsError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace qzhost

namespace qzhost {
namespace {

TEST(OptionsTest, ABareWordIsAnErrorThatSaysWhatWasMeant) {
  // The current directory belongs to the whole process, so it is saved here and put back at the
  // end for the tests that follow.
  const std::filesystem::path before = std::filesystem::current_path();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "qz-options-bare-word";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  // The file has to exist: the hint suggests --script edit.qzs for a file that is there, while
  // nothing.txt gets the general hint.
  std::ofstream("edit.qzs") << "menu\n";
  const std::string start = "' is neither an option nor an IDE switch (switches begin with - or /)";
  const struct {
    std::string word;
    std::string message;  // empty: the hint names --expert
  } cases[] = {
      {"edit.qzs", "'edit.qzs" + start + "; did you mean --script edit.qzs?"},
      {std::string("notes") + os::kSharedLibrarySuffix, ""},
      {"nothing.txt", "'nothing.txt" + start + " (try --help)"},
  };
  for (const auto& c : cases) {
    // Stays empty if nothing is thrown, and then both checks below fail, since neither expects an
    // empty message.
    std::string message;
    try {
      ParseOptions({"qzhost", c.word}, "");
    } catch (const OptionsError& error) {
      message = error.what();
    }
    if (c.message.empty())
      EXPECT_TRUE(message.ends_with("; did you mean --expert " + c.word + "?")) << message;
    else
      EXPECT_EQ(message, c.message);
  }
  EXPECT_TRUE(ParseOptions({"qzhost", "-h"}, "").help);
  // An unknown single-dash word is passed on as an IDE switch, unlike an unknown word with two
  // dashes, which is an error.
  EXPECT_EQ(ParseOptions({"qzhost", "-x", "/np"}, "").ideSwitches,
            (std::vector<std::string>{"-x", "/np"}));
  // Leave the folder before removing it: Windows refuses to delete a process's current directory.
  std::filesystem::current_path(before);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qzhost
