// Tests of TRegistry over a temporary current-user hive.
#include "classlib/Registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "os/Registry.h"

namespace {

using classlib::ERegistryException;
using classlib::TRegDataType;
using classlib::TRegistry;

// Expects body to throw ERegistryException whose text contains every one of parts.
void ExpectRegistryError(const std::function<void()>& body, std::vector<std::string> parts) {
  // ADD_FAILURE records the failure without throwing, so it is reached only when body returns
  // normally. An exception of another type is not caught here and leaves the helper.
  try {
    body();
    ADD_FAILURE() << "no ERegistryException";
  } catch (const ERegistryException& e) {
    // Each part is searched for on its own, so neither the order of the parts nor the wording
    // between them matters, and every missing part gets its own report.
    for (const std::string& part : parts) {
      EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
          << "\"" << part << "\" not in: " << e.what();
    }
  }
}

// Points the process-wide current-user hive at a file in a fresh temporary directory for each
// test, so that no test sees keys left by another. TRegistry objects and os::Hive::Open(path_)
// then work on the same store.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { os::SetCurrentUserHivePath(path_); }
  void TearDown() override {
    // AnUpdateIsAllOrNothing sets this to 3 and does not put it back itself; the setting is global
    // and would otherwise carry over into later tests.
    os::testing::SetRegistryWriteFailure(-1);
    // TearDown runs before the members are destroyed, so the hive path stops pointing into dir_
    // while that directory still exists.
    os::SetCurrentUserHivePath("");
  }
  // The value names of a key as the store itself lists them.
  std::vector<std::string> StoredNames(const std::string& key) {
    // Reads through a hive of its own instead of a TRegistry, so the list shows what has reached
    // the store. A missing key is not created and gives an empty list, the same as a key without
    // values.
    auto hive = os::Hive::Open(path_);
    std::vector<std::string> names;
    if (auto id = hive->OpenKey(key, false)) {
      for (const os::RegValue& value : hive->Values(*id)) names.push_back(value.name);
    }
    return names;
  }

  // Must stay declared before path_, whose initialiser calls dir_.Path; members are initialised in
  // declaration order.
  testsupport::TempDir dir_{"qzreg"};
  const std::string path_ = dir_.Path("hive.db");
};

const std::string kSettings = "Software\\Marhaven\\QZ Expert\\Delphi 4";
const std::string kExperts = "Software\\Borland\\Delphi\\4.0\\Experts";

TEST_F(RegistryTest, WorksOnTheCurrentUserHiveFile) {
  EXPECT_EQ(os::CurrentUserHivePath(), path_);
  {
    TRegistry registry;
    // The leading backslash is accepted but is not part of the path that CurrentPath reports.
    ASSERT_TRUE(registry.OpenKey("\\" + kSettings, true));
    EXPECT_EQ(registry.CurrentPath(), kSettings);
    registry.WriteString("ParentMenu", "QZ E&xpert");
  }
  EXPECT_EQ(StoredNames(kSettings), std::vector<std::string>{"ParentMenu"});
}

TEST_F(RegistryTest, OpeningWithoutCreateNeverMakesTheKey) {
  TRegistry registry;
  EXPECT_FALSE(registry.OpenKeyReadOnly(kExperts));
  EXPECT_FALSE(registry.OpenKey(kExperts, false));
  EXPECT_FALSE(registry.KeyExists(kExperts));
  // Not even the first component of the path may be left behind by the failed opens above.
  EXPECT_FALSE(registry.KeyExists("Software"));
  EXPECT_EQ(registry.CurrentPath(), "");

  ASSERT_TRUE(registry.OpenKey(kSettings, true));
  // Key names are matched without regard to case.
  EXPECT_TRUE(registry.KeyExists("SOFTWARE\\marhaven\\qz expert\\delphi 4"));
  // A failed open leaves the open key as it was.
  EXPECT_FALSE(registry.OpenKey(kExperts, false));
  // The doubled backslash makes an empty path component, which is refused even though creating is
  // allowed.
  EXPECT_FALSE(registry.OpenKey("Software\\\\Marhaven", true));
  EXPECT_EQ(registry.CurrentPath(), kSettings);
  registry.WriteString("still", "open");
  EXPECT_TRUE(registry.ValueExists("STILL"));
}

