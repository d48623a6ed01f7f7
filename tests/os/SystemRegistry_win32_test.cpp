// Tests of the Windows registry as a hive (os/SystemRegistry.h): the real value types and order,
// letter case, key paths and key ids, transactions and what they see, a failure or a kill at any
// write, a journal that cannot be read, keys that may only be read (with an unfinished journal
// too), and the write lock. Every test works in a key of its own
// below HKEY_CURRENT_USER\Software\QZ Tests (under Wine, in the build's own prefix) and deletes
// it at its end; the advapi32 calls here check what really reached the registry.
#include "os/SystemRegistry.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <sddl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "SettingsLists.h"
#include "TempDir.h"
#include "os/DynamicLibrary.h"

namespace {

using os::Hive;
using os::RegistryError;
using os::RegKeyId;
using os::RegType;
using os::RegValue;

// A value as advapi32 gives it: the type and the stored bytes (strings with their NUL).
struct RawValue {
  DWORD type = 0;
  std::string bytes;
  friend bool operator==(const RawValue&, const RawValue&) = default;
};

// A key of HKEY_CURRENT_USER opened (or made) with advapi32; closed when the object ends.
class RawKey {
 public:
  RawKey(const std::string& path, bool create) {
    const LONG rc = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                             KEY_READ | KEY_WRITE, nullptr, &key_, nullptr)
                           : RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key_);
    if (rc != ERROR_SUCCESS) key_ = nullptr;
  }
  RawKey(const RawKey&) = delete;
  RawKey& operator=(const RawKey&) = delete;
  ~RawKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  HKEY Get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

std::optional<RawValue> RawRead(const std::string& path, const std::string& name) {
  const RawKey key(path, false);
  if (!key) return std::nullopt;
  RawValue value;
  DWORD size = 0;
  LONG rc = RegQueryValueExA(key.Get(), name.c_str(), nullptr, &value.type, nullptr, &size);
  if (rc == ERROR_SUCCESS) {
    value.bytes.resize(size);
    rc = RegQueryValueExA(key.Get(), name.c_str(), nullptr, &value.type,
                          reinterpret_cast<BYTE*>(value.bytes.data()), &size);
    value.bytes.resize(size);
  }
  if (rc != ERROR_SUCCESS) return std::nullopt;
  return value;
}

void RawWrite(const std::string& path, const std::string& name, DWORD type,
              const std::string& bytes) {
  const RawKey key(path, true);
  ASSERT_TRUE(key) << path;
  EXPECT_EQ(
      RegSetValueExA(key.Get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                     static_cast<DWORD>(bytes.size())),
      ERROR_SUCCESS);
}

// The value names of a key in the order RegEnumValueA gives them.
std::vector<std::string> RawNames(const std::string& path) {
  std::vector<std::string> names;
  const RawKey key(path, false);
  char name[16384];
  for (DWORD i = 0; key; ++i) {
    DWORD size = sizeof name;
    if (RegEnumValueA(key.Get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    names.emplace_back(name, size);
  }
  return names;
}

bool RawKeyExists(const std::string& path) { return static_cast<bool>(RawKey(path, false)); }

std::vector<std::string> Names(const std::vector<RegValue>& values) {
  std::vector<std::string> names;
  for (const RegValue& value : values) names.push_back(value.name);
  return names;
}

// A key's values by name, for comparisons that do not depend on the registry's order.
std::map<std::string, std::string> ByName(const std::vector<RegValue>& values) {
  std::map<std::string, std::string> map;
  for (const RegValue& value : values) map[value.name] = value.data;
  return map;
}

// The path of the tests' writer program, beside this one.
std::string WriterProgram() {
  static const int anchor = 0;
  const std::string self = os::ModuleFileName(os::ModuleHandleOf(&anchor));
  return self.substr(0, self.find_last_of("\\/") + 1) + "os_registry_writer.exe";
}

// The values of a key by name, as advapi32 reads them, strings without their NUL.
std::map<std::string, std::string> RawValues(const std::string& path) {
  std::map<std::string, std::string> values;
  for (const std::string& name : RawNames(path)) {
    std::string bytes = RawRead(path, name).value().bytes;
    if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    values[name] = bytes;
  }
  return values;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Lets everyone only read the key at path (KEY_READ, and nothing inherited) for the life of the
// object, then gives it back the access list it had. Wine checks a key's access list while its
// registry server runs, as Windows does, except that it lets a key be made in one that may not
// have keys made in it: the hive checks that itself before it writes.
class ReadOnlyKey {
 public:
  explicit ReadOnlyKey(const std::string& path) {
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, READ_CONTROL | WRITE_DAC, &key_) !=
        ERROR_SUCCESS) {
      key_ = nullptr;
      ADD_FAILURE() << "cannot open " << path;
      return;
    }
    DWORD size = 0;
    RegGetKeySecurity(key_, DACL_SECURITY_INFORMATION, nullptr, &size);
    old_.resize(size);
    EXPECT_EQ(RegGetKeySecurity(key_, DACL_SECURITY_INFORMATION, old_.data(), &size),
              ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR readOnly = nullptr;
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
        "D:P(A;;KR;;;WD)", SDDL_REVISION_1, &readOnly, nullptr));
    EXPECT_EQ(RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, readOnly), ERROR_SUCCESS);
    LocalFree(readOnly);
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &probe),
              ERROR_ACCESS_DENIED)
        << "the access list does not bind";
    if (probe != nullptr) RegCloseKey(probe);
  }
  ReadOnlyKey(const ReadOnlyKey&) = delete;
  ReadOnlyKey& operator=(const ReadOnlyKey&) = delete;
  ~ReadOnlyKey() {
    if (key_ == nullptr) return;
    RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, old_.data());
    RegCloseKey(key_);
  }

 private:
  HKEY key_ = nullptr;
  std::vector<BYTE> old_;
};

class SystemRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { hive_ = Open(); }
  void TearDown() override {
    os::testing::SetRegistryWriteFailure(-1);
    os::SetRegistryWaitLimit(os::kDefaultRegistryWaitLimit);
    hive_.reset();
    RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, base_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QZ Tests");  // when no other test uses it
  }
  std::unique_ptr<Hive> Open() { return os::OpenSystemRegistry(root_, journal_); }
  void Reopen() {
    hive_.reset();
    hive_ = Open();
  }
  RegKeyId Key(const std::string& path) {
    auto key = hive_->OpenKey(path, true);
    EXPECT_TRUE(key.has_value()) << path;
    return key.value_or(-1);
  }
  // A key path below the hive's root as a path below HKEY_CURRENT_USER.
  std::string Full(const std::string& path) const {
    return path.empty() ? root_ : root_ + "\\" + path;
  }
  std::optional<RawValue> Journal() const { return RawRead(journal_, os::kRegistryJournalValue); }

  static std::string UniqueBase() {
    static int count = 0;
    return "Software\\QZ Tests\\os-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++count) + "-" + std::to_string(GetTickCount());
  }

  const std::string base_ = UniqueBase();
  const std::string root_ = base_ + "\\hive";
  const std::string journal_ = base_ + "\\journal";
  std::unique_ptr<Hive> hive_;
};

TEST_F(SystemRegistryTest, ValuesKeepTheRegistrysOwnTypesBytesAndOrder) {
  std::string ansi;
  for (int c = 0x20; c <= 0xff; ++c) ansi += static_cast<char>(c);
  const std::vector<RegValue> values = {
      {"Text", RegType::Sz, "C:\\Projects\\Demo"},
      {"Empty", RegType::Sz, ""},
      {"Expand", RegType::ExpandSz, "%HOME%\\src"},
      {"Number", RegType::Dword, os::DwordData(0xfeedbeef)},
      {"Bytes", RegType::Binary, std::string("\0\xff\x01\0", 4)},
      {"Multi", static_cast<RegType>(REG_MULTI_SZ), std::string("one\0two\0\0", 9)},
      {"Qword", static_cast<RegType>(REG_QWORD), std::string(8, '\x7f')},
      {"Odd type", static_cast<RegType>(0x12345), "x"},
      {"", RegType::Sz, "the default value"},
      {"Inner NUL", RegType::Sz, std::string("a\0b", 3)},
      {"ANSI", RegType::Sz, ansi},
  };
  const RegKeyId key = Key("Software\\Maker\\App");
  for (const RegValue& v : values) hive_->SetValue(key, v.name, v.type, v.data);

  for (const RegValue& v : values) {
    SCOPED_TRACE(v.name);
    const bool text = v.type == RegType::Sz || v.type == RegType::ExpandSz;
    EXPECT_EQ(RawRead(Full("Software\\Maker\\App"), v.name),
              (RawValue{static_cast<DWORD>(v.type), text ? v.data + '\0' : v.data}));
  }
  Reopen();
  const RegKeyId again = *hive_->OpenKey("software\\maker\\app", false);
  for (const RegValue& v : values) EXPECT_EQ(hive_->GetValue(again, v.name), v) << v.name;
  const auto listed = hive_->Values(again);
  EXPECT_EQ(Names(listed), RawNames(Full("Software\\Maker\\App")));
  EXPECT_EQ(ByName(listed), ByName(values));
  EXPECT_FALSE(hive_->GetValue(again, "Missing").has_value());

  // A name that the ANSI functions would cut short is refused, and nothing is written.
  EXPECT_THROW(hive_->SetValue(again, std::string("nul\0name", 8), RegType::Sz, "x"),
               RegistryError);
  EXPECT_EQ(hive_->Values(again).size(), values.size());
}

