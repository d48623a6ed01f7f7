// Tests of the SQLite hive: data and order, letter case, key paths, deletion, transactions and
// the failure seam, errors on bad files, and several processes (writing at once, or killed).
#include "os/Registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ReadFile.h"
#include "TempDir.h"

namespace os {
// Shows a value in a failed expectation as its name, type and size.
void PrintTo(const RegValue& value, std::ostream* out) {
  *out << "{\"" << value.name << "\", " << RegTypeName(value.type) << " "
       << static_cast<std::uint32_t>(value.type) << ", " << value.data.size() << " bytes}";
}
}  // namespace os

namespace {

using os::Hive;
using os::RegistryError;
using os::RegKeyId;
using os::RegType;
using os::RegValue;

// Keeps the order of the input, so an expectation on the result checks the order of the values as
// well as which ones exist.
std::vector<std::string> Names(const std::vector<RegValue>& values) {
  std::vector<std::string> names;
  for (const RegValue& value : values) names.push_back(value.name);
  return names;
}

// Plain SQL on a hive file, for fixtures and checks below the Hive interface.
class SqliteFile {
 public:
  explicit SqliteFile(const std::string& path) {
    // sqlite3_open can hand back a connection even when it fails, and a constructor that throws
    // gets no destructor call, so the handle is closed here first.
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + path);
    }
  }
  // The object owns db_; a copy would close the same connection a second time.
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;
  ~SqliteFile() { sqlite3_close(db_); }

  // Runs sql; the first column of the first row it gives, or "".
  std::string Run(const std::string& sql) {
    // The optional tells "no row yet" from a first row holding NULL or an empty text. Either of
    // those is stored as "", and later rows then leave it alone.
    std::optional<std::string> first;
    char* error = nullptr;
    const auto keepFirst = [](void* out, int columns, char** texts, char**) {
      auto& result = *static_cast<std::optional<std::string>*>(out);
      if (!result && columns > 0) result = texts[0] ? texts[0] : "";
      // Zero lets sqlite3_exec go on to the next row and the next statement; another value would
      // abort the whole run.
      return 0;
    };
    if (sqlite3_exec(db_, sql.c_str(), keepFirst, &first, &error) != SQLITE_OK) {
      // The text belongs to SQLite, so it is copied before sqlite3_free releases it.
      const std::string message = error ? error : "unknown error";
      sqlite3_free(error);
      throw std::runtime_error(sql + ": " + message);
    }
    return first.value_or("");
  }

 private:
  sqlite3* db_ = nullptr;
};

using testsupport::ReadFile;

// A folder of its own per test, and a hive file in it.
class HiveTest : public ::testing::Test {
 protected:
  void SetUp() override { hive_ = Hive::Open(path_); }
  // The failure seam and the wait limit are set through free functions rather than on the hive, so
  // closing the hive does not undo them. Without these resets a setting could reach the next test
  // in the same process.
  void TearDown() override {
    os::testing::SetRegistryWriteFailure(-1);
    os::SetRegistryWaitLimit(os::kDefaultRegistryWaitLimit);
    hive_.reset();
  }
  // The old connection is closed before the new one opens, so what a test reads afterwards comes
  // from the file and not from the earlier Hive object. Key ids taken before the call are still
  // used after it.
  void Reopen() {
    hive_.reset();
    hive_ = Hive::Open(path_);
  }
  // Creates the key if needed. EXPECT_TRUE does not stop the test, so a failure yields -1 instead
  // of reading an empty optional.
  RegKeyId Key(const std::string& path) {
    auto key = hive_->OpenKey(path, true);
    EXPECT_TRUE(key.has_value()) << path;
    return key.value_or(-1);
  }

  // The order of these members matters: path_ is built from dir_, and destruction runs in reverse,
  // so the hive is closed before the folder object goes.
  testsupport::TempDir dir_{"qzreg"};
  const std::string path_ = dir_.Path("hive.db");
  std::unique_ptr<Hive> hive_;
};

TEST(DwordData, IsTheNumberInFourLittleEndianBytes) {
  // Data with a NUL in it is given with its length, because a string made from the bare literal
  // would stop at the first NUL: "\x01\0\0\0" would become one byte instead of four. 0xfeedbeef
  // shows the byte order, with its lowest byte, ef, first.
  const struct {
    std::uint32_t number;
    std::string data;
  } cases[] = {
      {0, std::string(4, '\0')},
      {1, std::string("\x01\0\0\0", 4)},
      {0xfeedbeef, "\xef\xbe\xed\xfe"},
      {0xffffffff, "\xff\xff\xff\xff"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os::DwordData(c.number), c.data) << c.number;
    EXPECT_EQ(os::DwordFromData(c.data), c.number) << c.number;
  }
  // Exactly four bytes make a number. Lengths 0, 3 and 5 give nullopt rather than a padded or cut
  // value.
  for (const std::string data : {"", "\x01\x02\x03", "\x01\x02\x03\x04\x05"}) {
    EXPECT_EQ(os::DwordFromData(data), std::nullopt) << data.size() << " bytes";
  }
}

