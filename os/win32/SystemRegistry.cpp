// os::Hive on the Windows registry (os/SystemRegistry.h).
//
// A change is a list of journal steps (RegistryJournal.h), each with its before-state, made
// while the write lock is held: a Transaction keeps its steps in memory until the outermost
// commit, and an operation outside a transaction is a transaction of its own. Reads see the
// registry with the running transaction's steps replayed on top (the "view"). A commit of one
// step is one registry write, atomic by itself; a longer one writes the journal value first,
// then applies the steps and removes the journal. Nothing is written, the journal included,
// unless every step may be: a change that the registry refused part-way would leave a journal
// that nobody could finish.
//
// A journal left unfinished by another program is finished by the next user, under the lock. A
// reader that may not write what the journal changes leaves it for one that may, and reads
// through it instead: the view then lays the journal's steps over the registry too, so that it
// reads the registry as the journal will leave it.
//
// Key paths are split, and names folded for comparison, by the rules every hive shares
// (common/KeyPath.h).
#include "os/SystemRegistry.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <type_traits>
#include <utility>

#include "../common/KeyPath.h"
#include "../common/RegistryWaitText.h"
#include "RegKey.h"
#include "RegistryJournal.h"
#include "RegistryLock.h"

namespace os {
namespace {

using detail::FoldCase;
using detail::SplitKeyPath;
using detail::WaitLimitText;
using winreg::Content;
using winreg::JournalStep;
using winreg::KeyHandle;

std::string Join(std::string_view base, std::string_view name) {
  return base.empty() ? std::string(name) : std::string(base) + "\\" + std::string(name);
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// A path is the folded key itself or below it.
bool AtOrBelow(const std::string& folded, const std::string& foldedKey) {
  return folded == foldedKey ||
         (folded.size() > foldedKey.size() && folded.compare(0, foldedKey.size(), foldedKey) == 0 &&
          folded[foldedKey.size()] == '\\');
}

class SystemHive final : public Hive {
 public:
  SystemHive(std::string root, std::string journalKey)
      : root_(std::move(root)), journalKey_(std::move(journalKey)), lock_(journalKey_) {}
  void Connect();

  std::optional<RegKeyId> OpenKey(std::string_view path, bool create) override;
  bool DeleteKey(std::string_view path) override;
  std::vector<std::string> SubKeyNames(RegKeyId key) override;
  std::optional<RegValue> GetValue(RegKeyId key, std::string_view name) override;
  void SetValue(RegKeyId key, std::string_view name, RegType type, std::string_view data) override;
  bool DeleteValue(RegKeyId key, std::string_view name) override;
  std::vector<RegValue> Values(RegKeyId key) override;

 protected:
  void Begin() override;
  void CommitChanges() override;
  void Rollback() override;

 private:
  static constexpr std::size_t kAlive = static_cast<std::size_t>(-1);
  // What a key id names.
  struct OpenedKey {
    std::string path;  // below HKEY_CURRENT_USER
    KeyHandle handle;  // empty for a key that the running transaction makes, or made anew
    std::size_t diedAt = kAlive;  // the first step of the running transaction that deleted it
  };

  // The view: the registry with the steps of a journal that this reader may not finish
  // (pending_), then those of the running transaction, on top. handle, when given, is an open
  // handle on the key at path.
  bool KeyExists(const std::string& path, HKEY handle);
  std::optional<RegValue> ViewValue(const std::string& path, HKEY handle, std::string_view name);
  std::vector<RegValue> ViewValues(const std::string& path, HKEY handle);
  std::vector<std::string> ViewSubKeys(const std::string& path, HKEY handle);
  // A key step of the view names the key.
  bool Touched(const std::string& folded) const;
  // The steps of the view, in the order they apply.
  template <class Visit>
  void ForEachStep(Visit&& visit) const {
    for (const JournalStep& step : pending_) visit(step);
    for (const JournalStep& step : steps_) visit(step);
  }
  bool ViewIsRegistry() const { return pending_.empty() && steps_.empty(); }

  // The key of an id, or nothing when it is unknown or no longer exists.
  OpenedKey* Live(RegKeyId id);
  // The id of the key at path, which exists in the view.
  RegKeyId IdFor(const std::string& path);
  // The full path of a key path's names.
  std::string FullPath(const std::vector<std::string_view>& names) const;
  // Refuses a change of the journal's own key (or, with ancestors, of a key above it).
  void GuardJournal(const std::string& path, bool ancestors) const;
  // Adds the steps that delete the key at path with every value and key below it.
  void PushDelete(const std::string& path);

  // Runs body as one change: inside the running transaction, or as a transaction of its own.
  template <class Body>
  auto Change(Body&& body) -> decltype(body());
  // Before a read outside a transaction: finishes a journal that another process left, or reads
  // through it when it may not.
  void ReadyToRead();
  void TakeLock();
  std::optional<std::string> ReadJournal();
  // With the lock held. A reader that may not finish the journal keeps its steps in pending_; for
  // a change that is an error.
  void FinishLeftJournal(bool reading);
  // Throws RegistryReadOnlyError unless steps may be written with their journal, that is with
  // the journal value (and its key, when missing) written and removed.
  void CheckWritableWithJournal(const std::vector<JournalStep>& steps);
  void Apply(const std::vector<JournalStep>& steps);
  void RunJournal(const std::vector<JournalStep>& steps, const std::string& context);
  void Truncate(std::size_t mark);
  void AfterCommit();
  void AfterRollback();

  std::string root_;
  std::string journalKey_;
  winreg::RegistryLock lock_;
  std::int64_t waitLimitMs_ = kDefaultRegistryWaitLimit.count();
  std::vector<JournalStep> steps_;
  std::vector<JournalStep> pending_;           // of the journal this reader may not finish
  std::optional<std::string> pendingJournal_;  // that journal's bytes
  std::vector<std::size_t> levels_;            // the number of steps when each open level began
  std::map<RegKeyId, OpenedKey> keys_;
  RegKeyId nextId_ = 1;
};

void SystemHive::Connect() {
  waitLimitMs_ = RegistryWaitLimit().count();
  if (!root_.empty() && !winreg::OpenForRead(root_)) {
    TakeLock();
    const winreg::LockHeld held(lock_);
    if (!winreg::OpenForRead(root_)) winreg::MakeKey(root_);
  }
  ReadyToRead();
}

bool SystemHive::KeyExists(const std::string& path, HKEY handle) {
  bool exists =
      handle != nullptr ? winreg::Alive(handle) : static_cast<bool>(winreg::OpenForRead(path));
  if (ViewIsRegistry()) return exists;
  const std::string folded = FoldCase(path);
  ForEachStep([&](const JournalStep& step) {
    if (step.key && FoldCase(step.path) == folded) exists = step.after.has_value();
  });
  return exists;
}

std::optional<RegValue> SystemHive::ViewValue(const std::string& path, HKEY handle,
                                              std::string_view name) {
  KeyHandle opened;
  if (handle == nullptr) {
    opened = winreg::OpenForRead(path);
    handle = opened.Get();
  }
  std::optional<RegValue> value;
  if (handle != nullptr) value = winreg::ReadValue(handle, path, name);
  if (ViewIsRegistry()) return value;
  const std::string folded = FoldCase(path);
  const std::string foldedName = FoldCase(name);
  ForEachStep([&](const JournalStep& step) {
    if (step.key || FoldCase(step.path) != folded || FoldCase(step.name) != foldedName) return;
    value.reset();
    if (step.after) value = RegValue{step.name, step.after->type, step.after->data};
  });
  return value;
}

std::vector<RegValue> SystemHive::ViewValues(const std::string& path, HKEY handle) {
  KeyHandle opened;
  if (handle == nullptr) {
    opened = winreg::OpenForRead(path);
    handle = opened.Get();
  }
  std::vector<RegValue> values;
  if (handle != nullptr) values = winreg::ReadValues(handle, path);
  if (ViewIsRegistry()) return values;
  const std::string folded = FoldCase(path);
  ForEachStep([&](const JournalStep& step) {
    if (step.key || FoldCase(step.path) != folded) return;
    const std::string foldedName = FoldCase(step.name);
    const auto same = std::find_if(values.begin(), values.end(), [&](const RegValue& v) {
      return FoldCase(v.name) == foldedName;
    });
    if (!step.after) {
      if (same != values.end()) values.erase(same);
    } else if (same != values.end()) {
      same->type = step.after->type;  // replaced in its place, with its name
      same->data = step.after->data;
    } else {
      values.push_back({step.name, step.after->type, step.after->data});
    }
  });
  return values;
}

std::vector<std::string> SystemHive::ViewSubKeys(const std::string& path, HKEY handle) {
  KeyHandle opened;
  if (handle == nullptr) {
    opened = winreg::OpenForRead(path);
    handle = opened.Get();
  }
  std::vector<std::string> names;
  if (handle != nullptr) names = winreg::ReadSubKeys(handle, path);
  if (ViewIsRegistry()) return names;
  const std::string folded = FoldCase(path);
  ForEachStep([&](const JournalStep& step) {
    if (!step.key) return;
    const std::size_t slash = step.path.rfind('\\');
    const std::string parent = slash == std::string::npos ? "" : step.path.substr(0, slash);
    if (FoldCase(parent) != folded) return;
    const std::string name = step.path.substr(slash == std::string::npos ? 0 : slash + 1);
    const auto same = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
      return FoldCase(n) == FoldCase(name);
    });
    if (!step.after && same != names.end()) names.erase(same);
    if (step.after && same == names.end()) names.push_back(name);
  });
  return names;
}

bool SystemHive::Touched(const std::string& folded) const {
  bool touched = false;
  ForEachStep([&](const JournalStep& step) {
    touched = touched || (step.key && FoldCase(step.path) == folded);
  });
  return touched;
}

SystemHive::OpenedKey* SystemHive::Live(RegKeyId id) {
  const auto found = keys_.find(id);
  if (found == keys_.end()) return nullptr;
  OpenedKey& key = found->second;
  if (key.diedAt != kAlive) return nullptr;
  // A read outside a transaction need not look at a key with a handle: a deleted one reads as
  // empty. A change must not go to a key of the same name made since.
  if (!levels_.empty() || !key.handle) {
    if (!KeyExists(key.path, key.handle.Get())) return nullptr;
  }
  return &key;
}

RegKeyId SystemHive::IdFor(const std::string& path) {
  const std::string folded = FoldCase(path);
  for (auto it = keys_.begin(); it != keys_.end();) {
    OpenedKey& key = it->second;
    if (key.diedAt == kAlive && FoldCase(key.path) == folded) {
      if (!key.handle || winreg::Alive(key.handle.Get())) return it->first;
      it = keys_.erase(it);  // deleted by another program
      continue;
    }
    ++it;
  }
  OpenedKey key{path, {}, kAlive};
  // A key that the transaction makes (or deletes and makes again) gets its handle at the commit.
  if (!Touched(folded)) key.handle = winreg::OpenForRead(path);
  const RegKeyId id = nextId_++;
  keys_.emplace(id, std::move(key));
  return id;
}

std::string SystemHive::FullPath(const std::vector<std::string_view>& names) const {
  std::string path = root_;
  for (const std::string_view name : names) path = Join(path, name);
  return path;
}

void SystemHive::GuardJournal(const std::string& path, bool ancestors) const {
  const std::string folded = FoldCase(path);
  const std::string journal = FoldCase(journalKey_);
  if (ancestors ? AtOrBelow(journal, folded) : folded == journal) {
    throw RegistryError(winreg::Describe(path) +
                        ": the key holds the journal of the registry's changes and is left alone");
  }
}

void SystemHive::PushDelete(const std::string& path) {
  const std::size_t first = steps_.size();
  for (RegValue& value : ViewValues(path, nullptr)) {
    steps_.push_back({false, path, value.name, Content{value.type, std::move(value.data)}, {}});
  }
  for (const std::string& sub : ViewSubKeys(path, nullptr)) PushDelete(Join(path, sub));
  steps_.push_back({true, path, "", Content{}, {}});
  const std::string folded = FoldCase(path);
  for (auto& [id, key] : keys_) {
    if (key.diedAt == kAlive && FoldCase(key.path) == folded) key.diedAt = first;
  }
}

std::optional<RegKeyId> SystemHive::OpenKey(std::string_view path, bool create) {
  const auto names = SplitKeyPath(path);
  if (!names) return std::nullopt;
  const std::string full = FullPath(*names);
  // A key that exists is found by reads alone; only making one takes the lock.
  ReadyToRead();
  if (KeyExists(full, nullptr)) return IdFor(full);
  if (!create) return std::nullopt;
  Change([&] {
    std::string at = root_;
    for (const std::string_view name : *names) {
      at = Join(at, name);
      if (!KeyExists(at, nullptr)) steps_.push_back({true, at, "", {}, Content{}});
    }
  });
  return IdFor(full);
}

bool SystemHive::DeleteKey(std::string_view path) {
  const auto names = SplitKeyPath(path);
  if (!names || names->empty()) return false;
  const std::string full = FullPath(*names);
  GuardJournal(full, true);
  ReadyToRead();
  if (levels_.empty() && !KeyExists(full, nullptr)) return false;
  return Change([&] {
    if (!KeyExists(full, nullptr)) return false;
    PushDelete(full);
    return true;
  });
}

std::vector<std::string> SystemHive::SubKeyNames(RegKeyId id) {
  ReadyToRead();
  OpenedKey* key = Live(id);
  return key ? ViewSubKeys(key->path, key->handle.Get()) : std::vector<std::string>{};
}

std::optional<RegValue> SystemHive::GetValue(RegKeyId id, std::string_view name) {
  winreg::CheckValueName(root_, name);
  ReadyToRead();
  OpenedKey* key = Live(id);
  return key ? ViewValue(key->path, key->handle.Get(), name) : std::nullopt;
}

std::vector<RegValue> SystemHive::Values(RegKeyId id) {
  ReadyToRead();
  OpenedKey* key = Live(id);
  return key ? ViewValues(key->path, key->handle.Get()) : std::vector<RegValue>{};
}

void SystemHive::SetValue(RegKeyId id, std::string_view name, RegType type, std::string_view data) {
  winreg::CheckValueName(root_, name);
  Change([&] {
    OpenedKey* key = Live(id);
    if (!key) {
      throw RegistryError(winreg::Describe(root_) + ": cannot set value " + Quoted(name) +
                          ": the key no longer exists");
    }
    GuardJournal(key->path, false);
    auto before = ViewValue(key->path, key->handle.Get(), name);
    std::optional<Content> was;
    if (before) was = Content{before->type, std::move(before->data)};
    steps_.push_back(
        {false, key->path, std::string(name), std::move(was), Content{type, std::string(data)}});
  });
}

bool SystemHive::DeleteValue(RegKeyId id, std::string_view name) {
  winreg::CheckValueName(root_, name);
  return Change([&] {
    OpenedKey* key = Live(id);
    if (!key) return false;
    GuardJournal(key->path, false);
    auto before = ViewValue(key->path, key->handle.Get(), name);
    if (!before) return false;
    steps_.push_back(
        {false, key->path, std::string(name), Content{before->type, std::move(before->data)}, {}});
    return true;
  });
}

template <class Body>
auto SystemHive::Change(Body&& body) -> decltype(body()) {
  if (!levels_.empty()) {
    // Inside a transaction: an operation that fails part-way leaves none of its steps.
    const std::size_t mark = steps_.size();
    try {
      return body();
    } catch (...) {
      Truncate(mark);
      throw;
    }
  }
  Begin();
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      CommitChanges();
    } else {
      auto result = body();
      CommitChanges();
      return result;
    }
  } catch (...) {
    Rollback();  // nothing left to do when the commit itself failed: it ended the level
    throw;
  }
}

