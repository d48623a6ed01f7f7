/*
 * Loads the shared library whose path QZ_OS_TESTLIB gives, looks up symbols in it and maps
 * addresses back to the module that holds them. Load returns an optional and gives the reason for
 * a failure in its error string, so the tests check both. A symbol found in the loaded library
 * then serves as an address to set against those of the test program itself.
 */
#include "os/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

int LocalFunction() { return 1; }

TEST(DynamicLibrary, LoadsALibraryAndFindsOnlyItsExports) {
  // Starts non-empty, so the check below proves that a successful load clears it.
  std::string error = "stale";
  auto library = os::DynamicLibrary::Load(QZ_OS_TESTLIB, error);
  ASSERT_TRUE(library.has_value()) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(library->path(), QZ_OS_TESTLIB);

  auto* answer = reinterpret_cast<int (*)()>(library->Symbol("qz_testlib_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(library->Symbol("qz_testlib_hidden"), nullptr);  // built with hidden visibility
  EXPECT_EQ(library->Symbol("no_such_symbol"), nullptr);
  EXPECT_EQ(library->Symbol(""), nullptr);

  // Moving keeps the one handle alive in the new owner.
  os::DynamicLibrary moved = std::move(*library);
  // Destroys the moved-from object; if it still owned the handle, this could unload the library
  // under its new owner.
  library.reset();
  EXPECT_EQ(moved.Symbol("qz_testlib_answer"), reinterpret_cast<void*>(answer));
}

TEST(DynamicLibrary, FailuresGiveTheSystemsReason) {
  const fs::path not_a_library =
      fs::temp_directory_path() / ("qz-notlib-" + std::to_string(std::random_device()()));
  // The temporary stream closes at the end of this statement, so the text is written before Load
  // reads the file.
  std::ofstream(not_a_library) << "plain text, not a shared library";
  const std::string missing = "/nonexistent/qz/libmissing.so";

  const struct {
    std::string path;
    std::string expected_in_error;
  } cases[] = {
      {missing, missing},
      {not_a_library.string(), not_a_library.string()},
      {"", "empty"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(os::DynamicLibrary::Load(c.path, error).has_value()) << c.path;
    EXPECT_NE(error.find(c.expected_in_error), std::string::npos) << error;
  }
  fs::remove(not_a_library);
}

#ifndef _WIN32
// A bare file name is a file in the current folder, never one found on the library path.
TEST(DynamicLibrary, ABareNameIsAFileOfTheCurrentFolder) {
  const fs::path folder =
      fs::temp_directory_path() / ("qz-bare-" + std::to_string(std::random_device()()));
  fs::create_directories(folder);
  fs::copy_file(QZ_OS_TESTLIB, folder / "testlib-copy.so");
  // The current folder belongs to the whole process, so it is put back before the temporary one is
  // deleted and later tests run.
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  std::string error;
  // The C library is on every library path, but not in this folder.
  EXPECT_FALSE(os::DynamicLibrary::Load("libc.so.6", error).has_value());
  auto copy = os::DynamicLibrary::Load("testlib-copy.so", error);
  EXPECT_TRUE(copy.has_value()) << error;
  if (copy) {
    EXPECT_NE(copy->Symbol("qz_testlib_answer"), nullptr);
  }
  copy.reset();
  fs::current_path(before);
  fs::remove_all(folder);
}
#endif

TEST(ModuleHandle, NamesTheModuleThatHoldsAnAddress) {
  std::string error;
  auto library = os::DynamicLibrary::Load(QZ_OS_TESTLIB, error);
  ASSERT_TRUE(library.has_value()) << error;

  const os::ModuleHandle own = os::ModuleHandleOf(reinterpret_cast<const void*>(&LocalFunction));
  const os::ModuleHandle loaded = os::ModuleHandleOf(library->Symbol("qz_testlib_answer"));
  ASSERT_NE(own, 0u);
  ASSERT_NE(loaded, 0u);
  EXPECT_NE(own, loaded);
  // Data and code of one program lie in the same module, so this must give the same handle as
  // LocalFunction.
  static const int own_data = 0;
  EXPECT_EQ(os::ModuleHandleOf(&own_data), own);

  // Both paths are made canonical so that a link or another spelling of the same file does not
  // matter.
  EXPECT_EQ(fs::canonical(os::ModuleFileName(loaded)), fs::canonical(QZ_OS_TESTLIB));
  EXPECT_EQ(fs::path(os::ModuleFileName(own)).stem(), "os_tests");  // the running program

  int on_the_stack = 0;
  EXPECT_EQ(os::ModuleHandleOf(&on_the_stack), 0u);
  EXPECT_EQ(os::ModuleHandleOf(nullptr), 0u);
  EXPECT_EQ(os::ModuleFileName(0), "");
  EXPECT_EQ(os::ModuleFileName(own + 1), "");  // not the start of any module
}

}  // namespace