TEST_F(SystemRegistryTest, NamesIgnoreLetterCaseAndKeepTheirOwn) {
  const RegKeyId key = Key("Software\\Marhaven\\QZ Expert");
  EXPECT_EQ(hive_->OpenKey("SOFTWARE\\marhaven\\qz expert", false), key);
  EXPECT_EQ(Key("software\\MARHAVEN\\Qz Expert"), key);
  EXPECT_EQ(hive_->SubKeyNames(*hive_->OpenKey("Software", false)),
            std::vector<std::string>{"Marhaven"});

  hive_->SetValue(key, "ParentMenu", RegType::Sz, "first");
  hive_->SetValue(key, "PARENTMENU", RegType::Sz, "second");
  EXPECT_EQ(hive_->Values(key), (std::vector<RegValue>{{"ParentMenu", RegType::Sz, "second"}}));
  EXPECT_EQ(RawNames(Full("Software\\Marhaven\\QZ Expert")),
            std::vector<std::string>{"ParentMenu"});
  EXPECT_TRUE(hive_->DeleteValue(key, "pArEnTmEnU"));
  EXPECT_FALSE(hive_->DeleteValue(key, "ParentMenu"));
}

TEST_F(SystemRegistryTest, KeyPathsAndOpeningWithoutCreate) {
  const RegKeyId root = *hive_->OpenKey("", false);
  EXPECT_EQ(hive_->OpenKey("\\", false), root);
  const RegKeyId b = Key("A\\B");
  EXPECT_EQ(hive_->OpenKey("\\A\\B", false), b);
  for (const char* bad : {"A\\\\B", "\\\\A", "A\\", "\\\\", "A\\B\\"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(hive_->OpenKey(bad, true).has_value());
    EXPECT_FALSE(hive_->DeleteKey(bad));
  }
  EXPECT_FALSE(hive_->OpenKey("A\\B\\C\\D", false).has_value());
  EXPECT_FALSE(RawKeyExists(Full("A\\B\\C")));
  EXPECT_EQ(hive_->SubKeyNames(root), std::vector<std::string>{"A"});

  const RegKeyId d = Key("A\\B\\C\\D");  // every missing key on the way is made
  EXPECT_TRUE(RawKeyExists(Full("A\\B\\C\\D")));
  EXPECT_EQ(hive_->OpenKey("a\\b\\c\\d", false), d);
  EXPECT_FALSE(hive_->DeleteKey(""));  // the root stays
  EXPECT_TRUE(RawKeyExists(root_));
}

TEST_F(SystemRegistryTest, AKeyIdNamesNothingOnceItsKeyIsDeleted) {
  const RegKeyId c = Key("A\\B\\C");
  hive_->SetValue(c, "deep", RegType::Sz, "x");
  hive_->SetValue(*hive_->OpenKey("A\\B", false), "mid", RegType::Sz, "y");
  const RegKeyId kept = Key("A\\Kept");
  hive_->SetValue(kept, "v", RegType::Sz, "z");

  EXPECT_TRUE(hive_->DeleteKey("a\\b"));
  EXPECT_FALSE(hive_->DeleteKey("A\\B"));
  EXPECT_FALSE(RawKeyExists(Full("A\\B")));
  EXPECT_EQ(hive_->SubKeyNames(*hive_->OpenKey("A", false)), std::vector<std::string>{"Kept"});
  EXPECT_EQ(hive_->GetValue(kept, "v")->data, "z");

  const RegKeyId again = Key("A\\B\\C");
  EXPECT_NE(again, c);
  EXPECT_TRUE(hive_->Values(again).empty());
  EXPECT_FALSE(hive_->GetValue(c, "deep").has_value());
  try {
    hive_->SetValue(c, "Caption1", RegType::Sz, "x");
    ADD_FAILURE() << "wrote through the id of a deleted key";
  } catch (const RegistryError& e) {
    EXPECT_TRUE(Contains(e.what(), "Caption1") && Contains(e.what(), "no longer exists"))
        << e.what();
  }
  EXPECT_TRUE(hive_->Values(again).empty());

  // Deleted by another program, and made again there: the same.
  ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, Full("A\\Kept").c_str()), ERROR_SUCCESS);
  RawWrite(Full("A\\Kept"), "other", REG_SZ, std::string("o\0", 2));
  EXPECT_FALSE(hive_->GetValue(kept, "other").has_value());
  EXPECT_THROW(hive_->SetValue(kept, "v", RegType::Sz, "z"), RegistryError);
  EXPECT_EQ(hive_->GetValue(Key("A\\Kept"), "other")->data, "o");
}

