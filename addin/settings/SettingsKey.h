// Reading and writing the add-in's settings key (QZConsts.h: kRegistryKey) in the current
// user's registry: the list of directory-menu entries and the parent-menu choice.
//
// Every access opens the key with create-if-missing, works and closes it again; nothing is
// kept open or cached between accesses, so the first access of any reader creates an empty key.
// Opening a key that exists writes nothing, and where the hive or key may be read but not
// written a missing key is not made and reads as empty; only a save then fails.
// Entry n is made of the values "Directory<n>", "Caption<n>" and "FileTypes<n>"; the list runs
// from 1 up to the first n without a Directory value. Store failures surface as
// classlib::ERegistryException; a missing key or value is never an error.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "QZConsts.h"
#include "classlib/Registry.h"

namespace qz {

// One configured directory menu, as a dialog row shows it.
struct DirectoryMenuEntry {
  std::string Caption;
  std::string Directory;
  TFileTypes FileTypes;
  friend bool operator==(const DirectoryMenuEntry&, const DirectoryMenuEntry&) = default;
};

// The entries 1 to count and the stored ParentMenu (empty optional when the value does not
// exist). With a key that cannot be opened: no entries and no ParentMenu.
struct StoredSettings {
  std::vector<DirectoryMenuEntry> Entries;
  std::optional<std::string> ParentMenu;
  friend bool operator==(const StoredSettings&, const StoredSettings&) = default;
};

// "Directory" and 12 give "Directory12": the name of a numbered value.
std::string NumberedValueName(std::string_view base, int n);

// Decodes a FileTypes text: positions 1 to 4 stand for ShowDpr, ShowDpk, ShowPas and
// ShowSubDirs; a position is on exactly when its character is "1". Missing positions are
// off and characters after the fourth are ignored.
TFileTypes FileTypesFromString(std::string_view text);
// Encodes the flags as exactly four characters "0"/"1" in the order of FileTypesFromString.
std::string FileTypesToString(const TFileTypes& fileTypes);

// The values that a save of the list replaces, as they were stored when they were read:
// ParentMenu, then Directory<n>, Caption<n> and FileTypes<n> for the entries n = 1 to count,
// each with its type and bytes; a missing value is not in the list. The dialog loads from one
// snapshot, and its save compares that with a snapshot read inside the save's own update, so
// that a change made elsewhere in between is noticed.
class SettingsSnapshot {
 public:
  struct Value {
    std::string Name;
    classlib::TRegRawValue Stored;
    friend bool operator==(const Value&, const Value&) = default;
  };

  // Reads the snapshot from a registry object on which the settings key is open.
  static SettingsSnapshot Read(classlib::TRegistry& registry);

  // The entries 1 to Count(), and ParentMenu (empty when it does not exist), decoded as the
  // expert reads them: a value that is not a string reads as the empty text.
  StoredSettings Decoded() const;
  // The values a reader cannot show because they are not strings (REG_SZ or REG_EXPAND_SZ), as
  // "Directory2 (REG_BINARY)", in snapshot order. A save replaces them with strings.
  std::vector<std::string> Unreadable() const;
  const std::vector<Value>& Values() const { return values_; }
  friend bool operator==(const SettingsSnapshot&, const SettingsSnapshot&) = default;

 private:
  const Value* Find(const std::string& name) const;
  std::vector<Value> values_;
};

// The settings key, opened with create-if-missing for as long as this object lives. Owns its
// registry object (and so the opened key); closes the key when it ends.
class SettingsKey {
 public:
  SettingsKey();
  SettingsKey(const SettingsKey&) = delete;
  SettingsKey& operator=(const SettingsKey&) = delete;

  // False when the key could not be opened; the other operations then see nothing.
  bool Opened() const { return opened_; }
  // The number of entries: the count of Directory1, Directory2, ... that exist without a gap.
  // A Directory value of any type counts.
  int CountEntries();
  // The text of a string value. A missing value, or one that is not a string, reads as "".
  std::string ReadText(const std::string& name);
  // Entry n: its Caption, Directory and FileTypes values, read in this order.
  DirectoryMenuEntry ReadEntry(int n);
  // The stored ParentMenu text, untrimmed; empty when the value does not exist.
  std::optional<std::string> ReadParentMenuValue();
  // What a save of the list would replace, as stored now (empty when the key is not open), read
  // as one unit: the whole list of one save, never part of one and part of the next, and
  // without waiting for a writer. Throws classlib::ERegistryException when other programs
  // changed the list during each of several reads in a row.
  SettingsSnapshot Snapshot();

 private:
  classlib::TRegistry registry_;
  bool opened_ = false;
};

// The ParentMenu text as the expert uses it: the stored text, untrimmed, or "" when the value
// or the key is missing.
std::string ReadParentMenu();

// Everything a configuration dialog loads (ReadSettings, below): the entries 1 to count and
// the stored ParentMenu (empty optional when the value does not exist).
StoredSettings ReadSettings();

// Rewrites the list: deletes the Directory, Caption and FileTypes values of every entry that
// readers now see, writes Caption<r>, Directory<r> and FileTypes<r> for the rows r = 1..k in
// order, then ParentMenu. All of it happens in one registry update, so a store failure (an
// exception) or a killed process leaves the previous list exactly as it was. Returns false,
// having written nothing, when the key cannot be opened.
bool WriteSettings(std::span<const DirectoryMenuEntry> rows, const std::string& parentMenu);

// WriteSettings, but only while the stored values are still those of expected: inside the
// update, before anything is written, the snapshot is read again; when it differs, nothing is
// written and current receives what is stored now.
enum class SaveOutcome { kSaved, kKeyNotOpened, kChangedElsewhere };
SaveOutcome WriteSettingsIfUnchanged(std::span<const DirectoryMenuEntry> rows,
                                     const std::string& parentMenu,
                                     const SettingsSnapshot& expected, SettingsSnapshot& current);

}  // namespace qz