TEST_F(HiveTest, ValuesOfEveryTypeRoundTripThroughTheFile) {
  // The list covers what a text-based store would lose: empty data, NUL bytes inside both a name
  // and its data, an empty name, and type numbers that are cast because they must survive as plain
  // numbers.
  const std::vector<RegValue> values = {
      {"Text", RegType::Sz, "C:\\Projects\\Demo"},
      {"Empty", RegType::Sz, ""},
      {"Expand", RegType::ExpandSz, "%HOME%\\src"},
      {"Number", RegType::Dword, os::DwordData(0xfeedbeef)},
      {"Bytes", RegType::Binary, std::string("\0\xff\x01\0", 4)},
      {"Qword", static_cast<RegType>(11), std::string(8, '\x7f')},
      {"Odd type", static_cast<RegType>(0x12345), "x"},
      {"", RegType::Sz, "the default value"},
      {std::string("nul\0name", 8), RegType::Sz, std::string("a\0b", 3)},
  };
  const RegKeyId key = Key("Software\\Maker\\App");
  for (const RegValue& v : values) hive_->SetValue(key, v.name, v.type, v.data);

  Reopen();
  const RegKeyId again = Key("Software\\Maker\\App");
  // The id is stored with the key, so a new connection finds the same one, and opening with create
  // does not make a second key.
  EXPECT_EQ(again, key);
  for (const RegValue& v : values) {
    auto read = hive_->GetValue(again, v.name);
    ASSERT_TRUE(read.has_value()) << v.name;
    EXPECT_EQ(*read, v) << v.name;
  }
  // Vector equality also compares positions, so this checks that creation order survives the file.
  EXPECT_EQ(hive_->Values(again), values);
  EXPECT_FALSE(hive_->GetValue(again, "Missing").has_value());
}

TEST_F(HiveTest, TypeNames) {
  EXPECT_EQ(os::RegTypeName(RegType::Sz), "REG_SZ");
  EXPECT_EQ(os::RegTypeName(RegType::ExpandSz), "REG_EXPAND_SZ");
  EXPECT_EQ(os::RegTypeName(RegType::Binary), "REG_BINARY");
  EXPECT_EQ(os::RegTypeName(RegType::Dword), "REG_DWORD");
  EXPECT_EQ(os::RegTypeName(static_cast<RegType>(7)), "REG_MULTI_SZ");
  EXPECT_EQ(os::RegTypeName(static_cast<RegType>(11)), "REG_QWORD");
  EXPECT_EQ(os::RegTypeName(RegType::None), "REG_NONE");
  // A number without a known name falls back to "type" and its decimal value.
  EXPECT_EQ(os::RegTypeName(static_cast<RegType>(77)), "type 77");
}

TEST_F(HiveTest, CreationOrderIsKeptWhenValuesAreReplacedAndDeleted) {
  const RegKeyId key = Key("K");
  // The names are given out of alphabetical order on purpose. Sorted by bytes they would be
  // Caption1, Directory1, Directory10, Directory2, so a listing that sorts would fail below.
  for (const char* name : {"Directory2", "Caption1", "Directory10", "Directory1"}) {
    hive_->SetValue(key, name, RegType::Sz, "old");
  }
  hive_->SetValue(key, "Caption1", RegType::Dword, os::DwordData(7));  // replaced: keeps its place
  EXPECT_TRUE(hive_->DeleteValue(key, "Directory10"));
  // Deleting a value that is not there returns false and is no error.
  EXPECT_FALSE(hive_->DeleteValue(key, "Directory10"));
  hive_->SetValue(key, "Directory10", RegType::Sz, "new");  // made again: goes last
  Reopen();
  const auto values = hive_->Values(key);
  EXPECT_EQ(Names(values),
            (std::vector<std::string>{"Directory2", "Caption1", "Directory1", "Directory10"}));
  // Index 1 is Caption1: the replacement changed its type from text to number while its position
  // stayed.
  EXPECT_EQ(values[1].type, RegType::Dword);

  // Subkeys follow the same rule. The order zeta, Alpha, mid matches neither a sort by bytes nor
  // one that ignores case.
  for (const char* sub : {"K\\zeta", "K\\Alpha", "K\\mid"}) Key(sub);
  EXPECT_EQ(hive_->SubKeyNames(key), (std::vector<std::string>{"zeta", "Alpha", "mid"}));
}