TEST_F(SystemRegistryTest, ATransactionSeesItsOwnChangesAndOnlyTheOutermostCommitWrites) {
  const RegKeyId key = Key("K");
  hive_->SetValue(key, "old", RegType::Sz, "0");
  hive_->SetValue(Key("K\\Gone"), "g", RegType::Sz, "1");
  const auto other = Open();  // another user of the registry, outside the transaction
  const RegKeyId otherKey = *other->OpenKey("K", false);
  {
    Hive::Transaction outer(*hive_);
    hive_->SetValue(key, "a", RegType::Sz, "1");
    EXPECT_TRUE(hive_->DeleteValue(key, "old"));
    const RegKeyId made = *hive_->OpenKey("K\\New", true);
    hive_->SetValue(made, "x", RegType::Dword, os::DwordData(7));
    EXPECT_TRUE(hive_->DeleteKey("K\\Gone"));

    EXPECT_EQ(hive_->GetValue(key, "a"), (RegValue{"a", RegType::Sz, "1"}));
    EXPECT_FALSE(hive_->GetValue(key, "old").has_value());
    EXPECT_EQ(Names(hive_->Values(key)), std::vector<std::string>{"a"});
    EXPECT_EQ(hive_->SubKeyNames(key), std::vector<std::string>{"New"});
    EXPECT_EQ(hive_->OpenKey("k\\new", false), made);
    EXPECT_FALSE(hive_->OpenKey("K\\Gone", false).has_value());
    EXPECT_EQ(os::DwordFromData(hive_->GetValue(made, "x")->data), 7u);

    // Nothing has reached the registry yet.
    EXPECT_EQ(Names(other->Values(otherKey)), std::vector<std::string>{"old"});
    EXPECT_TRUE(RawKeyExists(Full("K\\Gone")));
    EXPECT_FALSE(RawKeyExists(Full("K\\New")));

    {
      Hive::Transaction inner(*hive_);  // rolled back: only its own changes go
      hive_->SetValue(key, "a", RegType::Sz, "changed");
      hive_->SetValue(key, "b", RegType::Sz, "2");
      EXPECT_TRUE(hive_->DeleteKey("K\\New"));
      EXPECT_FALSE(hive_->GetValue(made, "x").has_value());
    }
    EXPECT_EQ(hive_->GetValue(key, "a")->data, "1");
    EXPECT_FALSE(hive_->GetValue(key, "b").has_value());
    EXPECT_EQ(os::DwordFromData(hive_->GetValue(made, "x")->data), 7u);
    {
      Hive::Transaction inner(*hive_);
      hive_->SetValue(key, "c", RegType::Sz, "3");
      inner.Commit();
    }
    EXPECT_FALSE(RawRead(Full("K"), "c").has_value());
    outer.Commit();
    EXPECT_THROW(outer.Commit(), RegistryError);
    EXPECT_EQ(os::DwordFromData(hive_->GetValue(made, "x")->data), 7u);  // the id stays good
  }
  EXPECT_EQ(ByName(other->Values(otherKey)),
            (std::map<std::string, std::string>{{"a", "1"}, {"c", "3"}}));
  EXPECT_FALSE(RawKeyExists(Full("K\\Gone")));
  EXPECT_EQ(RawRead(Full("K\\New"), "x"), (RawValue{REG_DWORD, os::DwordData(7)}));
  EXPECT_FALSE(Journal().has_value());

  {  // a transaction that ends without its commit changes nothing
    Hive::Transaction transaction(*hive_);
    hive_->SetValue(key, "a", RegType::Sz, "lost");
    EXPECT_TRUE(hive_->DeleteKey("K"));
  }
  EXPECT_EQ(ByName(other->Values(otherKey)),
            (std::map<std::string, std::string>{{"a", "1"}, {"c", "3"}}));
  EXPECT_EQ(hive_->GetValue(key, "a")->data, "1");
}

