// Reading and writing the settings key, in-process, on this run's own registry hive.
#include <gtest/gtest.h>

#include <cstdio>

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "Env.h"
#include "InProcessFixture.h"
#include "QZConsts.h"
#include "classlib/Registry.h"
#include "os/DynamicLibrary.h"
#include "os/Registry.h"
#include "settings/SettingsKey.h"

namespace {

using inprocess::kSettingsKey;

// The tests plant values through the fixture's Set or a raw TRegistry and then call the qz
// functions, or save through qz and look at the raw values. Going past qz on one side keeps a
// mistake shared by its reader and writer from cancelling itself out.
class SettingsKeyTest : public inprocess::SettingsKeyFixture {
 protected:
  // Every value of the key, by name.
  static std::map<std::string, std::string> Values() {
    classlib::TRegistry registry;
    std::map<std::string, std::string> values;
    // A key that cannot be opened gives an empty map, the same as a key without values.
    if (!registry.OpenKeyReadOnly(kSettingsKey)) return values;
    for (const std::string& name : registry.GetValueNames()) {
      // Any type but rdString, rdExpandString included, becomes the marker. Comparing two of these
      // maps therefore notices a string that changed type, but not a change of data within a value
      // that is not a plain string.
      values[name] = registry.GetDataType(name) == classlib::TRegDataType::rdString
                         ? registry.ReadString(name)
                         : "<not a string>";
    }
    return values;
  }

  static qz::DirectoryMenuEntry Row(const std::string& caption, const std::string& directory,
                                    const char* fileTypes) {
    return {caption, directory, qz::FileTypesFromString(fileTypes)};
  }
};

TEST_F(SettingsKeyTest, AFirstReadCreatesAnEmptyKey) {
  EXPECT_EQ(qz::ReadParentMenu(), "");
  classlib::TRegistry registry;
  // Checked only after the read above, since that read is what has to leave the key in place.
  EXPECT_TRUE(registry.KeyExists(kSettingsKey));
  const qz::StoredSettings settings = qz::ReadSettings();
  EXPECT_TRUE(settings.Entries.empty());
  // A missing ParentMenu stays distinguishable here as an empty optional, while ReadParentMenu
  // gives an empty string for it.
  EXPECT_FALSE(settings.ParentMenu.has_value());
}

TEST_F(SettingsKeyTest, TheListEndsAtTheFirstMissingDirectory) {
  Set("Directory1", "/one");
  Set("Caption1", "One");
  Set("FileTypes1", "1111");
  Set("Directory2", "");  // an empty directory text is still an entry
  Set("Directory4", "/four");
  Set("Caption5", "never read");
  const qz::StoredSettings settings = qz::ReadSettings();
  // Directory1 and Directory2 exist and Directory3 does not, so the count stops at 2. Directory4
  // lies behind that gap, and Caption5 has no directory of its own.
  ASSERT_EQ(settings.Entries.size(), 2u);
  EXPECT_EQ(settings.Entries[0], Row("One", "/one", "1111"));
  EXPECT_EQ(settings.Entries[1], Row("", "", ""));  // missing Caption and FileTypes read empty
}

TEST_F(SettingsKeyTest, NumbersRunPastNine) {
  for (int n = 1; n <= 12; ++n) Set("Directory" + std::to_string(n), "/d" + std::to_string(n));
  const qz::StoredSettings settings = qz::ReadSettings();
  ASSERT_EQ(settings.Entries.size(), 12u);
  // Sorted as text, Directory10 would come before Directory2. Index 9 holding /d10 shows that the
  // entries follow their numbers.
  EXPECT_EQ(settings.Entries[9].Directory, "/d10");
  EXPECT_EQ(settings.Entries[11].Directory, "/d12");
}

TEST_F(SettingsKeyTest, AValueThatIsNotAStringCountsButReadsEmpty) {
  {
    classlib::TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kSettingsKey, true));
    registry.WriteInteger("Directory1", 7);
    registry.WriteInteger("ParentMenu", 1);
  }
  Set("Directory2", "/two");
  qz::SettingsKey key;
  ASSERT_TRUE(key.Opened());
  // The count goes by whether DirectoryN exists, not by its type. If the integer in Directory1
  // ended the list, the count would be 0 and Directory2 would be out of reach.
  EXPECT_EQ(key.CountEntries(), 2);
  EXPECT_EQ(key.ReadEntry(1).Directory, "");
  EXPECT_EQ(key.ReadEntry(2).Directory, "/two");
  EXPECT_EQ(qz::ReadParentMenu(), "");
}