TEST_F(RegistryTest, OnlyTheCurrentUserRootHasAStore) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kSettings, true));
  registry.SetRootKey(classlib::kHkeyLocalMachine);
  EXPECT_EQ(registry.CurrentPath(), "");  // changing the root closes the key
  // Asking for creation does not help under a root without a store: the open returns false instead
  // of throwing.
  EXPECT_FALSE(registry.OpenKey(kSettings, true));
  EXPECT_FALSE(registry.KeyExists(kSettings));
  EXPECT_FALSE(registry.DeleteKey(kSettings));
  registry.SetRootKey(classlib::kHkeyCurrentUser);
  // The key made before the root was changed is still there on return; the failed DeleteKey under
  // the other root did not touch it.
  EXPECT_TRUE(registry.KeyExists(kSettings));
}

TEST_F(RegistryTest, ValuesRoundTripWithTheirTypes) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kSettings, true));
  registry.WriteString("Caption1", "Projects");
  registry.WriteExpandString("Directory1", "%HOME%\\src");
  registry.WriteInteger("Count", -2);
  registry.WriteInteger("Big", 0x7fffffff);
  registry.WriteString("Empty", "");

  EXPECT_EQ(registry.ReadString("caption1"), "Projects");
  EXPECT_EQ(registry.ReadString("Directory1"), "%HOME%\\src");
  EXPECT_EQ(registry.ReadInteger("COUNT"), -2);
  EXPECT_EQ(registry.ReadInteger("Big"), 0x7fffffff);
  EXPECT_EQ(registry.ReadString("Empty"), "");
  EXPECT_TRUE(registry.ValueExists("Empty"));
  // ReadString gives an empty string for a missing value as well as for an empty one, so only
  // ValueExists tells them apart. ReadInteger throws for a missing value instead.
  EXPECT_EQ(registry.ReadString("Missing"), "");
  EXPECT_FALSE(registry.ValueExists("Missing"));

  // The integer is stored as a REG_DWORD of four little-endian bytes.
  auto hive = os::Hive::Open(path_);
  const auto count = hive->GetValue(*hive->OpenKey(kSettings, false), "Count");
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(count->type, os::RegType::Dword);
  // As a 32-bit pattern -2 is 0xfffffffe, so the lowest byte, fe, comes first and three ff bytes
  // follow.
  EXPECT_EQ(count->data, std::string("\xfe\xff\xff\xff", 4));
}

TEST_F(RegistryTest, DataTypesOfStoredValues) {
  {
    auto hive = os::Hive::Open(path_);
    const auto key = *hive->OpenKey(kSettings, true);
    hive->SetValue(key, "sz", os::RegType::Sz, "a");
    hive->SetValue(key, "expand", os::RegType::ExpandSz, "a");
    // Built by count, because a literal of zero bytes would convert to an empty string.
    hive->SetValue(key, "dword", os::RegType::Dword, std::string(4, '\0'));
    hive->SetValue(key, "binary", os::RegType::Binary, "\x01");
    // Type 7 has no TRegDataType of its own: it is reported as rdUnknown, while ReadRawValue still
    // gives its number, name and data.
    hive->SetValue(key, "multi", static_cast<os::RegType>(7), "a");
  }
  // The data type, and the value exactly as stored.
  const struct {
    const char* name;
    TRegDataType type;
    // Tells a missing value (nullopt) from one of an unsupported type, since GetDataType answers
    // rdUnknown for both.
    std::optional<classlib::TRegRawValue> raw;
  } cases[] = {
      {"sz", TRegDataType::rdString, classlib::TRegRawValue{1, "REG_SZ", "a"}},
      {"expand", TRegDataType::rdExpandString, classlib::TRegRawValue{2, "REG_EXPAND_SZ", "a"}},
      {"dword", TRegDataType::rdInteger,
       classlib::TRegRawValue{4, "REG_DWORD", std::string(4, '\0')}},
      {"binary", TRegDataType::rdBinary, classlib::TRegRawValue{3, "REG_BINARY", "\x01"}},
      {"multi", TRegDataType::rdUnknown, classlib::TRegRawValue{7, "REG_MULTI_SZ", "a"}},
      {"missing", TRegDataType::rdUnknown, std::nullopt},
  };
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(kSettings));
  for (const auto& c : cases) {
    EXPECT_EQ(registry.GetDataType(c.name), c.type) << c.name;
    EXPECT_EQ(registry.ReadRawValue(c.name), c.raw) << c.name;
  }
}

