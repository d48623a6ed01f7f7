// The add-in's text rules, in-process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DirItemU.h"
#include "FakeHost.h"
#include "QZConsts.h"
#include "settings/SettingsKey.h"

namespace {

using qz::TDirectoryMenuItems;

// Two rules show in the rows. A unit whose last stop is "." loses that last extension and becomes
// lower case: "My.Unit.pas" gives "my.unit", and ".pas" leaves nothing. The other names keep their
// full text, with an ASCII first letter raised and the later ones lowered, so "MYPROJ.DPR" gives
// "Myproj.dpr".
TEST(MakeCaption, FollowsTheCaptionRule) {
  struct Case {
    const char* name;
    int kind;
    const char* caption;
  };
  const Case cases[] = {
      {"FOO.PAS", qz::ikUnit, "foo"},
      {"My.Unit.pas", qz::ikUnit, "my.unit"},
      {".pas", qz::ikUnit, ""},
      {"MYPROJ.DPR", qz::ikProject, "Myproj.dpr"},
      {"MyPackage.DPK", qz::ikPackage, "Mypackage.dpk"},
      {"MyComponents", qz::ikDirectory, "Mycomponents"},
      {"old.pas", qz::ikDirectory, "Old.pas"},  // a directory keeps its "extension"
      {"x.dpk.pas", qz::ikUnit, "x.dpk"},
      {"X.DPK", qz::ikPackage, "X.dpk"},
      {"unit", qz::ikUnit, "Unit"},    // no "." at all: the general rule
      {"a.b:c", qz::ikUnit, "A.b:c"},  // the last stop is ":", not "."
      {"_under.PAS", qz::ikUnit, "_under"},
      {"\xC4Rger.pas", qz::ikUnit, "\xC4rger"},  // 8-bit characters are left alone
      {"\xE4rger.dpr", qz::ikProject, "\xE4rger.dpr"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TDirectoryMenuItems::MakeCaption(c.name, c.kind), c.caption) << c.name;
  }
}

// The places stand for dpr, dpk, pas and sub-directories, in that order, and only the character
// "1" switches one on. Missing places read as off and a fifth is ignored, so " 1" sets dpk alone.
TEST(FileTypes, DecodesByPositionAndEncodesFourDigits) {
  struct Case {
    const char* text;
    bool dpr, dpk, pas, subDirs;
  };
  const Case cases[] = {
      {"", false, false, false, false},    {"1", true, false, false, false},
      {"1111", true, true, true, true},    {"11111", true, true, true, true},
      {"Y111", false, true, true, true},   {"1010", true, false, true, false},
      {"0001", false, false, false, true}, {" 1", false, true, false, false},
      {"2111", false, true, true, true},
  };
  for (const Case& c : cases) {
    const qz::TFileTypes types = qz::FileTypesFromString(c.text);
    EXPECT_EQ(types.ShowDpr, c.dpr) << c.text;
    EXPECT_EQ(types.ShowDpk, c.dpk) << c.text;
    EXPECT_EQ(types.ShowPas, c.pas) << c.text;
    EXPECT_EQ(types.ShowSubDirs, c.subDirs) << c.text;
  }
  qz::TFileTypes all{true, true, true, true};
  EXPECT_EQ(qz::FileTypesToString(all), "1111");
  // Only two fields are set, so the expected "1010" also needs a new TFileTypes to start with the
  // others off.
  qz::TFileTypes projectsAndUnits;
  projectsAndUnits.ShowDpr = true;
  projectsAndUnits.ShowPas = true;
  EXPECT_EQ(qz::FileTypesToString(projectsAndUnits), "1010");
  EXPECT_EQ(qz::FileTypesToString({}), "0000");
  // Texts of exactly four digits, 0 or 1, come back unchanged; a short "1" would return as "1000".
  for (const char* text : {"0000", "1000", "0100", "0010", "0001", "1111", "0110"}) {
    EXPECT_EQ(qz::FileTypesToString(qz::FileTypesFromString(text)), text);
  }
}

}  // namespace