TEST_F(HiveTest, KeyPathsAndValueNamesIgnoreAsciiCaseAndKeepTheirOwn) {
  const RegKeyId key = Key("Software\\Marhaven\\QZ Expert");
  EXPECT_EQ(hive_->OpenKey("SOFTWARE\\marhaven\\qz expert", false), key);
  EXPECT_EQ(Key("software\\MARHAVEN\\Qz Expert"), key);  // create finds it, makes nothing new
  // A single entry shows that the other spellings made no sibling key, and that the first spelling
  // is the one kept.
  EXPECT_EQ(hive_->SubKeyNames(*hive_->OpenKey("", false)), std::vector<std::string>{"Software"});

  hive_->SetValue(key, "ParentMenu", RegType::Sz, "first");
  // This replaces the data under the name already stored. The new spelling is used for the lookup
  // and then dropped.
  hive_->SetValue(key, "PARENTMENU", RegType::Sz, "second");
  const auto values = hive_->Values(key);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "ParentMenu");
  EXPECT_EQ(values[0].data, "second");
  EXPECT_EQ(hive_->GetValue(key, "parentmenu")->name, "ParentMenu");
  EXPECT_TRUE(hive_->DeleteValue(key, "pArEnTmEnU"));

  // Only ASCII letters fold: bytes above 127 are distinct names.
  hive_->SetValue(key, "\xC4", RegType::Sz, "upper");
  hive_->SetValue(key, "\xE4", RegType::Sz, "lower");
  // 0xC4 and 0xE4 differ by 0x20, just as 'A' and 'a' do, so a fold not limited to ASCII could
  // merge them. ParentMenu was deleted above, so the two values counted are these.
  EXPECT_EQ(hive_->Values(key).size(), 2u);
}

TEST_F(HiveTest, KeyPathSyntax) {
  // The empty path names the root, which exists in a new hive, so the result is dereferenced
  // without a check.
  const RegKeyId root = *hive_->OpenKey("", false);
  EXPECT_EQ(hive_->OpenKey("\\", false), root);
  const RegKeyId b = Key("A\\B");
  EXPECT_EQ(hive_->OpenKey("\\A\\B", false), b);  // one leading "\" is allowed

  // Each of these paths has an empty part: a doubled separator, one at the end, or a second one at
  // the start.
  for (const char* bad : {"A\\\\B", "\\\\A", "A\\", "\\\\", "A\\B\\"}) {
    SCOPED_TRACE(bad);
    // A malformed path is refused even with create set, and it gives an empty result or false
    // rather than an exception.
    EXPECT_FALSE(hive_->OpenKey(bad, true).has_value());
    EXPECT_FALSE(hive_->OpenKey(bad, false).has_value());
    EXPECT_FALSE(hive_->DeleteKey(bad));
  }
  // A path refused halfway through could have left a key with an empty name under the root or
  // under A\B. The two lists show that none was made.
  EXPECT_EQ(hive_->SubKeyNames(root), std::vector<std::string>{"A"});
  EXPECT_EQ(hive_->SubKeyNames(b), std::vector<std::string>{});
}

TEST_F(HiveTest, OpeningWithoutCreateMakesNothing) {
  const RegKeyId a = Key("A");
  // A exists while B and C do not, so the lookup fails partway down the path. It must not leave B
  // behind.
  EXPECT_FALSE(hive_->OpenKey("A\\B\\C", false).has_value());
  EXPECT_FALSE(hive_->OpenKey("Z", false).has_value());
  // Reopening makes the checks below read the file, where a key made by mistake would show up.
  Reopen();
  EXPECT_TRUE(hive_->SubKeyNames(a).empty());
  EXPECT_EQ(hive_->SubKeyNames(*hive_->OpenKey("", false)), std::vector<std::string>{"A"});

  // With create, every missing key along the path is made.
  const RegKeyId c = Key("A\\B\\C");
  EXPECT_EQ(hive_->OpenKey("A\\B\\C", false), c);
  EXPECT_EQ(hive_->SubKeyNames(*hive_->OpenKey("A\\B", false)), std::vector<std::string>{"C"});
}

TEST_F(HiveTest, DeleteKeyRemovesEverythingBelowIt) {
  // Opening A\B\C also makes A\B, which later gets a value of its own, so the deletion has to
  // remove values at two levels.
  const RegKeyId c = Key("A\\B\\C");
  const RegKeyId d = Key("A\\D");
  hive_->SetValue(c, "deep", RegType::Sz, "x");
  hive_->SetValue(*hive_->OpenKey("A\\B", false), "mid", RegType::Sz, "y");
  hive_->SetValue(d, "kept", RegType::Sz, "z");

  // The other letter case shows that deletion finds keys by the same folding as OpenKey.
  EXPECT_TRUE(hive_->DeleteKey("a\\b"));
  EXPECT_FALSE(hive_->DeleteKey("A\\B"));
  EXPECT_FALSE(hive_->OpenKey("A\\B\\C", false).has_value());
  EXPECT_FALSE(hive_->OpenKey("A\\B", false).has_value());
  EXPECT_EQ(hive_->SubKeyNames(*hive_->OpenKey("A", false)), std::vector<std::string>{"D"});
  EXPECT_EQ(hive_->GetValue(d, "kept")->data, "z");

  // The old id names nothing any more, and a key made again at the path starts empty.
  EXPECT_FALSE(hive_->GetValue(c, "deep").has_value());
  EXPECT_TRUE(hive_->Values(c).empty());
  // Reads through a dead id come back empty, but a write throws; otherwise the data would be
  // stored under a key that no path leads to.
  EXPECT_THROW(hive_->SetValue(c, "deep", RegType::Sz, "x"), RegistryError);
  const RegKeyId newC = Key("A\\B\\C");
  // The id is not handed out again. If it were, code still holding the old id would read and write
  // the new key.
  EXPECT_NE(newC, c);
  EXPECT_TRUE(hive_->Values(newC).empty());
  // B was made again on the way to C, and its former value "mid" must not come back with it.
  EXPECT_TRUE(hive_->Values(*hive_->OpenKey("A\\B", false)).empty());

  EXPECT_FALSE(hive_->DeleteKey(""));  // the root stays
  EXPECT_FALSE(hive_->DeleteKey("\\"));
}