TEST_F(RegistryTest, ReadingTheWrongTypeSaysWhichValueAndType) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kSettings, true));
  registry.WriteInteger("Number", 5);
  registry.WriteString("Text", "5");
  ExpectRegistryError([&] { registry.ReadString("Number"); }, {"'Number'", "REG_DWORD"});
  // Reads do not convert: the text "5" is not parsed as a number, just as the number 5 above is
  // not turned into text.
  ExpectRegistryError([&] { registry.ReadInteger("Text"); }, {"'Text'", "REG_SZ"});
  ExpectRegistryError([&] { registry.ReadInteger("Missing"); }, {"'Missing'", "does not exist"});
  {
    // Written straight to the store while registry keeps its key open; the read below must see the
    // new value without reopening the key.
    auto hive = os::Hive::Open(path_);
    hive->SetValue(*hive->OpenKey(kSettings, false), "Multi", static_cast<os::RegType>(7), "a");
  }
  ExpectRegistryError([&] { registry.ReadString("Multi"); }, {"'Multi'", "REG_MULTI_SZ"});
}

TEST_F(RegistryTest, ValueNamesComeInRegistryOrder) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kExperts, true));
  registry.WriteString("Zeta", "c:\\x\\one.dll");
  registry.WriteInteger("Alpha", 1);
  registry.WriteExpandString("KTV", "c:\\x\\KTVEXPRT.DLL");
  // Matches the existing "Zeta" without regard to case, so it replaces the data but keeps both the
  // place and the spelling of the first write.
  registry.WriteString("zeta", "replaced, keeps its place");
  EXPECT_TRUE(registry.DeleteValue("ALPHA"));
  EXPECT_FALSE(registry.DeleteValue("Alpha"));
  registry.WriteString("Alpha", "made again, goes last");
  // The first three writes give Zeta, Alpha, KTV. Deleting Alpha leaves Zeta, KTV, and writing it
  // again appends it instead of reusing its old place.
  EXPECT_EQ(registry.GetValueNames(), (std::vector<std::string>{"Zeta", "KTV", "Alpha"}));
}

TEST_F(RegistryTest, OperationsWithoutAnOpenKeyThrow) {
  TRegistry registry;
  const std::vector<std::function<void()>> operations = {
      [&] { registry.ValueExists("v"); },      [&] { registry.ReadString("v"); },
      [&] { registry.WriteString("v", "x"); }, [&] { registry.WriteExpandString("v", "x"); },
      [&] { registry.ReadInteger("v"); },      [&] { registry.WriteInteger("v", 1); },
      [&] { registry.DeleteValue("v"); },      [&] { registry.GetValueNames(); },
      [&] { registry.GetDataType("v"); },
  };
  for (const auto& operation : operations) ExpectRegistryError(operation, {"no key is open"});
  ASSERT_TRUE(registry.OpenKey(kSettings, true));
  // Closing brings the object back to the same state as one that never opened a key.
  registry.CloseKey();
  ExpectRegistryError([&] { registry.WriteString("v", "x"); }, {"no key is open"});
  EXPECT_TRUE(StoredNames(kSettings).empty());
}

TEST_F(RegistryTest, AReadOnlyKeyRefusesWrites) {
  {
    // The key has to be made by a writable object first, because OpenKeyReadOnly never creates
    // one.
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey(kExperts, true));
    writer.WriteString("Expert", "a.dll");
  }
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(kExperts));
  EXPECT_EQ(registry.ReadString("Expert"), "a.dll");
  ExpectRegistryError([&] { registry.WriteString("Expert", "b.dll"); }, {"read-only"});
  ExpectRegistryError([&] { registry.WriteInteger("n", 1); }, {"read-only"});
  ExpectRegistryError([&] { registry.DeleteValue("Expert"); }, {"read-only"});
  EXPECT_EQ(registry.ReadString("Expert"), "a.dll");
}

