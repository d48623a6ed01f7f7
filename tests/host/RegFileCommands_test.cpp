// reg export and reg import on a hive of their own: round trips of every type through both
// forms, imports that are all or nothing, and exports that never leave half a file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "ReadFile.h"
#include "os/Registry.h"
#include "qzhost/registry/RegistryCommands.h"
#include "qzhost/script/Interpreter.h"

namespace qzhost {
namespace {

using testing::TempDir;
using namespace std::string_literals;

// Runs reg commands inside the test process on a hive in a temporary folder, mainly export and
// import. Reg returns a command's JSON result and RegError the message of one that has to fail.
// TreeOf reads the hive directly, without the commands, so a test can compare the whole state
// before and after an operation. The hive path and the injected write failure are global to the
// process, so SetUp and TearDown set and reset them around every test.
class RegFileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { os::SetCurrentUserHivePath((dir.path() / "hive.db").string()); }
  // Runs before dir is destroyed, so the registry has let go of the path by then. Resetting the
  // failure here and not in the test covers tests that stop early at an ASSERT.
  void TearDown() override {
    os::testing::SetRegistryWriteFailure(-1);
    os::SetCurrentUserHivePath("");
  }

  static Json Reg(std::vector<std::string> words) { return RunRegistryCommand(words); }
  // The error message of a reg command that must fail.
  static std::string RegError(std::vector<std::string> words) {
    // Any standard exception counts as the command's error. If none comes, the test is marked as
    // failed and the empty text returned makes the caller's comparison fail too.
    try {
      RunRegistryCommand(words);
    } catch (const std::exception& error) {
      return error.what();
    }
    ADD_FAILURE() << "no error from reg " << words.at(0);
    return "";
  }
  // The key and every key below it with their values, depth first, as the hive holds them.
  using Tree = std::vector<std::pair<std::string, std::vector<os::RegValue>>>;
  // A parent comes before its subkeys, and each entry carries its full path. Comparing two trees
  // therefore also notices a changed order of values or keys.
  static Tree TreeOf(const std::string& path = "Software") {
    os::Hive& hive = os::CurrentUserHive();
    const std::optional<os::RegKeyId> key = hive.OpenKey(path, false);
    // A missing key gives an empty tree, which differs from a key without values: that one gives a
    // single entry.
    if (!key) return {};
    Tree tree = {{path, hive.Values(*key)}};
    for (const std::string& sub : hive.SubKeyNames(*key))
      for (auto& entry : TreeOf(path + "\\" + sub)) tree.push_back(std::move(entry));
    return tree;
  }
  std::string File(const std::string& name) const { return (dir.path() / name).string(); }

  // Values of every type with odd names and texts.
  static void FillOddValues() {
    // The key name holds the characters that delimit a key line and a value line in a registry
    // file, and a byte outside ASCII.
    const std::string k = "Software\\Odd ]=\"\xE9";
    Reg({"set", k, "", "the default"});
    Reg({"set", k, "quote\" back\\slash = ]", "\"\\\\\""});
    Reg({"set", k, "high", "caf\xE9 \x80\xFF"});
    // A line break is allowed in a value's data, though not in its name, as the failed export
    // below shows.
    Reg({"set", k, "lines", "one\r\ntwo"});
    // Long enough to need care with any fixed line or buffer size on the way out and back.
    Reg({"set", k, "long", std::string(20000, 'y')});
    Reg({"set", k, "expand", "%TEMP%\\\x9F", "--type", "expand_sz"});
    Reg({"set", k, "dword", "0xDEADBEEF", "--type", "dword"});
    // 602 hex digits, which make 301 bytes, the last of them zero.
    Reg({"set", k, "binary", std::string(600, 'f') + "00", "--type", "binary"});
    // Creates Sub on the way, a key with no values that the export has to carry as well.
    Reg({"set", k + "\\Sub\\Deeper", "empty", ""});
    Reg({"set", "Software\\Other", "x", "1"});
  }