void SystemHive::TakeLock() {
  if (lock_.Acquire(std::chrono::milliseconds(waitLimitMs_))) return;
  throw RegistryError(winreg::Describe(root_) + ": " +
                      (waitLimitMs_ == 0
                           ? std::string("another program holds the registry's write lock")
                           : "another program kept the registry locked for longer than " +
                                 WaitLimitText(waitLimitMs_)));
}

std::optional<std::string> SystemHive::ReadJournal() {
  const KeyHandle key = winreg::OpenForRead(journalKey_);
  if (!key) return std::nullopt;
  auto value = winreg::ReadValue(key.Get(), journalKey_, kRegistryJournalValue);
  if (!value) return std::nullopt;
  return std::move(value->data);
}

void SystemHive::ReadyToRead() {
  if (!levels_.empty()) return;
  const auto bytes = ReadJournal();
  if (!bytes) {
    pending_.clear();
    pendingJournal_.reset();
    return;
  }
  if (bytes == pendingJournal_) return;  // still the one this reader may not finish
  TakeLock();
  const winreg::LockHeld held(lock_);
  FinishLeftJournal(true);
}

void SystemHive::FinishLeftJournal(bool reading) {
  pending_.clear();
  pendingJournal_.reset();
  const auto bytes = ReadJournal();
  if (!bytes) return;
  const std::string where = winreg::Describe(journalKey_) + ": ";
  std::vector<JournalStep> steps;
  try {
    steps = winreg::DecodeJournal(*bytes);
  } catch (const RegistryError& e) {
    throw RegistryError(where + e.what() + " (the value " + Quoted(kRegistryJournalValue) +
                        " is left as it is; no change can be made until it is removed)");
  }
  const std::string context = where + "cannot finish a change that a program left unfinished: ";
  try {
    CheckWritableWithJournal(steps);
  } catch (const RegistryReadOnlyError& e) {
    if (!reading) throw RegistryReadOnlyError(context + e.what());
    pending_ = std::move(steps);
    pendingJournal_ = *bytes;
    return;
  }
  RunJournal(steps, context);
}