TEST_F(RegistryTest, DeleteKeyTakesItsSubKeys) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kSettings, true));
  registry.WriteString("v", "x");
  registry.CloseKey();
  // Removes Marhaven together with "QZ Expert\Delphi 4" below it; the parent, Software, must
  // survive. The second call returns false because nothing is left to delete.
  EXPECT_TRUE(registry.DeleteKey("Software\\Marhaven"));
  EXPECT_FALSE(registry.DeleteKey("Software\\Marhaven"));
  EXPECT_FALSE(registry.KeyExists(kSettings));
  EXPECT_TRUE(registry.KeyExists("Software"));
}

// Writes a two-entry list in the settings key.
void WriteOldList() {
  TRegistry registry;
  // In a helper, a failed ASSERT returns from the helper only; the calling test carries on.
  ASSERT_TRUE(registry.OpenKey(kSettings, true));
  for (const char* name : {"Caption1", "Directory1", "FileTypes1", "Caption2", "Directory2",
                           "FileTypes2", "ParentMenu"}) {
    registry.WriteString(name, std::string("old ") + name);
  }
}

TEST_F(RegistryTest, AnUpdateIsAllOrNothing) {
  WriteOldList();
  // The names are kept in stored order, so a rollback that put deleted values back at the end of
  // the list would be noticed too.
  const auto before = StoredNames(kSettings);
  // Makes five changes, four deletions and then one write. Caption1 is deleted before it is
  // written again, so it moves to the end of the list.
  const auto rewrite = [](TRegistry& registry) {
    for (const char* name : {"Directory1", "Caption1", "FileTypes1", "Directory2"}) {
      registry.DeleteValue(name);
    }
    registry.WriteString("Caption1", "new");
  };
  {  // rolled back explicitly
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kSettings, true));
    registry.BeginUpdate();
    rewrite(registry);
    registry.RollbackUpdate();
    registry.RollbackUpdate();  // nothing left to roll back
  }
  EXPECT_EQ(StoredNames(kSettings), before);
  {  // never committed: the destructor rolls back
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kSettings, true));
    registry.BeginUpdate();
    rewrite(registry);
  }
  EXPECT_EQ(StoredNames(kSettings), before);
  {  // a failing write part-way: the exception ends the update, nothing reaches the store
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kSettings, true));
    registry.BeginUpdate();
    // The failure has to strike within rewrite's five changes, so that some of them have already
    // been made when the exception comes.
    os::testing::SetRegistryWriteFailure(3);
    ExpectRegistryError([&] { rewrite(registry); }, {"Failed to", "injected write failure"});
  }
  EXPECT_EQ(StoredNames(kSettings), before);
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kSettings, true));
    registry.BeginUpdate();
    // The refused second BeginUpdate must leave the first update running, since the rewrite and
    // the commit below still belong to it.
    ExpectRegistryError([&] { registry.BeginUpdate(); }, {"already in progress"});
    // Succeeds without the injected failure being reset, so the test relies on that failure having
    // been used up in the block above.
    rewrite(registry);
    registry.CommitUpdate();
    // Unlike RollbackUpdate, which may be repeated, a commit without an update throws.
    ExpectRegistryError([&] { registry.CommitUpdate(); }, {"none is in progress"});
  }
  // Of the seven old names the four deletions leave Caption2, FileTypes2 and ParentMenu; the new
  // Caption1 is appended after them.
  EXPECT_EQ(StoredNames(kSettings),
            (std::vector<std::string>{"Caption2", "FileTypes2", "ParentMenu", "Caption1"}));
}

TEST_F(RegistryTest, StoreFailuresBecomeRegistryExceptionsWithTheFile) {
  const std::string bad = dir_.Path("not-a-hive.db");
  // The temporary stream is destroyed at the end of this statement, so the text is written out
  // before the file is opened as a hive.
  std::ofstream(bad) << "plain text, not a database";
  os::SetCurrentUserHivePath(bad);
  TRegistry registry;
  // A missing key makes OpenKey return false, but a store that cannot be read makes it throw,
  // naming the key and the file.
  ExpectRegistryError([&] { registry.OpenKey(kSettings, true); },
                      {"Failed to open key '" + kSettings + "'", bad});
  ExpectRegistryError([&] { registry.KeyExists(kSettings); }, {bad});
}

}  // namespace
