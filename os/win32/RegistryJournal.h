// The journal of the system-registry hive: the steps of one committed change, each with the
// state before and after it, and their encoding as the bytes of one registry value. Applying the
// steps in order gives the new state from the old one or from any state part-way; restoring the
// before-states in reverse order gives the old state back. Both may be repeated. Internal to the
// OS layer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/Registry.h"

namespace os::winreg {

struct Content {
  RegType type = RegType::None;
  std::string data;
  friend bool operator==(const Content&, const Content&) = default;
};

// One step: a value of a key, or a key itself. before and after are the value's content, or,
// for a key step, engaged (and empty) when the key exists. Empty: absent.
struct JournalStep {
  bool key = false;
  std::string path;  // the key, below HKEY_CURRENT_USER
  std::string name;  // the value (value steps only)
  std::optional<Content> before;
  std::optional<Content> after;
  friend bool operator==(const JournalStep&, const JournalStep&) = default;
};

std::string EncodeJournal(const std::vector<JournalStep>& steps);
// Throws RegistryError (without a key name: the caller adds it) for bytes that are not a journal
// of this version, or are damaged.
std::vector<JournalStep> DecodeJournal(std::string_view bytes);

// Throws RegistryReadOnlyError, having changed nothing, when a step could not be applied for
// want of access: a value of a key that may not be written, a key made in one where no key may
// be made, a key that may not be deleted. Other failures are left to the writes themselves.
void CheckWritable(const std::vector<JournalStep>& steps);

// Makes the state of every step its after-state, in order; throws RegistryError.
void ApplyForward(const std::vector<JournalStep>& steps);
// Makes the state of every step its before-state, last step first; throws RegistryError.
void ApplyBackward(const std::vector<JournalStep>& steps);

}  // namespace os::winreg
