// The writer and reader processes of the killed-writer tests of the system registry
// (SystemRegistry_win32_test.cpp), each ended by the exit seam after a given number of writes:
//
//   os_registry_writer save ROOT JOURNAL A|B WRITES   saves the list (SettingsLists.h)
//   os_registry_writer read ROOT JOURNAL WRITES       opens the hive (finishing a journal that it
//                                                     finds) and prints the settings key's
//                                                     values, one "name=data" line each
//   os_registry_writer count ROOT JOURNAL TIMES ID    TIMES transactions, each of which reads the
//                                                     number n in the value Counter of the key
//                                                     Shared, writes n + 1 there and ID into a
//                                                     new value Taken<n + 1>
//
// WRITES -1 lets the process run to its end. Exit status 0 when it got there, 99 when the seam
// ended it, 1 on an error.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "SettingsLists.h"
#include "os/SystemRegistry.h"

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if ((mode != "save" || argc != 6) && (mode != "read" || argc != 5) &&
        (mode != "count" || argc != 6)) {
      std::fprintf(stderr, "usage: os_registry_writer save|read|count ROOT JOURNAL ...\n");
      return 2;
    }
    if (mode == "count") {
      const auto hive = os::OpenSystemRegistry(argv[2], argv[3]);
      const os::RegKeyId key = hive->OpenKey("Shared", true).value();
      for (int i = std::stoi(argv[4]); i > 0; --i) {
        os::Hive::Transaction transaction(*hive);
        const auto counter = hive->GetValue(key, "Counter");
        const std::uint32_t n = counter ? os::DwordFromData(counter->data).value() : 0;
        hive->SetValue(key, "Counter", os::RegType::Dword, os::DwordData(n + 1));
        hive->SetValue(key, "Taken" + std::to_string(n + 1), os::RegType::Sz, argv[5]);
        transaction.Commit();
      }
      return 0;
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