void SystemHive::CheckWritableWithJournal(const std::vector<JournalStep>& steps) {
  std::vector<JournalStep> writes;
  if (!winreg::OpenForRead(journalKey_)) writes.push_back({true, journalKey_, "", {}, Content{}});
  writes.push_back({false, journalKey_, kRegistryJournalValue, {}, Content{}});
  writes.insert(writes.end(), steps.begin(), steps.end());
  winreg::CheckWritable(writes);
}

void SystemHive::Apply(const std::vector<JournalStep>& steps) {
  if (steps.empty()) return;
  if (steps.size() == 1) {  // one write, atomic by itself
    winreg::CheckWritable(steps);
    winreg::ApplyForward(steps);
    return;
  }
  CheckWritableWithJournal(steps);
  if (!winreg::OpenForRead(journalKey_)) winreg::MakeKey(journalKey_);
  winreg::WriteValue(journalKey_, kRegistryJournalValue, RegType::Binary,
                     winreg::EncodeJournal(steps));
  // Durable before any step is applied, so that a power cut cannot keep steps without it.
  winreg::Flush(journalKey_);
  RunJournal(steps, "");
}

void SystemHive::RunJournal(const std::vector<JournalStep>& steps, const std::string& context) {
  try {
    winreg::ApplyForward(steps);
  } catch (const RegistryError& e) {
    const std::string failure = context + e.what();
    try {
      winreg::ApplyBackward(steps);
      winreg::RemoveValue(journalKey_, kRegistryJournalValue);
    } catch (const RegistryError& undo) {
      throw RegistryError(failure + "; undoing the change failed too (" + undo.what() +
                          "), so it will be finished when the registry is next used");
    }
    throw RegistryError(failure + " (nothing was changed)");
  }
  winreg::Flush(journalKey_);
  try {
    winreg::RemoveValue(journalKey_, kRegistryJournalValue);
  } catch (const RegistryError&) {
    // The change is complete. The journal left behind is applied again, changing nothing, by
    // the next user of the registry before anything else is read or changed.
  }
}

