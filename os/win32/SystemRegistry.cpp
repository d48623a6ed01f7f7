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
#include <unordered_map>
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

// The steps a commit writes: each run of steps on one value (with no step on its key between
// them) becomes one, with the first one's before-state and the last one's after-state, at the
// place of the first; a run that leaves the value as it found it goes. A save that deletes a
// list and writes a new one so writes each value once, and an unchanged value not at all; a
// value deleted and written again keeps its place among the key's values.
std::vector<JournalStep> Collapse(std::vector<JournalStep> steps) {
  std::vector<JournalStep> merged;
  merged.reserve(steps.size());
  std::unordered_map<std::string, std::size_t> runs;  // folded path, NUL, folded name: its step
  std::unordered_map<std::string, std::vector<std::string>> runsOfKey;  // by folded path
  for (JournalStep& step : steps) {
    std::string folded = FoldCase(step.path);
    if (step.key) {  // ends the runs of the key's values
      if (const auto of = runsOfKey.find(folded); of != runsOfKey.end()) {
        for (const std::string& run : of->second) runs.erase(run);
        runsOfKey.erase(of);
      }
      merged.push_back(std::move(step));
      continue;
    }
    std::string run = folded;
    run += '\0';
    run += FoldCase(step.name);
    const auto at = runs.find(run);
    if (at != runs.end()) {
      JournalStep& first = merged[at->second];
      first.after = std::move(step.after);
      first.name = std::move(step.name);
      continue;
    }
    runs.emplace(run, merged.size());
    runsOfKey[folded].push_back(std::move(run));
    merged.push_back(std::move(step));
  }
  std::erase_if(merged,
                [](const JournalStep& step) { return !step.key && step.before == step.after; });
  return merged;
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
  void BeginRead() override;
  bool EndRead() override;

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
  // The registry below the view. Inside a transaction, which holds the lock, each key and value
  // is read once (baseKeys_, baseValues_): the transaction's reads then cost no registry call
  // for what it read before.
  bool BaseKeyExists(const std::string& path, HKEY handle);
  std::optional<RegValue> BaseValue(const std::string& path, HKEY handle, std::string_view name);
  std::optional<RegValue> ViewValue(const std::string& path, HKEY handle, std::string_view name);
  std::vector<RegValue> ViewValues(const std::string& path, HKEY handle);
  std::vector<std::string> ViewSubKeys(const std::string& path, HKEY handle);
  // A key step of the view names the key.
  bool Touched(const std::string& folded) const { return keySteps_.contains(folded); }
  bool ViewIsRegistry() const { return pending_.empty() && steps_.empty(); }

  // The steps of the view are numbered in the order they apply: those of pending_, then those
  // of steps_. They are indexed by what they concern, so that a read inside a transaction of n
  // steps looks only at the steps of its key or value, and a save of n values costs O(n).
  const JournalStep& ViewStep(std::size_t at) const {
    return at < pending_.size() ? pending_[at] : steps_[at - pending_.size()];
  }
  using StepIndex = std::unordered_map<std::string, std::vector<std::size_t>>;
  // The index entries that a step belongs to: (index, folded key) pairs.
  template <class Visit>
  void ForEachEntry(const JournalStep& step, Visit&& visit);
  void IndexStep(std::size_t at);
  void UnindexStep(std::size_t at);
  // Indexes the view afresh, after pending_ changed.
  void Reindex();
  // Adds a step to the running transaction.
  void Push(JournalStep step);
  // pending_ and pendingJournal_ become steps and bytes (or nothing), and the index with them.
  void SetPending(std::vector<JournalStep> steps, std::optional<std::string> bytes, bool live);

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
  // Looks for a journal, for a read: finishes one that a writer left behind (the lock is free),
  // or reads through one that a live writer is applying (the lock is held), without waiting.
  void RefreshView();
  void TakeLock();
  std::optional<std::string> ReadJournal();
  // The journal's steps; throws a RegistryError that names the journal for bytes that are not one.
  std::vector<JournalStep> DecodeLeftJournal(const std::string& bytes) const;
  // The number beside the journal that every commit moves (0 while it was never written): to an
  // odd number before anything else is written, to the even one after it once its steps are
  // applied (or, when they were undone, to another even one), before its journal goes.
  std::uint32_t ReadGeneration();
  enum class Moment { kStart, kApplied, kUndone };
  void MoveGeneration(Moment moment);
  bool TryMoveGeneration(Moment moment) noexcept;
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
  // The steps of the journal that this reader reads through: one that it may not finish, or one
  // that a live writer is applying (pendingLive_).
  std::vector<JournalStep> pending_;
  std::optional<std::string> pendingJournal_;  // that journal's bytes
  bool pendingLive_ = false;
  StepIndex keySteps_;    // key steps, by folded key path
  StepIndex childSteps_;  // key steps, by folded path of the parent key
  StepIndex valueSteps_;  // value steps, by folded key path
  StepIndex namedSteps_;  // value steps, by folded key path, NUL and folded value name
  std::unordered_map<std::string, bool> baseKeys_;  // by folded path, NUL and handle
  std::unordered_map<std::string, std::optional<RegValue>> baseValues_;  // as namedSteps_
  // The read unit (Hive::ReadSnapshot): how many are open, whether the outermost began inside a
  // transaction, and the generation and journal seen at its start.
  int readUnits_ = 0;
  bool readInTransaction_ = false;
  std::uint32_t readGeneration_ = 0;
  std::optional<std::string> readJournal_;
  std::vector<std::size_t> levels_;  // the number of steps when each open level began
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

bool SystemHive::BaseKeyExists(const std::string& path, HKEY handle) {
  const auto read = [&] {
    return handle != nullptr ? winreg::Alive(handle) : static_cast<bool>(winreg::OpenForRead(path));
  };
  if (levels_.empty()) return read();
  std::string cached = FoldCase(path);
  cached += '\0';
  cached += std::to_string(reinterpret_cast<std::uintptr_t>(handle));
  const auto [at, added] = baseKeys_.try_emplace(std::move(cached), false);
  if (added) at->second = read();
  return at->second;
}

std::optional<RegValue> SystemHive::BaseValue(const std::string& path, HKEY handle,
                                              std::string_view name) {
  const auto read = [&]() -> std::optional<RegValue> {
    KeyHandle opened;
    if (handle == nullptr) {
      opened = winreg::OpenForRead(path);
      handle = opened.Get();
    }
    if (handle == nullptr) return std::nullopt;
    return winreg::ReadValue(handle, path, name);
  };
  if (levels_.empty()) return read();
  std::string cached = FoldCase(path);
  // A key that the transaction deletes has a step for each value it had, and one that it makes
  // had none: the registry below it has nothing to add.
  if (Touched(cached)) return std::nullopt;
  cached += '\0';
  cached += FoldCase(name);
  auto at = baseValues_.find(cached);
  if (at == baseValues_.end()) at = baseValues_.emplace(std::move(cached), read()).first;
  std::optional<RegValue> value = at->second;
  if (value) value->name = std::string(name);  // as asked
  return value;
}

bool SystemHive::KeyExists(const std::string& path, HKEY handle) {
  bool exists = BaseKeyExists(path, handle);
  if (ViewIsRegistry()) return exists;
  const auto steps = keySteps_.find(FoldCase(path));
  if (steps != keySteps_.end()) exists = ViewStep(steps->second.back()).after.has_value();
  return exists;
}

std::optional<RegValue> SystemHive::ViewValue(const std::string& path, HKEY handle,
                                              std::string_view name) {
  std::optional<RegValue> value = BaseValue(path, handle, name);
  if (ViewIsRegistry()) return value;
  std::string named = FoldCase(path);
  named += '\0';
  named += FoldCase(name);
  const auto steps = namedSteps_.find(named);
  if (steps == namedSteps_.end()) return value;
  const JournalStep& last = ViewStep(steps->second.back());  // the last step for it wins
  if (!last.after) return std::nullopt;
  return RegValue{last.name, last.after->type, last.after->data};
}

std::vector<RegValue> SystemHive::ViewValues(const std::string& path, HKEY handle) {
  KeyHandle opened;
  if (handle == nullptr) {
    opened = winreg::OpenForRead(path);
    handle = opened.Get();
  }
  std::vector<RegValue> values;
  if (ViewIsRegistry()) {
    if (handle != nullptr) values = winreg::ReadValues(handle, path);
    return values;
  }
  // A key that the steps make or delete holds only what they write (a deleted key has a step
  // for each value it had): the registry below it, which a live writer may be changing as this
  // reads it through its journal, adds nothing.
  const std::string folded = FoldCase(path);
  if (handle != nullptr && !Touched(folded)) values = winreg::ReadValues(handle, path);
  const auto steps = valueSteps_.find(folded);
  // The steps replayed in order over the values, each found by its folded name; a deleted value
  // leaves a gap that is closed at the end. A name listed twice (a writer inserting values while
  // the registry listed them by position) is taken once.
  std::vector<std::optional<RegValue>> view;
  std::unordered_map<std::string, std::size_t> at;
  for (RegValue& value : values) {
    if (at.emplace(FoldCase(value.name), view.size()).second) view.push_back(std::move(value));
  }
  if (steps == valueSteps_.end()) {
    values.clear();
    for (std::optional<RegValue>& value : view) values.push_back(std::move(*value));
    return values;
  }
  for (const std::size_t number : steps->second) {
    const JournalStep& step = ViewStep(number);
    const std::string foldedName = FoldCase(step.name);
    const auto same = at.find(foldedName);
    if (!step.after) {
      if (same != at.end()) {
        view[same->second].reset();
        at.erase(same);
      }
    } else if (same != at.end()) {
      view[same->second]->type = step.after->type;  // replaced in its place, with its name
      view[same->second]->data = step.after->data;
    } else {
      at.emplace(foldedName, view.size());
      view.push_back(RegValue{step.name, step.after->type, step.after->data});
    }
  }
  values.clear();
  for (std::optional<RegValue>& value : view) {
    if (value) values.push_back(std::move(*value));
  }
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
  const auto steps = childSteps_.find(FoldCase(path));
  if (steps == childSteps_.end()) return names;
  for (const std::size_t number : steps->second) {
    const JournalStep& step = ViewStep(number);
    const std::size_t slash = step.path.rfind('\\');
    const std::string name = step.path.substr(slash == std::string::npos ? 0 : slash + 1);
    const auto same = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
      return FoldCase(n) == FoldCase(name);
    });
    if (!step.after && same != names.end()) names.erase(same);
    if (step.after && same == names.end()) names.push_back(name);
  }
  return names;
}

