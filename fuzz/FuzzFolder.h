// A scratch folder for one fuzzer process: made under the system's temporary folder when the
// harness starts and removed when the process ends normally. The harnesses put everything
// they write in it (the registry hive, the desktop folder, the add-in's directory tree), so
// that a fuzzer run touches no file of the user's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"

namespace qzfuzz {

// The process's scratch folder (made on first use).
inline const testsupport::TempDir& ScratchFolder() {
  static const testsupport::TempDir folder("qz-fuzz");
  return folder;
}

// Points HOME and the XDG folders into the scratch folder, so that no default path (the
// default hive, the desktop) can reach the user's own files.
inline void ConfineToScratchFolder() {
  const std::string& root = ScratchFolder().Root();
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_DESKTOP_DIR", (root + "/desktop").c_str(), 1);
  std::filesystem::create_directories(root + "/desktop");
}

}  // namespace qzfuzz
