// The value texts of "reg set --type dword|binary" at the edges of their documented grammar.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "HostTestSupport.h"
#include "os/Registry.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qzhost {
namespace {

using testing::IdeRun;
using testing::OfType;
using testing::TempDir;

struct ValueCase {
  const char* type;
  const char* text;
  std::optional<Json> stored;  // the data "reg set" reports, or nothing when it must refuse
};

TEST(RegistryValues, DwordAndBinaryTextsAreTakenExactlyAsDocumented) {
  const ValueCase cases[] = {
      {"dword", "0x00000001", Json(1u)},       // eight digits with leading zeros
      {"dword", "0x000000001", std::nullopt},  // nine digits, even if the number is small
      {"dword", "0XdeadBEEF", Json(0xdeadbeefu)},
      {"dword", "0x", std::nullopt},
      {"dword", "0x-1", std::nullopt},
      {"dword", "-2147483648", Json(2147483648u)},
      {"dword", "-2147483649", std::nullopt},
      {"dword", "4294967295", Json(4294967295u)},
      {"dword", "007", Json(7u)},
      {"dword", "+1", std::nullopt},
      {"dword", " 1", std::nullopt},
      {"dword", "", std::nullopt},
      {"binary", "", Json("")},
      {"binary", "00FFa0", Json("00ffa0")},
      {"binary", "abc", std::nullopt},
      {"binary", "0x00", std::nullopt},
  };
  const TempDir dir;
  IdeRun run(dir, "", {}, true, false);
  ASSERT_TRUE(run.Start());
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " '" + c.text + "'");
    const std::size_t before = run.out().size();
    const bool ok = run.ide().Execute(std::string("reg set --type ") + c.type +
                                      " -- 'Software\\T' V '" + c.text + "'");
    EXPECT_EQ(ok, c.stored.has_value());
    const std::vector<Json> sets = OfType(testing::JsonLines(run.out().substr(before)), "reg-set");
    if (c.stored && ok) {
      EXPECT_EQ(sets.at(0)["data"], *c.stored);
    }
  }
}

// A key's default value (the one with the empty name) is named as the registry's own tools name
// it, in text only: JSON keeps the name as it is stored.
TEST(RegistryValues, TheValueWithTheEmptyNameShowsAsDefaultInText) {
  const TempDir dir;
  const std::string script =
      "reg set 'Software\\T' '' first\n"
      "reg set 'Software\\T' Named second\n"
      "reg list 'Software\\T'\n"
      "reg get 'Software\\T' ''\n"
      "reg delete 'Software\\T' ''\n";
  {
    IdeRun text(dir, script, {"--registry", (dir.path() / "text.db").string()}, false, false);
    ASSERT_TRUE(text.Start());
    EXPECT_EQ(text.Run(), 0) << text.err();
    EXPECT_EQ(text.out(),
              "set Software\\T : (Default) (REG_SZ) = first\n"
              "set Software\\T : Named (REG_SZ) = second\n"
              "key Software\\T\n"
              "  (Default) (REG_SZ) = first\n"
              "  Named (REG_SZ) = second\n"
              "(Default) (REG_SZ) = first\n"
              "deleted value (Default) of Software\\T\n"
              "released 0 expert(s)\n");
  }

  IdeRun json(dir, script, {"--registry", (dir.path() / "json.db").string()}, true, false);
  ASSERT_TRUE(json.Start());
  EXPECT_EQ(json.Run(), 0);
  const std::vector<Json> lines = json.lines();
  EXPECT_EQ(OfType(lines, "reg-list").at(0)["values"][0]["name"], "");
  EXPECT_EQ(OfType(lines, "reg-value").at(0)["name"], "");
  EXPECT_EQ(OfType(lines, "reg-delete").at(0)["name"], "");
}

// A reg set that fails changes nothing: the keys it made on the way to its value go with it,
// and a key that was there before stays.
TEST(RegistryValues, AFailedSetLeavesNoKeyItMade) {
  const TempDir dir;
  IdeRun run(dir, "", {}, true, false);
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.ide().Execute("reg set 'Software\\Kept' V v"));
  // The hive file: the writes of the two new keys succeed, the value's fails, as a full disk
  // would make it.
  for (const int writesBefore : {1, 2}) {
    SCOPED_TRACE(writesBefore);
    os::testing::SetRegistryWriteFailure(writesBefore);
    EXPECT_FALSE(run.ide().Execute("reg set 'Software\\Kept\\New\\Deeper' Name value"));
    os::testing::SetRegistryWriteFailure(-1);
    EXPECT_FALSE(run.ide().Execute("reg list 'Software\\Kept\\New'")) << "the new key stayed";
    EXPECT_TRUE(run.ide().Execute("reg get 'Software\\Kept' V"));
  }
#ifdef _WIN32
  // The registry itself refuses a value name of more than 16,383 characters.
  const std::string top = "Software\\qzhost-test-" + std::to_string(GetCurrentProcessId());
  os::SetCurrentUserHivePath("");
  EXPECT_FALSE(run.ide().Execute("reg set '" + top + "\\New' " + std::string(20000, 'N') + " v"));
  EXPECT_FALSE(run.ide().Execute("reg list '" + top + "'")) << "the new key stayed";
  os::CurrentUserHive().DeleteKey(top);  // what a failure left
#endif
}

}  // namespace
}  // namespace qzhost