  TempDir dir;
};

TEST_F(RegFileCommandsTest, ExportDeleteAndImportGiveBackEveryValueInBothForms) {
  FillOddValues();
  const Tree before = TreeOf();
  // The empty form adds no word and gives the default format.
  for (const char* form : {"", "--unicode"}) {
    std::vector<std::string> words = {"export", "HKEY_CURRENT_USER\\Software", File("s.reg")};
    if (*form != '\0') words.push_back(form);
    const Json exported = Reg(words);
    // Software, the odd key, Sub, Deeper and Other make 5 keys; eight values in the odd key, one
    // in Deeper and one in Other make 10. A change to FillOddValues has to be followed here.
    EXPECT_EQ(exported["keys"], 5) << form;
    EXPECT_EQ(exported["values"], 10) << form;
    // With the whole branch gone, whatever is found afterwards can only have come from the file.
    Reg({"delete-key", "Software"});
    const Json imported = Reg({"import", File("s.reg")});
    EXPECT_EQ(imported["keys"], 5);
    EXPECT_EQ(imported["values"], 10);
    EXPECT_EQ(TreeOf(), before) << form;
  }
  // The last round wrote the Unicode form: a UTF-16 little-endian byte order mark, then W as two
  // bytes. The s suffix keeps the zero byte in the literal, which a plain C string would end at.
  EXPECT_TRUE(testsupport::ReadFile(File("s.reg")).starts_with("\xFF\xFEW\0"s));
}

TEST_F(RegFileCommandsTest, ValuesOfOtherTypesAreListedByTheirNamesOrNumbersNotAsRegNone) {
  // As the registry editor exports a list of strings, a QWORD, a REG_NONE and a type of its own.
  std::ofstream(File("types.reg"), std::ios::binary)
      << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Types]\r\n"
         "\"multi\"=hex(7):61,00,62,00,00,00\r\n\"qword\"=hex(b):05,00,00,00,00,00,00,00\r\n"
         "\"none\"=hex(0):\r\n\"own\"=hex(4d):01\r\n";
  Reg({"import", File("types.reg")});
  const Json values = Reg({"list", "Software\\Types"})["values"];
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0]["type"], "REG_MULTI_SZ");
  EXPECT_EQ(values[1]["type"], "REG_QWORD");
  EXPECT_EQ(values[2]["type"], "REG_NONE");
  // The file gives the type in hexadecimal, 4d, which is 4 * 16 + 13 = 77; a type without a name
  // is shown by its decimal number.
  EXPECT_EQ(values[3]["type"], "type 77");
  EXPECT_EQ(Reg({"get", "Software\\Types", "multi"})["value-type"], "REG_MULTI_SZ");
}

TEST_F(RegFileCommandsTest, ACleanExportRestoresTheKeyExactlyAndAPlainOneMerges) {
  const std::string k = "Software\\Marhaven\\QZ Expert\\Delphi 4";
  Reg({"set", k, "Directory1", "/a"});
  Reg({"set", k + "\\Sub", "S", "kept"});
  // Both files are taken from the same state, before the changes below, so they differ only in how
  // they import.
  Reg({"export", k, File("clean.reg"), "--clean"});
  Reg({"export", k, File("plain.reg")});
  Reg({"set", k, "Directory1", "/changed"});
  Reg({"set", k, "Directory2", "/added"});
  Reg({"set", k + "\\New", "N", "added"});

  // The plain file goes first: it leaves the added value and key in place, and the clean import
  // then has something to remove.
  Reg({"import", File("plain.reg")});
  EXPECT_EQ(Reg({"get", k, "Directory1"})["data"], "/a");
  EXPECT_EQ(Reg({"get", k, "Directory2"})["data"], "/added") << "a plain import merges";

  const Json imported = Reg({"import", File("clean.reg")});
  // The count is of deletions that the file asks for: one, although the subkeys Sub and New went
  // with the key.
  EXPECT_EQ(imported["deleted-keys"], 1);
  const Json list = Reg({"list", k});
  // New is gone and Sub is back, so the key was deleted first and then written again from the
  // file.
  EXPECT_EQ(list["keys"], Json::array({"Sub"}));
  ASSERT_EQ(list["values"].size(), 1u);
  EXPECT_EQ(list["values"][0]["data"], "/a");
}

