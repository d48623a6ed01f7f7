// The two lists of the killed-writer tests of the system registry, saved into a settings key as
// the add-in saves its list: the entries of the old list are deleted (Directory<n>, Caption<n>,
// FileTypes<n> for n up to the first missing Directory<n>), the rows are written, then
// ParentMenu. Shared by the test and its writer program.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "os/Registry.h"

namespace regwriter {

inline constexpr const char* kSettingsKey = "Settings";

// The values of list 'A' (two entries) or 'B' (six entries), by name.
inline std::map<std::string, std::string> ListValues(char which) {
  std::map<std::string, std::string> values;
  const int count = which == 'A' ? 2 : 6;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    values["Caption" + n] = std::string(1, which) + " caption " + n;
    values["Directory" + n] = std::string("C:\\") + which + "\\" + n;
    values["FileTypes" + n] = which == 'A' ? "1111" : "0101";
  }
  values["ParentMenu"] = std::string(1, which);
  return values;
}

// Saves list which into the settings key of hive, in one transaction.
inline void SaveList(os::Hive& hive, char which) {
  os::Hive::Transaction transaction(hive);
  const os::RegKeyId key = hive.OpenKey(kSettingsKey, true).value();
  for (int n = 1; hive.GetValue(key, "Directory" + std::to_string(n)); ++n) {
    for (const char* base : {"Directory", "Caption", "FileTypes"}) {
      hive.DeleteValue(key, base + std::to_string(n));
    }
  }
  const auto values = ListValues(which);
  for (int n = 1; values.count("Directory" + std::to_string(n)) != 0; ++n) {
    for (const char* base : {"Caption", "Directory", "FileTypes"}) {
      const std::string name = base + std::to_string(n);
      hive.SetValue(key, name, os::RegType::Sz, values.at(name));
    }
  }
  hive.SetValue(key, "ParentMenu", os::RegType::Sz, values.at("ParentMenu"));
  transaction.Commit();
}

}  // namespace regwriter
