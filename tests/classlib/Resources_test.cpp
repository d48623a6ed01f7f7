#include "classlib/Resources.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace {

using namespace classlib;

const std::array<std::uint8_t, 3> kLogo = {1, 2, 3};
const std::array<std::uint8_t, 2> kForm = {'T', 'F'};
const std::array<std::uint8_t, 1> kOther = {9};

// Handles that no loaded module has, so that the tests never meet real registrations.
constexpr HINSTANCE kModuleA = 0x1000;
constexpr HINSTANCE kModuleB = 0x2000;

bool Holds(std::optional<std::span<const std::uint8_t>> found,
           std::span<const std::uint8_t> expected) {
  return found && found->data() == expected.data() && found->size() == expected.size();
}

TEST(Resources, FindsByModuleTypeAndNameIgnoringCase) {
  RegisterResource(kModuleA, RT_BITMAP, "Logo", kLogo);
  RegisterResource(kModuleA, RT_RCDATA, "TCONFIGABOUTFRM", kForm);
  RegisterResource(kModuleB, RT_BITMAP, "LOGO", kOther);

  EXPECT_TRUE(Holds(FindResource(kModuleA, "bitmap", "logo"), kLogo));
  EXPECT_TRUE(Holds(FindResource(kModuleA, RT_RCDATA, "TConfigAboutFrm"), kForm));
  EXPECT_TRUE(Holds(FindResource(kModuleB, RT_BITMAP, "Logo"), kOther));
  EXPECT_FALSE(FindResource(kModuleA, RT_RCDATA, "LOGO"));      // another type
  EXPECT_FALSE(FindResource(kModuleA, RT_BITMAP, "LOGO2"));     // another name
  EXPECT_FALSE(FindResource(kModuleA + 1, RT_BITMAP, "LOGO"));  // another module

  // Registering a name again replaces its bytes.
  RegisterResource(kModuleA, RT_BITMAP, "LOGO", kOther);
  EXPECT_TRUE(Holds(FindResource(kModuleA, RT_BITMAP, "LOGO"), kOther));

  UnregisterResources(kModuleA);
  EXPECT_FALSE(FindResource(kModuleA, RT_BITMAP, "LOGO"));
  EXPECT_FALSE(FindResource(kModuleA, RT_RCDATA, "TCONFIGABOUTFRM"));
  EXPECT_TRUE(Holds(FindResource(kModuleB, RT_BITMAP, "LOGO"), kOther));  // untouched
  UnregisterResources(kModuleB);
  UnregisterResources(kModuleB);  // nothing left: no effect
  EXPECT_FALSE(FindResource(kModuleB, RT_BITMAP, "LOGO"));
}

TEST(Resources, RegistrarHoldsItsEntriesForItsLifetime) {
  const ResourceRegistrar::Entry entries[] = {
      {RT_BITMAP, "INFO_LABEL", kLogo},
      {RT_RCDATA, "TCONFIGABOUTFRM", kForm},
  };
  {
    const ResourceRegistrar registrar(kModuleA, entries);
    EXPECT_TRUE(Holds(FindResource(kModuleA, RT_BITMAP, "INFO_LABEL"), kLogo));
    EXPECT_TRUE(Holds(FindResource(kModuleA, RT_RCDATA, "TCONFIGABOUTFRM"), kForm));
  }
  EXPECT_FALSE(FindResource(kModuleA, RT_BITMAP, "INFO_LABEL"));
  EXPECT_FALSE(FindResource(kModuleA, RT_RCDATA, "TCONFIGABOUTFRM"));
}

int Anchor() { return 0; }

TEST(Resources, HInstanceOfGivesTheModuleOfAnAddress) {
  static const int own_data = 0;
  const HINSTANCE own = HInstanceOf(reinterpret_cast<const void*>(&Anchor));
  EXPECT_NE(own, 0u);
  EXPECT_EQ(HInstanceOf(&own_data), own);
  EXPECT_EQ(HInstanceOf(kLogo.data()), own);
  int on_the_stack = 0;
  EXPECT_EQ(HInstanceOf(&on_the_stack), 0u);
}

}  // namespace