TEST_F(SystemRegistryTest, AWriteThatFailsAtAnyPointLeavesTheOldListWhole) {
  const auto stored = [&] {  // as another user of the registry finds it
    const auto hive = Open();
    const auto key = hive->OpenKey(regwriter::kSettingsKey, false);
    return key ? ByName(hive->Values(*key)) : std::map<std::string, std::string>{};
  };
  int failures = 0;
  for (int n = 0; n < 200; ++n) {
    SCOPED_TRACE("failing write " + std::to_string(n + 1));
    regwriter::SaveList(*hive_, 'A');
    os::testing::SetRegistryWriteFailure(n);
    try {
      regwriter::SaveList(*hive_, 'B');
    } catch (const RegistryError& e) {
      ++failures;
      EXPECT_TRUE(Contains(e.what(), "injected write failure")) << e.what();
      EXPECT_EQ(stored(), regwriter::ListValues('A'));
      EXPECT_FALSE(Journal().has_value());
      continue;
    }
    os::testing::SetRegistryWriteFailure(-1);
    // The seam fired after the last write that mattered (or not at all): the new list is whole.
    EXPECT_EQ(stored(), regwriter::ListValues('B'));
    if (!Journal()) break;  // the seam was not reached: every write point has been tried
  }
  // The generation, the journal and nineteen writes.
  EXPECT_EQ(failures, 21);
}

// A commit writes each value once, as its last step left it, and nothing for a value that it
// leaves as it found it: with every write failed, a transaction that changes nothing in the end
// still commits, and one that changes one value writes it between the generation's moves.
TEST_F(SystemRegistryTest, ACommitWritesEachValueOnceAndNothingForWhatItLeavesAsItWas) {
  const RegKeyId key = Key("Settings");
  hive_->SetValue(key, "Directory1", RegType::Sz, "C:\\one");
  hive_->SetValue(key, "Caption1", RegType::Sz, "One");
  {
    Hive::Transaction transaction(*hive_);
    hive_->DeleteValue(key, "Directory1");
    hive_->DeleteValue(key, "Caption1");
    hive_->SetValue(key, "Caption1", RegType::Sz, "One");
    hive_->SetValue(key, "Directory1", RegType::Sz, "C:\\one");
    os::testing::SetRegistryWriteFailure(0);
    EXPECT_NO_THROW(transaction.Commit());
  }
  os::testing::SetRegistryWriteFailure(-1);
  {
    Hive::Transaction transaction(*hive_);
    hive_->DeleteValue(key, "Directory1");
    hive_->SetValue(key, "Directory1", RegType::Sz, "C:\\two");
    hive_->SetValue(key, "Directory1", RegType::Sz, "C:\\three");
    hive_->SetValue(key, "Caption1", RegType::Sz, "One");
    os::testing::SetRegistryWriteFailure(2);  // the generation and the one write
    EXPECT_NO_THROW(transaction.Commit());
  }
  os::testing::SetRegistryWriteFailure(-1);
  EXPECT_EQ(hive_->GetValue(key, "Directory1"), (RegValue{"Directory1", RegType::Sz, "C:\\three"}));
  EXPECT_EQ(hive_->GetValue(key, "Caption1"), (RegValue{"Caption1", RegType::Sz, "One"}));
}

TEST_F(SystemRegistryTest, AJournalThatCannotBeReadIsRefusedAndLeftAsItIs) {
  const RegKeyId key = Key("Settings");
  hive_->SetValue(key, "Directory1", RegType::Sz, "C:\\kept");
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"not a journal", "Directory1=C:\\other", "journal is damaged"},
      {"newer version", std::string("QZJ\x07\0\0\0\0\0\0\0\0", 12), "newer program (version 7)"},
      {"bad checksum", std::string("QZJ\x01\0\0\0\0\0\0\0\0", 12), "journal is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawWrite(journal_, os::kRegistryJournalValue, REG_BINARY, c.bytes);
    for (const bool opening : {true, false}) {
      try {
        if (opening) {
          Open();
        } else {
          hive_->Values(key);
        }
        ADD_FAILURE() << "read past the journal";
      } catch (const RegistryError& e) {
        EXPECT_TRUE(Contains(e.what(), c.message) && Contains(e.what(), journal_)) << e.what();
      }
    }
    EXPECT_THROW(hive_->SetValue(key, "Directory1", RegType::Sz, "C:\\lost"), RegistryError);
    EXPECT_EQ(Journal(), (RawValue{REG_BINARY, c.bytes}));
    EXPECT_EQ(RawRead(Full("Settings"), "Directory1"),
              (RawValue{REG_SZ, std::string("C:\\kept\0", 8)}));
  }
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, journal_.c_str()), ERROR_SUCCESS);
  EXPECT_EQ(hive_->GetValue(key, "Directory1")->data, "C:\\kept");
}