TEST_F(SettingsKeyTest, ParentMenuIsReadUntrimmed) {
  Set("ParentMenu", "   ");
  EXPECT_EQ(qz::ReadParentMenu(), "   ");
  EXPECT_EQ(qz::ReadSettings().ParentMenu, std::optional<std::string>("   "));
}

TEST_F(SettingsKeyTest, WritingReplacesTheVisibleRunAndLeavesTheRestAlone) {
  Set("Directory1", "/old1");
  Set("Caption1", "Old1");
  Set("FileTypes1", "1");
  Set("Directory2", "/old2");
  Set("Directory4", "/old4");
  Set("Caption4", "Old4");
  Set("Caption5", "Five");
  Set("Other", "untouched");

  // The visible run is entries 1 and 2, because Directory3 is missing. Three rows replace those
  // two, so the save both overwrites old values and adds new ones, right up to the stored
  // Directory4.
  const std::vector<qz::DirectoryMenuEntry> rows = {Row("A", "/a", "1111"), Row("B", "/b", "1010"),
                                                    Row("", "", "0000")};
  ASSERT_TRUE(qz::WriteSettings(rows, "QZ E&xpert"));

  const std::map<std::string, std::string> expected = {
      {"Caption1", "A"},       {"Directory1", "/a"},         {"FileTypes1", "1111"},
      {"Caption2", "B"},       {"Directory2", "/b"},         {"FileTypes2", "1010"},
      {"Caption3", ""},        {"Directory3", ""},           {"FileTypes3", "0000"},
      {"Directory4", "/old4"}, {"Caption4", "Old4"},         {"Caption5", "Five"},
      {"Other", "untouched"},  {"ParentMenu", "QZ E&xpert"},
  };
  EXPECT_EQ(Values(), expected);
  // Entry 3 closes the gap: readers now see the old fourth entry too.
  const qz::StoredSettings settings = qz::ReadSettings();
  // Three rows written plus the old Directory4 make an unbroken run of 4. Directory5 is still
  // missing, so Caption5 stays outside it. FileTypes4 was never stored, which is why the fourth
  // row has empty file types.
  ASSERT_EQ(settings.Entries.size(), 4u);
  EXPECT_EQ(settings.Entries[3], Row("Old4", "/old4", ""));

  // A shorter list leaves none of the old run behind.
  ASSERT_TRUE(qz::WriteSettings(std::vector<qz::DirectoryMenuEntry>{Row("Z", "/z", "0001")}, ""));
  // The run was 4 entries long by now, so entries 2 to 4 go, including the old fourth one that the
  // first save had left alone. Caption5 survives because no Directory5 ever joined it to the run.
  const std::map<std::string, std::string> shorter = {
      {"Caption1", "Z"},    {"Directory1", "/z"},   {"FileTypes1", "0001"},
      {"Caption5", "Five"}, {"Other", "untouched"}, {"ParentMenu", ""},
  };
  EXPECT_EQ(Values(), shorter);
}

TEST_F(SettingsKeyTest, AValueWrittenAsItWasKeepsItsExpandableType) {
  {
    classlib::TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kSettingsKey, true));
    registry.WriteExpandString("Directory1", "%SRC%\\a");
    registry.WriteExpandString("Caption1", "Old");
    registry.WriteExpandString("ParentMenu", "");
  }
  // The type is decided value by value: Directory1 and ParentMenu get the text they already hold,
  // Caption1 goes from Old to New, and FileTypes1 did not exist before.
  ASSERT_TRUE(
      qz::WriteSettings(std::vector<qz::DirectoryMenuEntry>{Row("New", "%SRC%\\a", "1111")}, ""));
  classlib::TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(kSettingsKey));
  const auto type = [&](const char* name) { return registry.GetDataType(name); };
  EXPECT_EQ(type("Directory1"), classlib::TRegDataType::rdExpandString) << "unchanged";
  EXPECT_EQ(registry.ReadString("Directory1"), "%SRC%\\a") << "never expanded";
  EXPECT_EQ(type("ParentMenu"), classlib::TRegDataType::rdExpandString) << "unchanged";
  EXPECT_EQ(type("Caption1"), classlib::TRegDataType::rdString) << "changed";
  EXPECT_EQ(type("FileTypes1"), classlib::TRegDataType::rdString) << "new";
}

