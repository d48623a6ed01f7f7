// The value texts of "reg set --type dword|binary" at the edges of their documented grammar.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "HostTestSupport.h"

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

}  // namespace
}  // namespace qzhost