// A real journal, as a writer ended right after writing it leaves it, cut short at every length
// and with each of its bytes changed: each is refused and changes nothing. The journal itself is
// then finished by the next hive that is opened.
TEST_F(SystemRegistryTest, AJournalCutShortOrChangedAnywhereIsRefused) {
  regwriter::SaveList(*hive_, 'A');
  hive_.reset();
  const testsupport::TempDir dir("qz-regwriter");
  const auto writer = testsupport::RunProcess(WriterProgram(), {"save", root_, journal_, "B", "2"},
                                              "", dir.Path("stderr.txt"));
  ASSERT_EQ(writer.status, 99) << writer.err;
  const std::string journal = Journal().value().bytes;
  ASSERT_GT(journal.size(), 1000u);
  const auto accepted = [&](const std::string& bytes) {
    RawWrite(journal_, os::kRegistryJournalValue, REG_BINARY, bytes);
    try {
      Open();
      return true;
    } catch (const RegistryError& e) {
      return !Contains(e.what(), "journal");
    }
  };
  for (std::size_t size = 0; size < journal.size(); ++size) {
    if (accepted(journal.substr(0, size))) ADD_FAILURE() << "cut to " << size << " bytes";
  }
  for (std::size_t i = 0; i < journal.size(); ++i) {
    std::string changed = journal;
    changed[i] = static_cast<char>(changed[i] ^ 0x21);
    if (accepted(changed)) ADD_FAILURE() << "byte " << i << " changed";
  }
  EXPECT_EQ(RawValues(Full(regwriter::kSettingsKey)), regwriter::ListValues('A'));

  RawWrite(journal_, os::kRegistryJournalValue, REG_BINARY, journal);
  hive_ = Open();
  EXPECT_EQ(RawValues(Full(regwriter::kSettingsKey)), regwriter::ListValues('B'));
  EXPECT_FALSE(Journal().has_value());
}

TEST_F(SystemRegistryTest, TheJournalsOwnKeyIsLeftAlone) {
  // A hive whose root holds the journal key, as HKEY_CURRENT_USER holds the default one.
  const auto outer = os::OpenSystemRegistry(base_, journal_);
  const RegKeyId journal = *outer->OpenKey("journal", true);
  for (const char* key : {"journal", "JOURNAL"}) EXPECT_THROW(outer->DeleteKey(key), RegistryError);
  EXPECT_THROW(outer->SetValue(journal, os::kRegistryJournalValue, RegType::Binary, "x"),
               RegistryError);
  EXPECT_TRUE(RawKeyExists(journal_));
  EXPECT_FALSE(Journal().has_value());
}

// The settings key may be read but not written: it reads as always, opening it with create
// writes nothing, and every change of it or below it is refused before anything is written, the
// journal of a longer change included.
TEST_F(SystemRegistryTest, AKeyThatMayOnlyBeReadReadsAndRefusesEveryChangeWritingNothing) {
  regwriter::SaveList(*hive_, 'A');
  const std::string settings = Full(regwriter::kSettingsKey);
  const ReadOnlyKey readOnly(settings);
  Reopen();
  const RegKeyId key = *hive_->OpenKey(regwriter::kSettingsKey, false);
  EXPECT_EQ(ByName(hive_->Values(key)), regwriter::ListValues('A'));
  EXPECT_EQ(hive_->OpenKey("settings", true), key);
  EXPECT_FALSE(hive_->DeleteValue(key, "Missing"));

  const std::string values =
      "HKEY_CURRENT_USER\\" + settings + ": cannot change the key's values: ";
  const struct {
    const char* name;
    std::function<void()> change;
    std::string message;
  } cases[] = {
      {"a value", [&] { hive_->SetValue(key, "Caption1", RegType::Sz, "x"); }, values},
      {"a deletion", [&] { hive_->DeleteValue(key, "Caption1"); }, values},
      {"the whole list", [&] { regwriter::SaveList(*hive_, 'B'); }, values},
      {"a key made in it", [&] { hive_->OpenKey("Settings\\Sub\\Deeper", true); },
       "HKEY_CURRENT_USER\\" + settings + "\\Sub: cannot make the key in HKEY_CURRENT_USER\\" +
           settings + ": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.change();
      ADD_FAILURE() << "changed";
    } catch (const os::RegistryReadOnlyError& e) {
      EXPECT_TRUE(Contains(e.what(), c.message)) << e.what();
    }
    EXPECT_EQ(RawValues(settings), regwriter::ListValues('A'));
    EXPECT_FALSE(RawKeyExists(settings + "\\Sub"));
    EXPECT_FALSE(Journal().has_value());
  }
}

