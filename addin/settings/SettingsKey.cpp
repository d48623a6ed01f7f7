#include "settings/SettingsKey.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>

namespace qz {

namespace {

const std::string& KeyPath() {
  static const std::string path(kRegistryKey);
  return path;
}

// How many times a list read is made before it gives up on a list that another program
// changes under every read, and the longest pause between two reads: a pause of a random length
// keeps a reader from falling into step with a writer that saves again and again.
constexpr int kReadAttempts = 50;
constexpr int kLongestPauseMs = 40;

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

namespace {

// The registry's type numbers of the two string types.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;

bool IsString(const classlib::TRegRawValue& value) {
  return value.Type == kRegSz || value.Type == kRegExpandSz;
}

// Deletes the entries that readers now see and writes rows and ParentMenu, on an open key
// inside the caller's update. A value written with the very text it held as an expandable
// string stays one (its text is used as stored, never expanded); every other is a plain string.
void WriteList(classlib::TRegistry& registry, std::span<const DirectoryMenuEntry> rows,
               const std::string& parentMenu) {
  std::map<std::string, std::string> expandable;
  const auto note = [&](const std::string& name) {
    if (auto stored = registry.ReadRawValue(name); stored && stored->Type == kRegExpandSz)
      expandable[name] = std::move(stored->Data);
  };
  note(std::string(kParentMenuValue));
  for (int n = 1; registry.ValueExists(NumberedValueName(kDirectoryValue, n)); ++n) {
    for (const std::string_view value : {kDirectoryValue, kCaptionValue, kFileTypesValue}) {
      note(NumberedValueName(value, n));
      registry.DeleteValue(NumberedValueName(value, n));
    }
  }
  const auto write = [&](const std::string& name, const std::string& text) {
    const auto it = expandable.find(name);
    if (it != expandable.end() && it->second == text)
      registry.WriteExpandString(name, text);
    else
      registry.WriteString(name, text);
  };
  int r = 1;
  for (const DirectoryMenuEntry& row : rows) {
    write(NumberedValueName(kCaptionValue, r), row.Caption);
    write(NumberedValueName(kDirectoryValue, r), row.Directory);
    write(NumberedValueName(kFileTypesValue, r), FileTypesToString(row.FileTypes));
    ++r;
  }
  write(std::string(kParentMenuValue), parentMenu);
}

}  // namespace

SettingsSnapshot SettingsSnapshot::Read(classlib::TRegistry& registry) {
  SettingsSnapshot snapshot;
  const auto add = [&](std::string name) {
    auto stored = registry.ReadRawValue(name);
    if (stored) snapshot.values_.push_back({std::move(name), std::move(*stored)});
    return stored.has_value();
  };
  add(std::string(kParentMenuValue));
  for (int n = 1; add(NumberedValueName(kDirectoryValue, n)); ++n) {
    add(NumberedValueName(kCaptionValue, n));
    add(NumberedValueName(kFileTypesValue, n));
  }
  return snapshot;
}

const SettingsSnapshot::Value* SettingsSnapshot::Find(const std::string& name) const {
  for (const Value& value : values_) {
    if (value.Name == name) return &value;
  }
  return nullptr;
}

StoredSettings SettingsSnapshot::Decoded() const {
  const auto text = [this](const std::string& name) -> std::optional<std::string> {
    const Value* value = Find(name);
    if (!value) return std::nullopt;
    return IsString(value->Stored) ? value->Stored.Data : std::string();
  };
  StoredSettings settings;
  settings.ParentMenu = text(std::string(kParentMenuValue));
  for (int n = 1;; ++n) {
    const auto directory = text(NumberedValueName(kDirectoryValue, n));
    if (!directory) break;
    settings.Entries.push_back(
        {text(NumberedValueName(kCaptionValue, n)).value_or(""), *directory,
         FileTypesFromString(text(NumberedValueName(kFileTypesValue, n)).value_or(""))});
  }
  return settings;
}

std::vector<std::string> SettingsSnapshot::Unreadable() const {
  std::vector<std::string> names;
  for (const Value& value : values_) {
    if (!IsString(value.Stored)) names.push_back(value.Name + " (" + value.Stored.TypeName + ")");
  }
  return names;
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

SettingsSnapshot SettingsKey::Snapshot() {
  if (!opened_) return {};
  // One read unit: a save by another program while the list is read gives the whole old list
  // or the whole new one. Where the store cannot give one state (the Windows registry), a unit
  // that another program's save went through is read again.
  for (int attempt = 1;; ++attempt) {
    registry_.BeginRead();
    SettingsSnapshot snapshot;
    try {
      snapshot = SettingsSnapshot::Read(registry_);
    } catch (...) {
      registry_.EndRead();
      throw;
    }
    if (registry_.EndRead()) return snapshot;
    if (attempt < kReadAttempts) {
      static std::minstd_rand random(std::random_device{}());
      std::this_thread::sleep_for(std::chrono::milliseconds(
          random() % static_cast<unsigned>(std::min(attempt * 5, kLongestPauseMs) + 1)));
    } else {
      throw classlib::ERegistryException(
          "Failed to read the directory menus: another program changed them while they were "
          "read, " +
          std::to_string(kReadAttempts) + " times in a row");
    }
  }
}

StoredSettings ReadSettings() {
  SettingsKey key;
  return key.Snapshot().Decoded();
}

bool WriteSettings(std::span<const DirectoryMenuEntry> rows, const std::string& parentMenu) {
  classlib::TRegistry registry;
  if (!registry.OpenKey(KeyPath(), true)) return false;
  // Old entries are deleted before new ones are written; doing it all in one update keeps a
  // failure part-way from leaving the list incomplete. The registry object rolls back an
  // update that was not committed when it ends.
  registry.BeginUpdate();
  WriteList(registry, rows, parentMenu);
  registry.CommitUpdate();
  return true;
}

SaveOutcome WriteSettingsIfUnchanged(std::span<const DirectoryMenuEntry> rows,
                                     const std::string& parentMenu,
                                     const SettingsSnapshot& expected, SettingsSnapshot& current) {
  classlib::TRegistry registry;
  // The update comes first, so that the key is opened (or made) and read under the write lock:
  // nobody can change the list between the comparison and the writes.
  registry.BeginUpdate();
  if (!registry.OpenKey(KeyPath(), true)) return SaveOutcome::kKeyNotOpened;
  current = SettingsSnapshot::Read(registry);
  if (current != expected) return SaveOutcome::kChangedElsewhere;  // rolled back: nothing written
  WriteList(registry, rows, parentMenu);
  registry.CommitUpdate();
  return SaveOutcome::kSaved;
}

}  // namespace qz