template <class Visit>
void SystemHive::ForEachEntry(const JournalStep& step, Visit&& visit) {
  std::string folded = FoldCase(step.path);
  if (step.key) {
    const std::size_t slash = folded.rfind('\\');
    visit(childSteps_, slash == std::string::npos ? std::string() : folded.substr(0, slash));
    visit(keySteps_, folded);
    return;
  }
  visit(valueSteps_, folded);
  folded += '\0';
  folded += FoldCase(step.name);
  visit(namedSteps_, folded);
}

void SystemHive::IndexStep(std::size_t at) {
  ForEachEntry(ViewStep(at),
               [at](StepIndex& index, const std::string& folded) { index[folded].push_back(at); });
}

void SystemHive::UnindexStep(std::size_t at) {
  // Steps go last first, so each is the last of its entries.
  ForEachEntry(ViewStep(at), [](StepIndex& index, const std::string& folded) {
    const auto entry = index.find(folded);
    entry->second.pop_back();
    if (entry->second.empty()) index.erase(entry);
  });
}

void SystemHive::Reindex() {
  for (StepIndex* index : {&keySteps_, &childSteps_, &valueSteps_, &namedSteps_}) index->clear();
  for (std::size_t at = 0; at < pending_.size() + steps_.size(); ++at) IndexStep(at);
}