// A writer ended right after writing the journal of its save, and the settings key may now only
// be read: readers, in this process and in another, read the new list as the journal will leave
// it and leave the journal alone; a change is refused. Once the key may be written, the next
// user finishes the journal.
TEST_F(SystemRegistryTest, AReaderThatMayNotFinishAJournalReadsTheListAsTheJournalWillLeaveIt) {
  regwriter::SaveList(*hive_, 'A');
  hive_.reset();
  const testsupport::TempDir dir("qz-regwriter");
  const auto writer = testsupport::RunProcess(WriterProgram(), {"save", root_, journal_, "B", "2"},
                                              "", dir.Path("stderr.txt"));
  ASSERT_EQ(writer.status, 99) << writer.err;
  const std::string journal = Journal().value().bytes;
  const std::string settings = Full(regwriter::kSettingsKey);
  {
    const ReadOnlyKey readOnly(settings);
    hive_ = Open();
    const RegKeyId key = *hive_->OpenKey(regwriter::kSettingsKey, true);
    EXPECT_EQ(ByName(hive_->Values(key)), regwriter::ListValues('B'));
    EXPECT_EQ(hive_->GetValue(key, "caption6"), (RegValue{"Caption6", RegType::Sz, "B caption 6"}));
    try {
      hive_->SetValue(key, "ParentMenu", RegType::Sz, "C");
      ADD_FAILURE() << "changed";
    } catch (const os::RegistryReadOnlyError& e) {
      EXPECT_TRUE(Contains(e.what(), "cannot finish a change that a program left unfinished"))
          << e.what();
    }
    const auto reader = testsupport::RunProcess(WriterProgram(), {"read", root_, journal_, "-1"},
                                                "", dir.Path("stderr.txt"));
    ASSERT_EQ(reader.status, 0) << reader.err;
    std::map<std::string, std::string> read;
    std::istringstream lines(reader.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      read[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    EXPECT_EQ(read, regwriter::ListValues('B'));
    EXPECT_EQ(RawValues(settings), regwriter::ListValues('A'));
    EXPECT_EQ(Journal(), (RawValue{REG_BINARY, journal}));
    hive_.reset();
  }
  hive_ = Open();
  EXPECT_EQ(RawValues(settings), regwriter::ListValues('B'));
  EXPECT_FALSE(Journal().has_value());
}

// Another thread holds the write lock in a transaction of its own, as another program in the
// middle of a save would. With a wait limit of zero anything that waited would fail at once:
// reads, and opening keys that exist, must not; a change waits out the limit once and fails
// naming it, having written nothing; once the lock is free it goes through.
TEST_F(SystemRegistryTest, ChangesWaitForTheLockAtMostTheLimitAndReadsNotAtAll) {
  const RegKeyId key = Key("Held");
  hive_->SetValue(key, "v", RegType::Sz, "before");
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool release = false;
  std::thread holder([&] {
    const auto hive = Open();
    Hive::Transaction transaction(*hive);
    hive->SetValue(*hive->OpenKey("Held", false), "v", RegType::Sz, "uncommitted");
    std::unique_lock lock(mutex);
    holding = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return holding; });
  }
  os::SetRegistryWaitLimit(std::chrono::milliseconds(0));
  Reopen();
  RegKeyId held = *hive_->OpenKey("held", true);
  EXPECT_EQ(hive_->GetValue(held, "v"), (RegValue{"v", RegType::Sz, "before"}));
  EXPECT_EQ(Names(hive_->Values(held)), std::vector<std::string>{"v"});
  EXPECT_FALSE(hive_->OpenKey("Missing", false).has_value());

  os::SetRegistryWaitLimit(std::chrono::milliseconds(50));
  Reopen();
  held = *hive_->OpenKey("Held", false);
  const auto expectBusy = [](const auto& change) {
    try {
      change();
      ADD_FAILURE() << "a change went through while another program held the lock";
    } catch (const RegistryError& e) {
      EXPECT_TRUE(
          Contains(e.what(), "another program kept the registry locked for longer than 50 ms"))
          << e.what();
    }
  };
  expectBusy([&] { hive_->SetValue(held, "v", RegType::Sz, "mine"); });
  expectBusy([&] { hive_->OpenKey("New", true); });
  expectBusy([&] { Hive::Transaction transaction(*hive_); });
  EXPECT_FALSE(RawKeyExists(Full("New")));
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  holder.join();
  hive_->SetValue(held, "v", RegType::Sz, "mine");
  EXPECT_EQ(RawRead(Full("Held"), "v"), (RawValue{REG_SZ, std::string("mine\0", 5)}));
}

// Several processes at once, each counting up in transactions of two writes: the lock lets one
// at a time read and write, so no count is lost or taken twice.
TEST_F(SystemRegistryTest, SeveralProcessesCountingAtOnceLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kTimes = 25;
  std::vector<std::unique_ptr<testsupport::ChildProcess>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<testsupport::ChildProcess>(
        WriterProgram(), std::vector<std::string>{"count", root_, journal_, std::to_string(kTimes),
                                                  "w" + std::to_string(w)}));
  }
  for (auto& writer : writers) EXPECT_EQ(writer->Wait(std::chrono::seconds(120)), 0);
  const RegKeyId key = *hive_->OpenKey("Shared", false);
  EXPECT_EQ(os::DwordFromData(hive_->GetValue(key, "Counter")->data), kWriters * kTimes);
  std::map<std::string, int> taken;
  for (int n = 1; n <= kWriters * kTimes; ++n) {
    const auto value = hive_->GetValue(key, "Taken" + std::to_string(n));
    ASSERT_TRUE(value.has_value()) << n;
    ++taken[value->data];
  }
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(taken["w" + std::to_string(w)], kTimes) << w;
  EXPECT_EQ(hive_->Values(key).size(), static_cast<std::size_t>(kWriters * kTimes + 1));
}

