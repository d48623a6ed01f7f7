// The journal's encoding: "QZJ", a version byte, the number of steps, the steps, and an FNV-1a
// checksum of everything before it, all numbers 4 bytes little-endian. A step is a flags byte
// (1: a key step, 2: a before-state, 4: an after-state), the path and the name as counted
// strings, then for a value step the type and data of each state that is present.
#include "RegistryJournal.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

#include "../common/KeyPath.h"
#include "RegKey.h"
#include "os/Error.h"

namespace os::winreg {
namespace {

constexpr std::string_view kMagic = "QZJ";
constexpr char kVersion = 1;
// The bits combine: a value step that replaces a value is 2 | 4 = 6, one that deletes it is 2.
constexpr unsigned char kKeyStep = 1, kHasBefore = 2, kHasAfter = 4;

std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  // Goes through unsigned char, or a byte of 0x80 and above would sign-extend where char is signed
  // and change the hash. The product wraps modulo 2^32.
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

void PutNumber(std::string& out, std::uint32_t number) { out += DwordData(number); }

void PutText(std::string& out, std::string_view text) {
  PutNumber(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

// Reads the journal's fields in turn; any read past the end means a damaged journal.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::string_view Take(std::size_t size) {
    // Checked first because substr would silently shorten the part, and remove_prefix past the end
    // is undefined.
    if (size > bytes_.size()) Damaged();
    const std::string_view part = bytes_.substr(0, size);
    bytes_.remove_prefix(size);
    return part;
  }
  std::uint32_t Number() { return *DwordFromData(Take(4)); }
  // Take compares the length with what is left before the copy is made, so a wild length throws
  // instead of allocating.
  std::string Text() { return std::string(Take(Number())); }
  bool AtEnd() const { return bytes_.empty(); }
  [[noreturn]] static void Damaged() { throw RegistryError("the registry journal is damaged"); }

 private:
  std::string_view bytes_;
};

// Applies steps one after the other, keeping the key of the last value step open for the next
// ones of the same key (a save writes hundreds of values into one key).
class Applier {
 public:
  void Apply(const JournalStep& step, const std::optional<Content>& state) {
    if (step.key) {
      open_.Reset();  // a key made or removed: open afresh
      if (state) {
        MakeKey(step.path);
      } else {
        RemoveKey(step.path);
      }
      return;
    }
    if (!open_ || step.path != openPath_) {
      open_ = OpenForValues(step.path);
      openPath_ = step.path;
    }
    if (state) {
      if (!open_) {
        WriteValue(step.path, step.name, state->type, state->data);  // fails: no such key
        return;
      }
      WriteValueAt(open_.Get(), step.path, step.name, state->type, state->data);
    } else if (open_) {
      RemoveValueAt(open_.Get(), step.path, step.name);
    }
  }

 private:
  KeyHandle open_;
  std::string openPath_;
};

}  // namespace

std::string EncodeJournal(const std::vector<JournalStep>& steps) {
  std::string out(kMagic);
  out += kVersion;
  PutNumber(out, static_cast<std::uint32_t>(steps.size()));
  for (const JournalStep& step : steps) {
    out += static_cast<char>((step.key ? kKeyStep : 0) | (step.before ? kHasBefore : 0) |
                             (step.after ? kHasAfter : 0));
    PutText(out, step.path);
    PutText(out, step.name);
    if (step.key) continue;
    for (const auto* state : {&step.before, &step.after}) {
      if (!*state) continue;
      PutNumber(out, static_cast<std::uint32_t>((*state)->type));
      PutText(out, (*state)->data);
    }
  }
  // The checksum is computed before PutNumber appends it, so it covers everything but itself.
  PutNumber(out, Checksum(out));
  return out;
}

std::vector<JournalStep> DecodeJournal(std::string_view bytes) {
  if (bytes.size() < kMagic.size() + 1 + 4 + 4 || bytes.substr(0, kMagic.size()) != kMagic) {
    Reader::Damaged();
  }
  if (bytes[kMagic.size()] != kVersion) {
    throw RegistryError("the registry journal was written by a newer program (version " +
                        std::to_string(static_cast<unsigned char>(bytes[kMagic.size()])) + ")");
  }
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  if (Checksum(body) != DwordFromData(bytes.substr(body.size()))) Reader::Damaged();
  Reader reader(body.substr(kMagic.size() + 1));
  const std::uint32_t count = reader.Number();
  std::vector<JournalStep> steps;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto flags = static_cast<unsigned char>(reader.Take(1)[0]);
    if (flags & ~(kKeyStep | kHasBefore | kHasAfter)) Reader::Damaged();
    JournalStep step;
    step.key = (flags & kKeyStep) != 0;
    step.path = reader.Text();
    step.name = reader.Text();
    const std::pair<std::optional<Content>*, unsigned char> states[] = {{&step.before, kHasBefore},
                                                                        {&step.after, kHasAfter}};
    for (const auto& [state, bit] : states) {
      if (!(flags & bit)) continue;
      *state = Content{};
      if (step.key) continue;
      (*state)->type = static_cast<RegType>(reader.Number());
      (*state)->data = reader.Text();
    }
    steps.push_back(std::move(step));
  }
  if (!reader.AtEnd()) Reader::Damaged();
  return steps;
}