TEST_F(HiveTest, SetValueOnADeletedKeyNamesTheProblem) {
  const RegKeyId key = Key("Gone");
  ASSERT_TRUE(hive_->DeleteKey("Gone"));
  // EXPECT_THROW would check just the type. The text matters here too: it has to name the value
  // being written and say why the write failed.
  try {
    hive_->SetValue(key, "Caption1", RegType::Sz, "x");
    FAIL() << "no error";
  } catch (const RegistryError& e) {
    EXPECT_NE(std::string(e.what()).find("Caption1"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("no longer exists"), std::string::npos) << e.what();
  }
}

TEST_F(HiveTest, HiveFileAndItsFoldersAreMadeWhenMissing) {
  // Neither "one" nor "two" exists yet, so Hive::Open has to make two levels of folders before
  // SQLite can create the file.
  const std::string nested = dir_.Path("one/two/hive.db");
  auto hive = Hive::Open(nested);
  hive->SetValue(*hive->OpenKey("K", true), "v", RegType::Sz, "x");
  EXPECT_TRUE(std::filesystem::is_regular_file(nested));
}

TEST_F(HiveTest, BadFilesFailWithTheirPathAndAreLeftAsTheyWere) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; what they need comes
    // in through dir.
    std::string (*make)(const std::string& dir);  // returns the path to open
    const char* message;                          // part of the error text
  };
  const Case cases[] = {
      {"not a database",
       [](const std::string& dir) {
         const std::string path = dir + "/text.db";
         std::ofstream(path) << "Directory1=C:\\Projects\nthis is no database, but keep it\n";
         return path;
       },
       "not a registry hive (not an SQLite database)"},
      {"newer schema",
       [](const std::string& dir) {
         const std::string path = dir + "/newer.db";
         // The temporary SqliteFile closes at the end of this statement, so the connection is gone
         // before the test reads the bytes and opens the file as a hive.
         SqliteFile(path).Run("CREATE TABLE future(x); PRAGMA user_version = 99");
         return path;
       },
       "schema version 99"},
      {"another program's database",
       [](const std::string& dir) {
         const std::string path = dir + "/other.db";
         // This leaves user_version at 0, SQLite's default, which is also what a brand new
         // database has. The version number alone therefore cannot tell this file from an empty
         // one; its table has to.
         SqliteFile(path).Run("CREATE TABLE contacts(name)");
         return path;
       },
       "not a registry hive"},
      {"folder blocked by a file",
       [](const std::string& dir) {
         // A regular file stands where a folder is needed, so "sub" cannot be made beneath it.
         std::ofstream(dir + "/blocker") << "a file, not a folder";
         return dir + "/blocker/sub/hive.db";
       },
       "cannot make the hive's folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.make(dir_.Root());
    const std::string before = ReadFile(path);
    try {
      Hive::Open(path);
      // ADD_FAILURE does not leave the test, so the comparison below still tells whether the file
      // was changed.
      ADD_FAILURE() << "opened";
    } catch (const RegistryError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(path), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not the bytes of
    // a whole database.
    EXPECT_TRUE(ReadFile(path) == before) << "the file was changed";
  }
}

TEST_F(HiveTest, TransactionsNestAndOnlyTheOutermostCommits) {
  const RegKeyId key = Key("K");
  {  // inner committed, outer not: nothing
    Hive::Transaction outer(*hive_);
    hive_->SetValue(key, "a", RegType::Sz, "1");
    // inner is declared after outer and so is destroyed before it, which keeps the nesting in
    // order when the block ends.
    Hive::Transaction inner(*hive_);
    hive_->SetValue(key, "b", RegType::Sz, "2");
    inner.Commit();
  }
  // The inner commit merely handed "b" to the outer transaction. The outer one ended without
  // Commit, so its destructor undid both values.
  EXPECT_TRUE(hive_->Values(key).empty());
  {  // inner rolled back, outer committed: the outer's changes only
    Hive::Transaction outer(*hive_);
    hive_->SetValue(key, "a", RegType::Sz, "1");
    {
      Hive::Transaction inner(*hive_);
      hive_->SetValue(key, "b", RegType::Sz, "2");
      // Overwrites a value of the outer transaction, so the inner rollback has to restore "1" and
      // not just remove what was added.
      hive_->SetValue(key, "a", RegType::Sz, "changed");
    }
    hive_->SetValue(key, "c", RegType::Sz, "3");
    outer.Commit();
    // A transaction can be committed once; a second call is an error rather than a silent no-op.
    EXPECT_THROW(outer.Commit(), RegistryError);
  }
  Reopen();
  EXPECT_EQ(hive_->Values(key),
            (std::vector<RegValue>{{"a", RegType::Sz, "1"}, {"c", RegType::Sz, "3"}}));
}

// A read unit sees the hive as it was when the unit began, while another connection commits;
// nothing in it may change the hive, and one inside a transaction reads what the transaction
// sees.
TEST_F(HiveTest, AReadUnitSeesOneStateWhileAnotherConnectionCommits) {
  const RegKeyId key = Key("List");
  hive_->SetValue(key, "Directory1", RegType::Sz, "old");
  const auto other = Hive::Open(path_);
  // The id is looked up through the second connection, which does its writes with its own lookup
  // of the same key.
  const RegKeyId theirs = *other->OpenKey("List", false);
  {
    Hive::ReadSnapshot unit(*hive_);
    EXPECT_EQ(hive_->GetValue(key, "Directory1")->data, "old");
    // These writes succeed while the unit is open, so a reader does not hold up a writer on
    // another connection.
    other->SetValue(theirs, "Directory1", RegType::Sz, "new");
    other->SetValue(theirs, "Directory2", RegType::Sz, "new");
    EXPECT_EQ(hive_->GetValue(key, "Directory1")->data, "old");
    EXPECT_FALSE(hive_->GetValue(key, "Directory2").has_value());
    {
      // Ending the inner unit must not end the outer one. The check for a single value further
      // down would otherwise see the two committed by the other connection.
      Hive::ReadSnapshot inner(*hive_);
      EXPECT_EQ(hive_->Values(key).size(), 1u);
      EXPECT_TRUE(inner.End());
    }
    // Both a single change and the start of a transaction are refused while the read unit is the
    // outermost one.
    EXPECT_THROW(hive_->SetValue(key, "Directory3", RegType::Sz, "mine"), RegistryError);
    EXPECT_THROW(Hive::Transaction transaction(*hive_), RegistryError);
    EXPECT_EQ(hive_->Values(key).size(), 1u);
    EXPECT_TRUE(unit.End());
    EXPECT_THROW(unit.End(), RegistryError);
  }
  // With the unit ended, the hive sees what the other connection committed meanwhile: Directory1
  // and Directory2.
  EXPECT_EQ(hive_->Values(key).size(), 2u);
  Hive::Transaction transaction(*hive_);
  hive_->SetValue(key, "Directory3", RegType::Sz, "mine");
  {
    Hive::ReadSnapshot unit(*hive_);
    EXPECT_EQ(hive_->GetValue(key, "Directory3")->data, "mine");
    // Inside a transaction the unit does not forbid changes, unlike the one above that stood on
    // its own.
    hive_->SetValue(key, "Directory4", RegType::Sz, "mine");
    EXPECT_TRUE(unit.End());
  }
  transaction.Commit();
  // Two values came from the other connection and two from this transaction, which makes four.
  EXPECT_EQ(other->Values(theirs).size(), 4u);
}

TEST_F(HiveTest, AFailedWriteRollsBackTheWholeTransaction) {
  const RegKeyId key = Key("Software\\Marhaven\\QZ Expert\\Delphi 4");
  for (const char* name : {"Caption1", "Directory1", "FileTypes1", "Caption2", "Directory2",
                           "FileTypes2", "ParentMenu"}) {
    hive_->SetValue(key, name, RegType::Sz, std::string("old ") + name);
  }
  // Holds names, types, data and order, so the comparisons below would notice a value that came
  // back in another place.
  const auto before = hive_->Values(key);

  // A save as the add-in does it: delete the old list, then write the new one. The fifth data
  // write fails.
  os::testing::SetRegistryWriteFailure(4);
  auto save = [&] {
    Hive::Transaction transaction(*hive_);
    // The deletions count as data writes. The first four go through, and the fifth, of Caption2,
    // throws, so on the first run SetValue and Commit are not reached.
    for (const char* name :
         {"Directory1", "Caption1", "FileTypes1", "Directory2", "Caption2", "FileTypes2"}) {
      hive_->DeleteValue(key, name);
    }
    hive_->SetValue(key, "Caption1", RegType::Sz, "new");
    transaction.Commit();
  };
  // The exception leaves save() through the Transaction's destructor, which brings the four
  // deleted values back.
  EXPECT_THROW(save(), RegistryError);
  EXPECT_EQ(hive_->Values(key), before);
  Reopen();
  EXPECT_EQ(hive_->Values(key), before);

  // The seam fires once; the same save then goes through.
  save();
  // ParentMenu is not in the list of deletions, so it survives and comes first. Caption1 was
  // deleted and made again, so it goes last.
  EXPECT_EQ(Names(hive_->Values(key)), (std::vector<std::string>{"ParentMenu", "Caption1"}));
}

TEST_F(HiveTest, FailedWriteOutsideATransactionKeepsTheWritesBeforeIt) {
  const RegKeyId key = Key("K");
  // The number is how many writes still succeed: "one" and "two" pass, and "three" fails. The seam
  // is then spent, so "four" is written. With no transaction around them, the earlier values stand
  // on their own.
  os::testing::SetRegistryWriteFailure(2);
  hive_->SetValue(key, "one", RegType::Sz, "1");
  hive_->SetValue(key, "two", RegType::Sz, "2");
  EXPECT_THROW(hive_->SetValue(key, "three", RegType::Sz, "3"), RegistryError);
  hive_->SetValue(key, "four", RegType::Sz, "4");
  EXPECT_EQ(Names(hive_->Values(key)), (std::vector<std::string>{"one", "two", "four"}));
}

TEST_F(HiveTest, AFailureInsideAnInnerTransactionCanBeRecoveredByTheOuterOne) {
  const RegKeyId key = Key("K");
  Hive::Transaction outer(*hive_);
  hive_->SetValue(key, "kept", RegType::Sz, "1");
  // One more write passes, so "undone" is stored and "fails" throws.
  os::testing::SetRegistryWriteFailure(1);
  try {
    // inner lives inside the try block, so unwinding destroys it and rolls back "undone" before
    // the handler runs. The outer transaction stays open with "kept" in it.
    Hive::Transaction inner(*hive_);
    hive_->SetValue(key, "undone", RegType::Sz, "2");
    hive_->SetValue(key, "fails", RegType::Sz, "3");
    inner.Commit();
  } catch (const RegistryError&) {
  }
  hive_->SetValue(key, "after", RegType::Sz, "4");
  outer.Commit();
  EXPECT_EQ(Names(hive_->Values(key)), (std::vector<std::string>{"kept", "after"}));
}

TEST_F(HiveTest, AfterSqliteDropsTheTransactionNothingMoreIsWrittenInIt) {
  const RegKeyId key = Key("K");
  hive_->SetValue(key, "before", RegType::Sz, "kept");
  // A trigger that rolls back the whole transaction, as SQLite itself does on a full disk.
  SqliteFile(path_).Run(
      "CREATE TRIGGER poison BEFORE INSERT ON reg_values WHEN NEW.name = 'poison' "
      "BEGIN SELECT RAISE(ROLLBACK, 'dropped'); END");
  // The trigger was added over a separate connection; the hive is opened afresh with it in place.
  Reopen();
  {
    Hive::Transaction transaction(*hive_);
    hive_->SetValue(key, "a", RegType::Sz, "1");
    // RAISE(ROLLBACK) ends the transaction in SQLite, taking "a" with it, while the Transaction
    // object still exists. The hive has to notice that the two no longer agree.
    EXPECT_THROW(hive_->SetValue(key, "poison", RegType::Sz, "x"), RegistryError);
    // Without its transaction this write would reach the file on its own.
    try {
      hive_->SetValue(key, "b", RegType::Sz, "2");
      ADD_FAILURE() << "wrote after the transaction was gone";
    } catch (const RegistryError& e) {
      EXPECT_NE(std::string(e.what()).find("rolled back after an earlier error"), std::string::npos)
          << e.what();
    }
    // Commit must fail as well, or the caller would believe that "a" had been saved.
    EXPECT_THROW(transaction.Commit(), RegistryError);
  }
  hive_->SetValue(key, "after", RegType::Sz, "3");  // the hive works again
  Reopen();
  // "a" went with the rollback, "b" was refused and "poison" was stopped by the trigger, so just
  // the writes outside the transaction remain.
  EXPECT_EQ(Names(hive_->Values(key)), (std::vector<std::string>{"before", "after"}));
}

#ifndef _WIN32  // several processes: fork on POSIX only

// Runs body in a child process that exits 0 when it returns and 1 when it throws.
template <class Body>
pid_t Spawn(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 0;
    try {
      body();
    } catch (const std::exception& e) {
      fprintf(stderr, "child %d: %s\n", getpid(), e.what());
      code = 1;
    }
    // _exit ends the child at once. A normal return would let it carry on with the parent's test
    // run, and exit() would run the parent's exit handlers and flush its copied output buffers a
    // second time.
    _exit(code);
  }
  return pid;
}