void SystemHive::Push(JournalStep step) {
  steps_.push_back(std::move(step));
  IndexStep(pending_.size() + steps_.size() - 1);
}

void SystemHive::SetPending(std::vector<JournalStep> steps, std::optional<std::string> bytes,
                            bool live) {
  const bool changed = !pending_.empty() || !steps.empty();
  pending_ = std::move(steps);
  pendingJournal_ = std::move(bytes);
  pendingLive_ = live;
  if (changed) Reindex();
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
    Push({false, path, value.name, Content{value.type, std::move(value.data)}, {}});
  }
  for (const std::string& sub : ViewSubKeys(path, nullptr)) PushDelete(Join(path, sub));
  Push({true, path, "", Content{}, {}});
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
      if (!KeyExists(at, nullptr)) Push({true, at, "", {}, Content{}});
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
    Push({false, key->path, std::string(name), std::move(was), Content{type, std::string(data)}});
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
    Push({false, key->path, std::string(name), Content{before->type, std::move(before->data)}, {}});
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
  // Inside a read unit the view stays the one its start chose; its end tells whether it held.
  if (!levels_.empty() || readUnits_ > 0) return;
  RefreshView();
}

void SystemHive::RefreshView() {
  const auto bytes = ReadJournal();
  if (!bytes) {
    SetPending({}, std::nullopt, false);
    return;
  }
  if (bytes == pendingJournal_ && !pendingLive_)
    return;  // still the one this reader may not finish
  // A journal stays only while its writer holds the lock and applies it, or after the writer
  // died (a lock whose holder died is taken at once). Only the second is the reader's to finish.
  if (lock_.Acquire(std::chrono::milliseconds(0))) {
    const winreg::LockHeld held(lock_);
    FinishLeftJournal(true);
    return;
  }
  if (bytes == pendingJournal_) return;
  // Its steps are plain after-states: laid over the registry, part-applied or not, they give
  // the state that the writer is making.
  SetPending(DecodeLeftJournal(*bytes), *bytes, true);
}

