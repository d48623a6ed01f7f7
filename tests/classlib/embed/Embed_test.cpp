/*
 * Loads a module with embedded resources and checks that they can be found by handle, type and
 * name while it is loaded, and no longer once it is unloaded. The handle comes from a function
 * that the module exports, and the expected bytes from the source file on disk. Unloading has to
 * come last, because the earlier lookups need the module in place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "classlib/Resources.h"
#include "os/DynamicLibrary.h"

namespace {

using namespace classlib;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(EmbeddedResources, RegisteredForTheModuleWhileItIsLoaded) {
  std::string error;
  auto module = os::DynamicLibrary::Load(QZ_EMBED_MODULE, error);
  ASSERT_TRUE(module.has_value()) << error;
  auto handle_of = reinterpret_cast<HINSTANCE (*)()>(module->Symbol("qz_embed_module_handle"));
  ASSERT_NE(handle_of, nullptr);
  const HINSTANCE handle = handle_of();
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(handle, os::ModuleHandleOf(reinterpret_cast<const void*>(handle_of)));

  const std::vector<std::uint8_t> expected = ReadFile(QZ_EMBED_SOURCE_DIR "/all_bytes.bin");
  ASSERT_EQ(expected.size(), 771u);
  const auto all = FindResourceData(handle, kRtRcData, "all_bytes");
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(std::vector<std::uint8_t>(all->begin(), all->end()), expected);

  const auto bitmap = FindResourceData(handle, kRtBitmap, "INFO_LABEL");
  ASSERT_TRUE(bitmap.has_value());
  EXPECT_EQ(bitmap->size(), expected.size());

  const auto empty = FindResourceData(handle, kRtRcData, "EMPTY");
  // A resource of no bytes is still found, unlike one that does not exist.
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->size(), 0u);

  // Only this module holds them, and only under their own type.
  EXPECT_FALSE(FindResourceData(HInstanceOf(reinterpret_cast<const void*>(&ReadFile)), kRtRcData,
                                "ALL_BYTES"));
  EXPECT_FALSE(FindResourceData(handle, kRtBitmap, "ALL_BYTES"));

  module.reset();  // unloading withdraws them
  // The handle now serves only as a lookup key; handle_of must not be called any more, as its code
  // went with the module.
  EXPECT_FALSE(FindResourceData(handle, kRtRcData, "ALL_BYTES"));
  EXPECT_FALSE(FindResourceData(handle, kRtBitmap, "INFO_LABEL"));
}

}  // namespace