TEST_F(HiveTest, SeveralProcessesWritingAtOnceLoseNothing) {
  constexpr int kChildren = 4;
  constexpr int kWrites = 100;
  Key("Shared");
  hive_.reset();  // a connection must not cross fork()

  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    children.push_back(Spawn([&, c] {
      // Each child inherits a copy of the write end. The pipe reports its end only when every copy
      // is closed, so a child that kept its own would wait forever.
      close(gate[1]);
      char go;
      // Nothing is written to the pipe. A result of 0 means that the parent has closed its end,
      // which is the signal to start.
      if (read(gate[0], &go, 1) != 0) throw std::runtime_error("gate");
      auto hive = Hive::Open(path_);
      const RegKeyId key = *hive->OpenKey("shared", true);
      for (int i = 0; i < kWrites; ++i) {
        const std::string name = "c" + std::to_string(c) + "_" + std::to_string(i);
        hive->SetValue(key, name, RegType::Sz, name + " data");
        // Reading and raising the counter has to be one unit. Otherwise two processes could both
        // read 7 and both store 8, and one step would be lost.
        Hive::Transaction transaction(*hive);
        const auto counter = hive->GetValue(key, "Counter");
        const std::uint32_t n = counter ? os::DwordFromData(counter->data).value() : 0;
        hive->SetValue(key, "Counter", RegType::Dword, os::DwordData(n + 1));
        transaction.Commit();
      }
    }));
  }
  close(gate[0]);
  close(gate[1]);  // opens the gate for every child at once
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }

  Reopen();
  const RegKeyId key = *hive_->OpenKey("Shared", false);
  // Four children with 100 rounds each must bring the counter to exactly 400; a smaller number
  // means that an update was overwritten.
  EXPECT_EQ(os::DwordFromData(hive_->GetValue(key, "Counter")->data), kChildren * kWrites);
  for (int c = 0; c < kChildren; ++c) {
    for (int i = 0; i < kWrites; ++i) {
      const std::string name = "c" + std::to_string(c) + "_" + std::to_string(i);
      const auto value = hive_->GetValue(key, name);
      ASSERT_TRUE(value.has_value()) << name;
      EXPECT_EQ(value->data, name + " data");
    }
  }
  // 400 values with names of their own and the counter make 401, so nothing was stored twice.
  EXPECT_EQ(hive_->Values(key).size(), static_cast<std::size_t>(kChildren * kWrites + 1));
}