std::vector<JournalStep> SystemHive::DecodeLeftJournal(const std::string& bytes) const {
  try {
    return winreg::DecodeJournal(bytes);
  } catch (const RegistryError& e) {
    throw RegistryError(winreg::Describe(journalKey_) + ": " + e.what() + " (the value " +
                        Quoted(kRegistryJournalValue) +
                        " is left as it is; no change can be made until it is removed)");
  }
}

void SystemHive::FinishLeftJournal(bool reading) {
  SetPending({}, std::nullopt, false);
  const auto bytes = ReadJournal();
  if (!bytes) return;
  std::vector<JournalStep> steps = DecodeLeftJournal(*bytes);
  const std::string context =
      winreg::Describe(journalKey_) + ": cannot finish a change that a program left unfinished: ";
  try {
    CheckWritableWithJournal(steps);
  } catch (const RegistryReadOnlyError& e) {
    if (!reading) throw RegistryReadOnlyError(context + e.what());
    SetPending(std::move(steps), *bytes, false);
    return;
  }
  RunJournal(steps, context);
}

std::uint32_t SystemHive::ReadGeneration() {
  const KeyHandle key = winreg::OpenForRead(journalKey_);
  if (!key) return 0;
  const auto value = winreg::ReadValue(key.Get(), journalKey_, kRegistryGenerationValue);
  return value ? DwordFromData(value->data).value_or(0) : 0;
}

void SystemHive::MoveGeneration(Moment moment) {
  // Wraps around: only a change of it counts.
  const std::uint32_t now = ReadGeneration();
  const bool odd = now % 2 == 1;
  std::uint32_t next = 0;
  switch (moment) {
    case Moment::kStart:  // odd (also after a writer that died at its start left it odd)
      next = now + (odd ? 2 : 1);
      break;
    case Moment::kApplied:  // the even number after the start's
      next = now + (odd ? 1 : 2);
      break;
    case Moment::kUndone:  // even, but not the one a reader takes for the steps applied
      next = now + (odd ? 3 : 2);
      break;
  }
  if (!winreg::OpenForRead(journalKey_)) winreg::MakeKey(journalKey_);
  winreg::WriteValue(journalKey_, kRegistryGenerationValue, RegType::Dword, DwordData(next));
}