TEST_F(SettingsKeyTest, AFailedWriteLeavesThePreviousListExactlyAsItWas) {
  const std::vector<qz::DirectoryMenuEntry> before = {Row("One", "/one", "1111"),
                                                      Row("Two", "/two", "0110")};
  ASSERT_TRUE(qz::WriteSettings(before, "Mine"));
  const auto stored = Values();
  const std::vector<qz::DirectoryMenuEntry> after = {Row("A", "/a", "1"), Row("B", "/b", "1"),
                                                     Row("C", "/c", "1")};
  // Fail at each write of the save in turn: deletes, the rows, ParentMenu.
  for (int writes = 0; writes < 14; ++writes) {
    // The argument is the number of writes that still succeed: 0 fails the first one, 13 lets
    // thirteen through and fails the next. Whatever those earlier writes did must be gone again
    // when the exception arrives.
    os::testing::SetRegistryWriteFailure(writes);
    EXPECT_THROW(qz::WriteSettings(after, "Other"), classlib::ERegistryException) << writes;
    // Switches the failure off again; otherwise it would stay armed beyond this round, up to the
    // save after the loop that has to succeed.
    os::testing::SetRegistryWriteFailure(-1);
    EXPECT_EQ(Values(), stored) << "failure after " << writes << " writes";
  }
  // With no failure the same save goes through.
  ASSERT_TRUE(qz::WriteSettings(after, "Other"));
  EXPECT_EQ(qz::ReadSettings().Entries, after);
}

// What counts as a change made elsewhere: any value that the save would replace (ParentMenu and
// the entries up to the first gap), in type or data, and an entry more or fewer. Values that the
// save does not touch may change freely. A changed list is left exactly as it is stored, and
// the caller learns what that is.
TEST_F(SettingsKeyTest, ASaveBasedOnAnOldSnapshotWritesNothingAndSaysWhatIsStored) {
  // Plays the other program by writing straight to the registry, past the qz functions. A failed
  // ASSERT_TRUE in here leaves only the lambda, and the case that called it goes on.
  const auto write = [](const std::string& name, classlib::TRegDataType type,
                        const std::string& text) {
    classlib::TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kSettingsKey, true));
    if (type == classlib::TRegDataType::rdExpandString) {
      registry.WriteExpandString(name, text);
    } else {
      registry.WriteString(name, text);
    }
  };
  using Type = classlib::TRegDataType;
  // The change runs between taking the snapshot and saving; changed tells whether the save must
  // then refuse.
  struct Case {
    const char* name;
    std::function<void()> change;
    bool changed;
  };
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"a caption", [&] { write("Caption2", Type::rdString, "Changed"); }, true},
      {"only the type", [&] { write("Caption1", Type::rdExpandString, "One"); }, true},
      {"ParentMenu", [&] { write("ParentMenu", Type::rdString, "Other"); }, true},
      {"an entry more", [&] { write("Directory3", Type::rdString, "/three"); }, true},
      {"an entry fewer",
       [] {
         // Without Directory2 the list ends after entry 1, although Caption2 and FileTypes2 are
         // still stored.
         classlib::TRegistry registry;
         ASSERT_TRUE(registry.OpenKey(kSettingsKey, false));
         registry.DeleteValue("Directory2");
       },
       true},
      {"a value beyond the gap", [&] { write("Caption4", Type::rdString, "Four"); }, false},
      {"a value of another name", [&] { write("Other", Type::rdString, "x"); }, false},
  };
  const std::vector<qz::DirectoryMenuEntry> mine = {Row("Mine", "/mine", "1111")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The test framework calls this once per test, not per case. Without the call here, leftovers
    // such as Caption4 or Other would carry over into the next case.
    SetUp();  // an empty key
    ASSERT_TRUE(qz::WriteSettings(
        std::vector<qz::DirectoryMenuEntry>{Row("One", "/one", "1111"), Row("Two", "/two", "0")},
        "Mine"));
    qz::SettingsSnapshot loaded;
    {
      qz::SettingsKey key;
      loaded = key.Snapshot();
    }
    c.change();
    // Taken after the change, so a refused save has to keep the other program's edit, not bring
    // back the list that was loaded.
    const auto before = Values();
    qz::SettingsSnapshot current;
    const qz::SaveOutcome outcome = qz::WriteSettingsIfUnchanged(mine, "", loaded, current);
    if (c.changed) {
      EXPECT_EQ(outcome, qz::SaveOutcome::kChangedElsewhere);
      EXPECT_EQ(Values(), before);
      qz::SettingsKey key;
      // The caller gets the state as stored now, equal to a fresh snapshot. It differs from the
      // loaded one even in the case where only a type changed, so snapshots compare types as well
      // as data.
      EXPECT_EQ(current, key.Snapshot());
      EXPECT_NE(current, loaded);
    } else {
      EXPECT_EQ(outcome, qz::SaveOutcome::kSaved);
      EXPECT_EQ(qz::ReadSettings().Entries, mine);
    }
  }
}

}  // namespace