#endif  // _WIN32

// Another connection holds the write lock throughout (as a second program in a save would).
// With a wait limit of zero, anything that waited for the lock would fail at once: reads, and
// opening keys that exist, with or without create, must not need it, in this hive and in one
// opened while the lock is held. A change waits out the limit once and fails naming the wait,
// having written nothing; once the lock is gone it succeeds.
TEST_F(HiveTest, ReadsNeverWaitForAnotherWriterAndChangesFailAfterTheWaitLimit) {
  const RegKeyId key = Key("Software\\Held");
  hive_->SetValue(key, "v", RegType::Sz, "before");
  hive_.reset();
  // Set before the hive is opened. The later change to 50 ms is likewise followed by a reopen.
  os::SetRegistryWaitLimit(std::chrono::milliseconds(0));
  hive_ = Hive::Open(path_);  // a hive that is open already when the lock is taken
  SqliteFile writer(path_);
  // IMMEDIATE takes the write lock at once instead of at the first change. The update that follows
  // is never committed, so a read that returned its data would be wrong.
  writer.Run("BEGIN IMMEDIATE");
  writer.Run("UPDATE reg_values SET data = 'uncommitted'");

  const auto expectReads = [key](Hive& hive) {
    // The key exists, so create has nothing to make and must not ask for the write lock. The
    // lower-case path also goes through the name folding.
    EXPECT_EQ(hive.OpenKey("software\\held", true), key);
    EXPECT_EQ(hive.OpenKey("Software\\Held", false), key);
    EXPECT_EQ(hive.OpenKey("Software\\Missing", false), std::nullopt);
    EXPECT_EQ(hive.GetValue(key, "v"), (RegValue{"v", RegType::Sz, "before"}));
    EXPECT_EQ(hive.SubKeyNames(*hive.OpenKey("Software", false)), std::vector<std::string>{"Held"});
    EXPECT_EQ(Names(hive.Values(key)), std::vector<std::string>{"v"});
  };
  expectReads(*hive_);
  // The temporary hive lives until the end of the statement, so it stays open for the whole call.
  expectReads(*Hive::Open(path_));

  os::SetRegistryWaitLimit(std::chrono::milliseconds(50));
  // Opening the hive must itself succeed while the lock is held.
  Reopen();
  const auto expectBusy = [](const auto& change) {
    try {
      change();
      ADD_FAILURE() << "a change went through while another program held the lock";
    } catch (const RegistryError& e) {
      EXPECT_NE(std::string(e.what()).find("another program kept the hive locked for longer "
                                           "than 50 ms"),
                std::string::npos)
          << e.what();
    }
  };
  expectBusy([&] { hive_->SetValue(key, "v", RegType::Sz, "mine"); });
  // This path is missing, so create has to write and therefore waits, unlike the existing key in
  // expectReads.
  expectBusy([&] { hive_->OpenKey("Software\\New", true); });
  // The lock is taken when the transaction starts. The failure comes from the constructor, before
  // the caller has done any work inside.
  expectBusy([&] { Hive::Transaction transaction(*hive_); });

  writer.Run("ROLLBACK");
  hive_->SetValue(key, "v", RegType::Sz, "mine");
  EXPECT_TRUE(hive_->OpenKey("Software\\New", true).has_value());
  Reopen();
  EXPECT_EQ(hive_->Values(key), (std::vector<RegValue>{{"v", RegType::Sz, "mine"}}));
}

