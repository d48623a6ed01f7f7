#include "settings/SettingsKey.h"

#include <string>

namespace qz {

namespace {

const std::string& KeyPath() {
  static const std::string path(kRegistryKey);
  return path;
}

}  // namespace

std::string NumberedValueName(std::string_view base, int n) {
  std::string name(base);
  name += std::to_string(n);
  return name;
}

TFileTypes FileTypesFromString(std::string_view text) {
  // A text shorter than four characters reads as if padded with blanks: those positions are off.
  const auto on = [text](std::size_t position) {
    return position < text.size() && text[position] == '1';
  };
  TFileTypes types;
  types.ShowDpr = on(0);
  types.ShowDpk = on(1);
  types.ShowPas = on(2);
  types.ShowSubDirs = on(3);
  return types;
}

std::string FileTypesToString(const TFileTypes& fileTypes) {
  const auto bit = [](bool on) { return on ? '1' : '0'; };
  return {bit(fileTypes.ShowDpr), bit(fileTypes.ShowDpk), bit(fileTypes.ShowPas),
          bit(fileTypes.ShowSubDirs)};
}

SettingsKey::SettingsKey() : opened_(registry_.OpenKey(KeyPath(), true)) {}

int SettingsKey::CountEntries() {
  if (!opened_) return 0;
  int n = 1;
  while (registry_.ValueExists(NumberedValueName(kDirectoryValue, n))) ++n;
  return n - 1;
}

std::string SettingsKey::ReadText(const std::string& name) {
  if (!opened_) return {};
  // A value of another type than string reads as missing, rather than failing the whole read.
  switch (registry_.GetDataType(name)) {
    case classlib::TRegDataType::rdString:
    case classlib::TRegDataType::rdExpandString:
      return registry_.ReadString(name);
    default:
      return {};
  }
}

DirectoryMenuEntry SettingsKey::ReadEntry(int n) {
  DirectoryMenuEntry entry;
  entry.Caption = ReadText(NumberedValueName(kCaptionValue, n));
  entry.Directory = ReadText(NumberedValueName(kDirectoryValue, n));
  entry.FileTypes = FileTypesFromString(ReadText(NumberedValueName(kFileTypesValue, n)));
  return entry;
}

std::optional<std::string> SettingsKey::ReadParentMenuValue() {
  const std::string name(kParentMenuValue);
  if (!opened_ || !registry_.ValueExists(name)) return std::nullopt;
  return ReadText(name);
}

std::string ReadParentMenu() {
  SettingsKey key;
  return key.ReadParentMenuValue().value_or(std::string());
}

StoredSettings ReadSettings() {
  SettingsKey key;
  StoredSettings settings;
  if (!key.Opened()) return settings;
  settings.ParentMenu = key.ReadParentMenuValue();
  const int count = key.CountEntries();
  settings.Entries.reserve(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) settings.Entries.push_back(key.ReadEntry(n));
  return settings;
}

bool WriteSettings(std::span<const DirectoryMenuEntry> rows, const std::string& parentMenu) {
  classlib::TRegistry registry;
  if (!registry.OpenKey(KeyPath(), true)) return false;
  // Old entries are deleted before new ones are written; doing it all in one update keeps a
  // failure part-way from leaving the list incomplete. The registry object rolls back an
  // update that was not committed when it ends.
  registry.BeginUpdate();
  for (int n = 1; registry.ValueExists(NumberedValueName(kDirectoryValue, n)); ++n) {
    registry.DeleteValue(NumberedValueName(kDirectoryValue, n));
    registry.DeleteValue(NumberedValueName(kCaptionValue, n));
    registry.DeleteValue(NumberedValueName(kFileTypesValue, n));
  }
  int r = 1;
  for (const DirectoryMenuEntry& row : rows) {
    registry.WriteString(NumberedValueName(kCaptionValue, r), row.Caption);
    registry.WriteString(NumberedValueName(kDirectoryValue, r), row.Directory);
    registry.WriteString(NumberedValueName(kFileTypesValue, r), FileTypesToString(row.FileTypes));
    ++r;
  }
  registry.WriteString(std::string(kParentMenuValue), parentMenu);
  registry.CommitUpdate();
  return true;
}

}  // namespace qz