TEST_F(RegFileCommandsTest, ABadFileChangesNothingAndSaysWhere) {
  FillOddValues();
  const Tree before = TreeOf();
  struct Case {
    const char* content;
    const char* message;
  };
  const Case cases[] = {
      {"REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"x\"=\"changed\"\r\n"
       "[-HKEY_CURRENT_USER\\Software\\Odd ]=\"\xE9]\r\n[HKEY_CURRENT_USER\\Software\\New]\r\n"
       "\"y\"=hex:0g\r\n",
       "bad.reg: line 6: bad hex data '0g'"},
      {"REGEDIT4\r\n[-HKEY_CURRENT_USER\\Software]\r\n"
       "[HKEY_LOCAL_MACHINE\\Software\\Marhaven]\r\n\"x\"=\"1\"\r\n",
       "bad.reg: line 3: the key is under HKEY_LOCAL_MACHINE: only keys under "
       "HKEY_CURRENT_USER can be imported, since this host keeps only the current user's "
       "registry (nothing was imported)"},
      {"[HKEY_CURRENT_USER\\Software]\r\n", "bad.reg: line 1: no header"},
      // Keys that the registry refuses, named with their lines.
      {"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Fine]\r\n\"v\"=\"1\"\r\n\r\n"
       "[HKEY_CURRENT_USER\\Software\\xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx]\r\n",
       "bad.reg: line 6: the key name 'xxxxxxxxxxxxxxxxxxxx...' is 294 characters long; the "
       "registry takes at most 255 (nothing was imported)"},
  };
  for (const Case& c : cases) {
    std::ofstream(File("bad.reg"), std::ios::binary) << c.content;
    // File puts the test's folder before the text, which turns the leading bad.reg of each message
    // into the full path that the command reports.
    EXPECT_TRUE(RegError({"import", File("bad.reg")}).starts_with(File(c.message)))
        << RegError({"import", File("bad.reg")});
    EXPECT_EQ(TreeOf(), before) << c.message;
  }

  // A valid file whose writing fails part-way is rolled back as a whole.
  Reg({"export", "Software", File("good.reg"), "--clean"});
  // Changed after the export, so the import would set it back; finding "newer" afterwards proves
  // the rollback.
  Reg({"set", "Software\\Other", "x", "newer"});
  // Several settings make the failure strike at different points of the import, from the start to
  // after some changes were made.
  for (int writes : {0, 1, 5}) {
    os::testing::SetRegistryWriteFailure(writes);
    const std::string message = RegError({"import", File("good.reg")});
    EXPECT_NE(message.find("injected write failure"), std::string::npos) << message;
    EXPECT_TRUE(message.starts_with(File("good.reg") + ": line ")) << message;
    EXPECT_TRUE(message.ends_with("(nothing was imported)")) << message;
    EXPECT_EQ(Reg({"get", "Software\\Other", "x"})["data"], "newer") << writes;
  }
  // Keys nested deeper than the registry takes.
  std::string deep = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER";
  // One level more than the 512 that are allowed.
  for (int i = 0; i < 513; ++i) deep += "\\k";
  std::ofstream(File("deep.reg"), std::ios::binary) << deep << "]\r\n";
  EXPECT_EQ(RegError({"import", File("deep.reg")}),
            File("deep.reg") +
                ": line 3: the key is 513 levels deep; the registry takes at most 512 (nothing "
                "was imported)");
}

TEST_F(RegFileCommandsTest, AFailedExportLeavesTheOldFileAsItWas) {
  Reg({"set", "Software\\A", "x", "1"});
  // The registry takes such a name but the file format has no way to write it, so this export
  // fails on its content and not on its target.
  Reg({"set", "Software\\B", "bad\nname", "1"});
  const std::string old = File("old.reg");
  std::ofstream(old, std::ios::binary) << "the old export";
  EXPECT_EQ(RegError({"export", "Software\\Nope", old}), "no such key: Software\\Nope");
  EXPECT_EQ(RegError({"export", "Software", old}),
            "cannot export Software: the value name 'bad\nname' holds a line break, which a "
            "registry file cannot carry");
  // The second export failed at B, after A, which is valid. The old text is intact, so nothing
  // reaches the target until the whole export is known to be good.
  EXPECT_EQ(testsupport::ReadFile(old), "the old export");
  EXPECT_TRUE(RegError({"export", "Software\\A", File("missing/x.reg")})
                  .starts_with("cannot write " + File("missing/x.reg")));
  // A directory as the target is refused like a file in a missing folder.
  EXPECT_TRUE(RegError({"export", "Software\\A", dir.path().string()})
                  .starts_with("cannot write " + dir.path().string()));
  // The same target is replaced once an export succeeds, so the old text above did not survive
  // merely because the file could not be written.
  Reg({"export", "Software\\A", old});
  EXPECT_TRUE(testsupport::ReadFile(old).starts_with("REGEDIT4\r\n"));
}