#ifndef _WIN32  // killed at any moment: fork and SIGKILL on POSIX only

// The data that the killed writer gives value i: long enough to span several pages.
std::string Pattern(int i) {
  // The length depends on i as well: i % 7 runs from 0 to 6, giving 5000 to 23000 bytes; i = 8
  // gives 8000. A cut value or a mix of two values is thus likely to differ in size or content.
  std::string data(5000 + static_cast<std::size_t>(i % 7) * 3000, '\0');
  // Byte j is the low byte of i * 31 + j, so Pattern(1) starts 31, 32, 33 and Pattern(2) starts at
  // 62. Neighbouring numbers cannot be mistaken for each other.
  for (std::size_t j = 0; j < data.size(); ++j) data[j] = static_cast<char>((i * 31 + j) & 0xff);
  return data;
}

TEST_F(HiveTest, AWriterKilledAtAnyMomentLeavesEveryValueWholeOrAbsent) {
  hive_.reset();
  const unsigned seed = std::random_device{}();
  // A new seed per run varies the moments of the kills. The trace prints it with a failure, so the
  // same delays can be drawn again.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int next = 0;  // each round writes values numbered from where the last one may have stopped
  for (int round = 0; round < 5; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const int first = next;
    const pid_t child = Spawn([&] {
      close(ready[0]);
      auto hive = Hive::Open(path_);
      const RegKeyId key = *hive->OpenKey("Crash\\Test", true);
      // There is no end condition: the loop runs until the process is killed or a call throws.
      for (int i = first;; ++i) {
        if (i % 2 == 0) {
          hive->SetValue(key, "v" + std::to_string(i), RegType::Binary, Pattern(i));
        } else {  // a pair that must appear together
          Hive::Transaction transaction(*hive);
          hive->SetValue(key, "v" + std::to_string(i), RegType::Binary, Pattern(i));
          // The partner gets the next number's pattern, so swapped data within a pair would be
          // noticed too.
          hive->SetValue(key, "w" + std::to_string(i), RegType::Binary, Pattern(i + 1));
          transaction.Commit();
        }
        // Sent once per round, after the first value is in the file. The parent can therefore rely
        // on the key existing when it opens it without create.
        if (i == first && write(ready[1], "r", 1) != 1) throw std::runtime_error("pipe");
      }
    });
    // With the parent's copy closed, a child that dies early makes the read below return 0 instead
    // of blocking.
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // Waits between 0 and 29999 microseconds, so the kill lands at a different point of the
    // writing each time.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that threw would have exited with code 1 rather than by a signal, and the round
    // would have tested nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own: " << status;

    EXPECT_EQ(SqliteFile(path_).Run("PRAGMA integrity_check"), "ok");

    // Declared inside the loop, so this connection is closed before the next round forks.
    auto hive = Hive::Open(path_);
    const RegKeyId key = *hive->OpenKey("Crash\\Test", false);
    int written = 0;
    for (const RegValue& value : hive->Values(key)) {
      // The number follows the one-letter prefix: "w17" gives 17.
      const int i = std::stoi(value.name.substr(1));
      EXPECT_EQ(value.data, Pattern(value.name[0] == 'v' ? i : i + 1)) << value.name;
      if (value.name[0] == 'w') {
        EXPECT_TRUE(hive->GetValue(key, "v" + std::to_string(i)).has_value()) << value.name;
      } else {
        ++written;
        next = std::max(next, i + 1);
        // Odd numbers were written as pairs and even ones alone, so a partner must exist exactly
        // when i is odd.
        EXPECT_EQ(hive->GetValue(key, "w" + std::to_string(i)).has_value(), i % 2 == 1)
            << value.name;
      }
    }
    // The names are unique and numbering starts at 0, so without gaps the count equals the highest
    // number plus one. With v0 to v4 both are 5; if v2 were lost, written would be 4.
    EXPECT_EQ(written, next) << "a value before the last one went missing";
  }
}

#endif  // _WIN32

}  // namespace