// The writer process and the test both build their lists here, so they agree on what a whole list
// is. The two differ in length and in every field: A has 2 rows with file types 1111, B has 6 with
// 0101. Going from B to A must remove four entries and going back must add them, so a half-done
// save cannot pass for either list.
std::vector<qz::DirectoryMenuEntry> KilledWriterList(char which) {
  std::vector<qz::DirectoryMenuEntry> rows;
  const int count = which == 'A' ? 2 : 6;
  for (int i = 1; i <= count; ++i) {
    rows.push_back({std::string(1, which) + std::to_string(i), "/" + std::string(1, which),
                    qz::FileTypesFromString(which == 'A' ? "1111" : "0101")});
  }
  return rows;
}

namespace {

TEST_F(SettingsKeyTest, AKilledWriterLeavesOneWholeList) {
  std::mt19937 random(42);
  // Static, so that its address lies inside this module and leads to the file to start; a local
  // variable on the stack would belong to no module.
  static const int anchor = 0;
  const std::string self = os::ModuleFileName(os::ModuleHandleOf(&anchor));
  for (int round = 0; round < 5; ++round) {
    {
      // A fresh process of this program, with its own registry connection, saves the two
      // lists in turn until it is killed (see RunKilledWriter).
      testsupport::SetEnv("QZ_ADDIN_TEST_WRITER", "1");
      // The child takes the variable from the environment at its start. It is set just before and
      // removed right after, so that later child processes do not become writers too.
      testsupport::ChildProcess writer(self, {});
      testsupport::SetEnv("QZ_ADDIN_TEST_WRITER", std::nullopt);
      std::string started;
      // The byte comes after the first save, so from here on a whole list is stored and the kill
      // cannot come too early.
      ASSERT_EQ(writer.Read(started, std::chrono::seconds(60)),
                testsupport::ChildProcess::ReadResult::kData)
          << "the writer did not start";
      // Waits 0 to 19999 microseconds, so that the kill lands at a different point of the saves in
      // each round.
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
      writer.Kill();
      const std::optional<int> status = writer.Wait(std::chrono::seconds(60));
      ASSERT_TRUE(status.has_value());
      ASSERT_NE(*status, 0) << "the writer ended by itself";
    }
    const qz::StoredSettings settings = qz::ReadSettings();
    ASSERT_TRUE(settings.ParentMenu.has_value());
    ASSERT_TRUE(*settings.ParentMenu == "A" || *settings.ParentMenu == "B");
    // ParentMenu is saved together with the rows and names their list: with "B" stored, exactly B1
    // to B6 must be there. A mix of both saves fails here.
    EXPECT_EQ(settings.Entries, KilledWriterList((*settings.ParentMenu)[0])) << "round " << round;
  }
}

}  // namespace

// The writer process of AKilledWriterLeavesOneWholeList: saves list A, says so with one byte
// on standard output, then saves B and A in turn for ever.
int RunKilledWriter() {
  qz::WriteSettings(KilledWriterList('A'), "A");
  // Flushed because output to a pipe is usually buffered; a byte left in the buffer would keep the
  // test waiting until its time limit.
  if (std::fputc(1, stdout) == EOF || std::fflush(stdout) != 0) return 3;
  for (int i = 0;; ++i) {
    // Starts with B, since A is already stored, so each save replaces the other list.
    const char which = i % 2 == 0 ? 'B' : 'A';
    qz::WriteSettings(KilledWriterList(which), std::string(1, which));
  }
}