TEST_F(RegFileCommandsTest, AnExportNeverReplacesTheHiveItIsTakenFrom) {
  Reg({"set", "Software\\A", "x", "1"});
  const std::string hive = File("hive.db");
  // Another spelling of the same path: comparing the strings alone would miss that it is the hive.
  const std::string sameFile = (dir.path() / "." / "hive.db").string();
  // The hive's companion file with the -wal ending is protected along with it.
  for (const std::string& target : {hive, sameFile, hive + "-wal"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(RegError({"export", "Software", target}),
              "cannot write " + target +
                  ": it is the registry hive itself, and the export would replace every key of "
                  "it (nothing was written)");
  }
  EXPECT_EQ(Reg({"get", "Software\\A", "x"})["data"], "1");
}

TEST_F(RegFileCommandsTest, WrongWordsAndUnreadableFilesAreErrors) {
  EXPECT_EQ(RegError({"export", "Software"}), "usage: reg export KEY FILE [--unicode] [--clean]");
  EXPECT_EQ(RegError({"import"}), "usage: reg import FILE");
  EXPECT_EQ(RegError({"import", File("none.reg")}),
            "cannot read " + File("none.reg") + ": no such file, or no access");
  EXPECT_EQ(RegError({"import", dir.path().string()}),
            "cannot read " + dir.path().string() + ": it is a directory");
  // A clean export begins by deleting its key on import, which cannot be asked of the root.
  EXPECT_EQ(RegError({"export", "HKEY_CURRENT_USER", File("x.reg"), "--clean"}),
            "--clean cannot be used for HKEY_CURRENT_USER itself, which is never deleted");
  EXPECT_EQ(RegError({"export", "HKEY_LOCAL_MACHINE\\Software", File("x.reg")}),
            "only keys under HKEY_CURRENT_USER can be used, since this host keeps only the "
            "current user's registry: HKEY_LOCAL_MACHINE\\Software");
}

TEST_F(RegFileCommandsTest, OtherRootsAreRefusedInTheirShortFormsTooAndNothingIsMade) {
  // The short names that the registry editor and reg.exe take for the other roots: such a key
  // is no key below HKEY_CURRENT_USER named "HKLM".
  for (const char* key : {"HKLM\\Software\\QA", "hklm", "HKU\\.DEFAULT", "HKCR\\.pas",
                          "HKCC\\System", "HKEY_USERS\\x", "\\HKLM\\Software"}) {
    SCOPED_TRACE(key);
    const std::string error = RegError({"set", key, "v", "1"});
    EXPECT_TRUE(error.starts_with("only keys under HKEY_CURRENT_USER can be used")) << error;
    // The key is reported as it was typed, in its own case and with its leading backslash.
    EXPECT_TRUE(error.ends_with(key)) << error;
  }
  // An entry for the root itself is allowed; a second one would be a key made by a refused
  // command.
  EXPECT_TRUE(TreeOf("").size() <= 1) << "a key was made";
  // A name that only begins like a short root is an ordinary key, and so is a key named HKLM
  // that the path puts under HKCU.
  Reg({"set", "HKLMX\\Software", "v", "1"});
  // The HKCU prefix is taken off, so the key that is made is HKLM directly below the root.
  Reg({"set", "HKCU\\HKLM", "v", "1"});
  // HKLMX and its subkey Software.
  EXPECT_EQ(TreeOf("HKLMX").size(), 2u);
  // TreeOf passes the path to the hive without the commands' reading of root names, so HKLM is
  // looked up here as an ordinary key.
  EXPECT_EQ(TreeOf("HKLM").size(), 1u);
}

TEST_F(RegFileCommandsTest, TextModeSaysWhatWasExportedAndImported) {
  Reg({"set", "Software\\A", "x", "1"});
  Reg({"set", "Software\\A\\B", "y", "2"});
  std::ostringstream out, err;
  Output text(false, out, err);
  // Without this the Output has no text form for the results of reg commands.
  AddRegistryText(text);
  text.Emit(Reg({"export", "Software\\A", File("a.reg"), "--clean"}));
  text.Emit(Reg({"import", File("a.reg")}));
  // Both counts of 2 cover A and its subkey B with one value each. The import reports one deleted
  // key because the clean file removes A before writing it, and B goes with it uncounted.
  EXPECT_EQ(out.str(), "exported Software\\A to " + File("a.reg") +
                           " (REGEDIT4): 2 key(s), 2 value(s), replacing the key on import\n"
                           "imported " +
                           File("a.reg") +
                           " (REGEDIT4): 2 key(s), 2 value(s) written, 1 key(s) and 0 value(s) "
                           "deleted\n");
}

}  // namespace
}  // namespace qzhost
