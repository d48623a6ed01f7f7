/*
 * Checks a process-wide table that maps a module handle, a resource type and a name to a block of
 * bytes. Entries are added either one by one or through a registrar object that removes them when
 * it is destroyed. The tests use made-up module handles and unregister them at the end, so that
 * one test leaves nothing behind for the next. The last test covers finding the handle of the
 * module that contains a given address.
 */
#include "classlib/Resources.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace {

using namespace classlib;

// The table hands back these very bytes, so the arrays have static storage and outlive the
// registrations.
const std::array<std::uint8_t, 3> kLogo = {1, 2, 3};
const std::array<std::uint8_t, 2> kForm = {'T', 'F'};
const std::array<std::uint8_t, 1> kOther = {9};

// Handles that no loaded module has, so that the tests never meet real registrations.
constexpr HINSTANCE kModuleA = 0x1000;
constexpr HINSTANCE kModuleB = 0x2000;

// Compares the address as well as the size, so a copy with equal content would not pass. An absent
// result counts as not held.
bool Holds(std::optional<std::span<const std::uint8_t>> found,
           std::span<const std::uint8_t> expected) {
  return found && found->data() == expected.data() && found->size() == expected.size();
}

TEST(Resources, FindsByModuleTypeAndNameIgnoringCase) {
  RegisterResource(kModuleA, kRtBitmap, "Logo", kLogo);
  RegisterResource(kModuleA, kRtRcData, "TCONFIGABOUTFRM", kForm);
  RegisterResource(kModuleB, kRtBitmap, "LOGO", kOther);

  // The type is matched without regard to letter case too, not just the name.
  EXPECT_TRUE(Holds(FindResourceData(kModuleA, "bitmap", "logo"), kLogo));
  EXPECT_TRUE(Holds(FindResourceData(kModuleA, kRtRcData, "TConfigAboutFrm"), kForm));
  EXPECT_TRUE(Holds(FindResourceData(kModuleB, kRtBitmap, "Logo"), kOther));
  EXPECT_FALSE(FindResourceData(kModuleA, kRtRcData, "LOGO"));      // another type
  EXPECT_FALSE(FindResourceData(kModuleA, kRtBitmap, "LOGO2"));     // another name
  // A neighbouring handle finds nothing: the module must match exactly.
  EXPECT_FALSE(FindResourceData(kModuleA + 1, kRtBitmap, "LOGO"));  // another module

  // Registering a name again replaces its bytes.
  RegisterResource(kModuleA, kRtBitmap, "LOGO", kOther);
  EXPECT_TRUE(Holds(FindResourceData(kModuleA, kRtBitmap, "LOGO"), kOther));

  UnregisterResources(kModuleA);
  EXPECT_FALSE(FindResourceData(kModuleA, kRtBitmap, "LOGO"));
  EXPECT_FALSE(FindResourceData(kModuleA, kRtRcData, "TCONFIGABOUTFRM"));
  EXPECT_TRUE(Holds(FindResourceData(kModuleB, kRtBitmap, "LOGO"), kOther));  // untouched
  UnregisterResources(kModuleB);
  UnregisterResources(kModuleB);  // nothing left: no effect
  EXPECT_FALSE(FindResourceData(kModuleB, kRtBitmap, "LOGO"));
}

TEST(Resources, RegistrarHoldsItsEntriesForItsLifetime) {
  const ResourceRegistrar::Entry entries[] = {
      {kRtBitmap, "INFO_LABEL", kLogo},
      {kRtRcData, "TCONFIGABOUTFRM", kForm},
  };
  {
    // The registrar adds its entries on construction, and leaving the block removes them again.
    const ResourceRegistrar registrar(kModuleA, entries);
    EXPECT_TRUE(Holds(FindResourceData(kModuleA, kRtBitmap, "INFO_LABEL"), kLogo));
    EXPECT_TRUE(Holds(FindResourceData(kModuleA, kRtRcData, "TCONFIGABOUTFRM"), kForm));
  }
  EXPECT_FALSE(FindResourceData(kModuleA, kRtBitmap, "INFO_LABEL"));
  EXPECT_FALSE(FindResourceData(kModuleA, kRtRcData, "TCONFIGABOUTFRM"));
}

// Exists for its address, which lies in the code of the test program itself.
int Anchor() { return 0; }

TEST(Resources, HInstanceOfGivesTheModuleOfAnAddress) {
  // Static, so that it lies in the program's data and not on the stack. Code, this variable and
  // the constant array must all give the same handle, while a stack address belongs to no module
  // and gives 0.
  static const int own_data = 0;
  const HINSTANCE own = HInstanceOf(reinterpret_cast<const void*>(&Anchor));
  EXPECT_NE(own, 0u);
  EXPECT_EQ(HInstanceOf(&own_data), own);
  EXPECT_EQ(HInstanceOf(kLogo.data()), own);
  int on_the_stack = 0;
  EXPECT_EQ(HInstanceOf(&on_the_stack), 0u);
}

}  // namespace