void CheckWritable(const std::vector<JournalStep>& steps) {
  // Existence as the steps before leave it, and the accesses found, by folded path.
  std::map<std::string, bool> exists;
  std::map<std::pair<std::string, REGSAM>, LONG> denied;
  const auto keyExists = [&](const std::string& path) {
    const auto [at, added] = exists.try_emplace(detail::FoldCase(path), false);
    if (added) at->second = static_cast<bool>(OpenForRead(path));
    return at->second;
  };
  const auto require = [&](const std::string& path, REGSAM access, const std::string& what) {
    const auto [at, added] = denied.try_emplace({detail::FoldCase(path), access}, ERROR_SUCCESS);
    if (added) at->second = AccessDenied(path, access);
    if (at->second != ERROR_SUCCESS) {
      throw RegistryReadOnlyError(what + ": " +
                                  ErrorFromNative(static_cast<int>(at->second)).message);
    }
  };
  for (const JournalStep& step : steps) {
    if (!step.key) {
      // A value of a key that an earlier step makes is written where that step may make keys.
      if (keyExists(step.path)) {
        require(step.path, KEY_SET_VALUE, Describe(step.path) + ": cannot change the key's values");
      }
    } else if (step.after) {
      if (keyExists(step.path)) continue;
      std::string parent = step.path;
      do {
        const std::size_t slash = parent.rfind('\\');
        parent = slash == std::string::npos ? "" : parent.substr(0, slash);
      } while (!parent.empty() && !keyExists(parent));
      require(parent, KEY_CREATE_SUB_KEY,
              Describe(step.path) + ": cannot make the key in " + Describe(parent));
      exists[detail::FoldCase(step.path)] = true;
    } else if (keyExists(step.path)) {
      require(step.path, DELETE, Describe(step.path) + ": cannot delete the key");
      exists[detail::FoldCase(step.path)] = false;
    }
  }
}

void ApplyForward(const std::vector<JournalStep>& steps) {
  // A value deleted before its key is deleted goes with the key: its step need not be written
  // (the undo, which writes every before-state, does not depend on it).
  std::vector<bool> withKey(steps.size(), false);
  std::unordered_map<std::string, bool> nextKeyStepDeletes;  // by folded path
  for (std::size_t i = steps.size(); i-- > 0;) {
    const JournalStep& step = steps[i];
    const std::string folded = detail::FoldCase(step.path);
    if (step.key) {
      nextKeyStepDeletes[folded] = !step.after;
    } else if (!step.after) {
      const auto next = nextKeyStepDeletes.find(folded);
      withKey[i] = next != nextKeyStepDeletes.end() && next->second;
    }
  }
  Applier applier;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!withKey[i]) applier.Apply(steps[i], steps[i].after);
  }
}

void ApplyBackward(const std::vector<JournalStep>& steps) {
  Applier applier;
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) applier.Apply(*step, step->before);
}

}  // namespace os::winreg