// A process that saves the new list is ended after N registry writes, for N = 0, 1, 2, ... up to
// a save that runs to its end. Then a second process, which finishes the journal that it finds,
// is ended after its first writes too, and a third one reads the list: it must be the old list
// or the new one, whole, with no journal left. Once the journal (the second write, after the
// generation) is written, the new list is the one that survives.
TEST_F(SystemRegistryTest, AWriterKilledAfterAnyNumberOfWritesLeavesTheOldListOrTheNew) {
  const std::string program = WriterProgram();
  const testsupport::TempDir dir("qz-regwriter");
  const std::string errors = dir.Path("stderr.txt");
  const auto run = [&](const std::vector<std::string>& args) {
    return testsupport::RunProcess(program, args, "", errors, std::chrono::seconds(60));
  };
  int writes = -1;  // of the save that ran to its end
  for (int n = 0; writes < 0 && n < 100; ++n) {
    const std::string when = "ended after " + std::to_string(n) + " writes: ";
    regwriter::SaveList(*hive_, 'A');
    const auto writer = run({"save", root_, journal_, "B", std::to_string(n)});
    ASSERT_TRUE(writer.status == 99 || writer.status == 0)
        << when << writer.status << " " << writer.err;
    if (writer.status == 0) writes = n - 1;  // allowed n writes, it needed fewer
    const auto finisher = run({"read", root_, journal_, std::to_string(n % 3 + 1)});
    ASSERT_TRUE(finisher.status == 99 || finisher.status == 0) << when << finisher.err;
    const auto reader = run({"read", root_, journal_, "-1"});
    ASSERT_EQ(reader.status, 0) << when << reader.err;
    std::map<std::string, std::string> values;
    std::istringstream lines(reader.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    EXPECT_EQ(values, regwriter::ListValues(n <= 1 ? 'A' : 'B')) << when;
    EXPECT_FALSE(Journal().has_value()) << when;
  }
  // The generation, the journal, nineteen writes (the six values of the old list that the new
  // one writes again are written once), the generation and the journal's removal.
  EXPECT_EQ(writes, 23);
}

}  // namespace