void SystemHive::Begin() {
  if (levels_.empty()) {
    TakeLock();
    try {
      FinishLeftJournal(false);
    } catch (...) {
      lock_.Release();
      throw;
    }
  }
  levels_.push_back(steps_.size());
}

void SystemHive::CommitChanges() {
  if (levels_.size() > 1) {  // an inner level: its steps stay with the outer one
    levels_.pop_back();
    return;
  }
  levels_.clear();
  const std::vector<JournalStep> steps = std::exchange(steps_, {});
  const winreg::LockHeld held(lock_);
  try {
    Apply(steps);
  } catch (...) {
    AfterRollback();
    throw;
  }
  AfterCommit();
}

void SystemHive::Rollback() {
  if (levels_.empty()) return;
  Truncate(levels_.back());
  levels_.pop_back();
  if (!levels_.empty()) return;
  AfterRollback();
  lock_.Release();
}

void SystemHive::Truncate(std::size_t mark) {
  steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(mark), steps_.end());
  for (auto& [id, key] : keys_) {
    if (key.diedAt != kAlive && key.diedAt >= mark) key.diedAt = kAlive;
  }
}

void SystemHive::AfterCommit() {
  for (auto it = keys_.begin(); it != keys_.end();) {
    OpenedKey& key = it->second;
    if (key.diedAt == kAlive && !key.handle) {
      try {
        key.handle = winreg::OpenForRead(key.path);
      } catch (const RegistryError&) {
        // Unreadable now: the id names nothing, as for a key deleted since.
      }
    }
    it = key.diedAt != kAlive || !key.handle ? keys_.erase(it) : std::next(it);
  }
}

void SystemHive::AfterRollback() {
  for (auto it = keys_.begin(); it != keys_.end();) {
    it->second.diedAt = kAlive;
    it = it->second.handle ? std::next(it) : keys_.erase(it);
  }
}

}  // namespace

std::unique_ptr<Hive> OpenSystemRegistry(const std::string& root, const std::string& journalKey) {
  const auto rootNames = SplitKeyPath(root);
  const auto journalNames = SplitKeyPath(journalKey);
  if (!rootNames || !journalNames || journalNames->empty()) {
    throw RegistryError("cannot open the registry at \"" + root + "\" with the journal in \"" +
                        journalKey + "\": not a key path");
  }
  std::string rootPath;
  for (const std::string_view name : *rootNames) rootPath = Join(rootPath, name);
  std::string journalPath;
  for (const std::string_view name : *journalNames) journalPath = Join(journalPath, name);
  auto hive = std::make_unique<SystemHive>(std::move(rootPath), std::move(journalPath));
  hive->Connect();
  return hive;
}

}  // namespace os
