// The writer and reader processes of the killed-writer tests of the system registry
// (SystemRegistry_win32_test.cpp), each ended by the exit seam after a given number of writes:
//
//   os_registry_writer save ROOT JOURNAL A|B WRITES   saves the list (SettingsLists.h)
//   os_registry_writer read ROOT JOURNAL WRITES       opens the hive (finishing a journal that it
//                                                     finds) and prints the settings key's
//                                                     values, one "name=data" line each
//
// WRITES -1 lets the process run to its end. Exit status 0 when it got there, 99 when the seam
// ended it, 1 on an error.
#include <cstdio>
#include <exception>
#include <string>

#include "SettingsLists.h"
#include "os/SystemRegistry.h"

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if ((mode != "save" || argc != 6) && (mode != "read" || argc != 5)) {
      std::fprintf(stderr, "usage: os_registry_writer save|read ROOT JOURNAL [A|B] WRITES\n");
      return 2;
    }
    os::testing::SetRegistryWriteExit(std::stoi(argv[argc - 1]));
    const auto hive = os::OpenSystemRegistry(argv[2], argv[3]);
    if (mode == "save") {
      regwriter::SaveList(*hive, argv[4][0]);
      return 0;
    }
    if (const auto key = hive->OpenKey(regwriter::kSettingsKey, false)) {
      for (const os::RegValue& value : hive->Values(*key)) {
        std::printf("%s=%s\n", value.name.c_str(), value.data.c_str());
      }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "os_registry_writer: %s\n", e.what());
    return 1;
  }
}