bool SystemHive::TryMoveGeneration(Moment moment) noexcept {
  try {
    MoveGeneration(moment);
    return true;
  } catch (...) {
    return false;
  }
}

void SystemHive::BeginRead() {
  if (readUnits_++ > 0) return;
  readInTransaction_ = !levels_.empty();
  if (readInTransaction_) return;  // the transaction's view is one state already
  try {
    RefreshView();  // finishes a journal left behind first: that moves the generation
    readGeneration_ = ReadGeneration();
    RefreshView();
  } catch (...) {
    readUnits_ = 0;
    throw;
  }
  readJournal_ = pendingJournal_;
}

bool SystemHive::EndRead() {
  if (readUnits_ == 0 || --readUnits_ > 0 || readInTransaction_) return true;
  // A commit makes the generation odd before it writes its journal, applies its steps only while
  // the journal is there, and makes the generation even again once they are applied. An even
  // generation that did not move: no commit began while the unit read. An odd one: the commit
  // that made it odd was under way. If its journal was there at the start, the unit read
  // through it, so its steps were all seen, and it may have ended since (the generation one
  // further), as long as no other commit began (two further). If its journal was not there yet,
  // none of its steps may have been applied: the generation did not move and no journal came.
  const auto journal = ReadJournal();
  const std::uint32_t generation = ReadGeneration();
  if (readGeneration_ % 2 == 0) return generation == readGeneration_;
  if (readJournal_) return generation == readGeneration_ || generation == readGeneration_ + 1;
  return generation == readGeneration_ && !journal;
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
  CheckWritableWithJournal(steps);
  MoveGeneration(Moment::kStart);
  if (steps.size() == 1) {  // one write, atomic by itself
    winreg::ApplyForward(steps);
    TryMoveGeneration(
        Moment::kApplied);  // else left odd: readers read on, the next commit moves it
    return;
  }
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
      // A reader that read through the journal saw the state that now is not made.
      TryMoveGeneration(Moment::kUndone);
      winreg::RemoveValue(journalKey_, kRegistryJournalValue);
    } catch (const RegistryError& undo) {
      throw RegistryError(failure + "; undoing the change failed too (" + undo.what() +
                          "), so it will be finished when the registry is next used");
    }
    throw RegistryError(failure + " (nothing was changed)");
  }
  winreg::Flush(journalKey_);
  // The journal stays until the generation has moved: a reader that read while the steps went
  // in sees one or the other.
  if (!TryMoveGeneration(Moment::kApplied)) return;  // finished, and moved, by the next user
  try {
    winreg::RemoveValue(journalKey_, kRegistryJournalValue);
  } catch (const RegistryError&) {
    // The change is complete. The journal left behind is applied again, changing nothing, by
    // the next user of the registry before anything else is read or changed.
  }
}

void SystemHive::Begin() {
  if (readUnits_ > 0 && !readInTransaction_) {
    throw RegistryError(winreg::Describe(root_) +
                        ": cannot change the registry inside a group of reads");
  }
  if (levels_.empty()) {
    TakeLock();
    baseKeys_.clear();
    baseValues_.clear();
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
  const std::vector<JournalStep> steps = Collapse(std::exchange(steps_, {}));
  Reindex();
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
  for (std::size_t at = steps_.size(); at-- > mark;) UnindexStep(pending_.size() + at);
  steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(mark), steps_.end());
  for (auto& [id, key] : keys_) {
    if (key.diedAt != kAlive && key.diedAt >= mark) key.diedAt = kAlive;
  }
}

void SystemHive::AfterCommit() {
  baseKeys_.clear();
  baseValues_.clear();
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
  baseKeys_.clear();
  baseValues_.clear();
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
