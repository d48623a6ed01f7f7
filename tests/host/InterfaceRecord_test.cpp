// The interface record read from a library's file: the add-ins built here carry their SDK's
// version and the frozen one carries none; small ELF and PE images show what is read, what is
// refused as not holding together and that no cut of an image yields a record it does not hold.
#include "qzhost/ide/InterfaceRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "ide/Sdk.h"

namespace qzhost {
namespace {

using Kind = InterfaceRecord::Kind;
using testing::TempDir;

// Writes value into image at offset, width bytes in the given byte order.
void Put(std::string& image, std::size_t offset, std::uint64_t value, std::size_t width,
         bool bigEndian = false) {
  if (image.size() < offset + width) image.resize(offset + width, '\0');
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t at = bigEndian ? offset + width - 1 - i : offset + i;
    image[at] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

std::string Record(std::int32_t version, bool bigEndian = false) {
  std::string record(ide::kInterfaceRecordMagic, sizeof ide::kInterfaceRecordMagic);
  Put(record, 8, static_cast<std::uint32_t>(version), 4, bigEndian);
  Put(record, 12, 0, 4, bigEndian);
  return record;
}

struct Section {
  std::string name;
  std::string contents;
  std::uint32_t type = 1;  // ELF: SHT_PROGBITS
};

// An ELF image: the header, each section's contents, the section name table, and the section
// table last (null section, the sections given, the name table).
struct ElfLayout {
  bool is64 = true;
  bool bigEndian = false;
  std::size_t tableOffset = 0;
  std::size_t entrySize() const { return is64 ? 64 : 40; }
  // Offsets of the fields in the header and in a section header.
  std::size_t shoff() const { return is64 ? 40 : 32; }
  std::size_t shentsize() const { return is64 ? 58 : 46; }
  std::size_t shnum() const { return is64 ? 60 : 48; }
  std::size_t shstrndx() const { return is64 ? 62 : 50; }
  std::size_t Entry(std::size_t index) const { return tableOffset + index * entrySize(); }
  std::size_t shName(std::size_t index) const { return Entry(index); }
  std::size_t shType(std::size_t index) const { return Entry(index) + 4; }
  std::size_t shOffset(std::size_t index) const { return Entry(index) + (is64 ? 24 : 16); }
  std::size_t shSize(std::size_t index) const { return Entry(index) + (is64 ? 32 : 20); }
  std::size_t shLink(std::size_t index) const { return Entry(index) + (is64 ? 40 : 24); }
  std::size_t addressWidth() const { return is64 ? 8 : 4; }
};

std::string Elf(const std::vector<Section>& sections, ElfLayout& layout) {
  const bool big = layout.bigEndian;
  std::string image(layout.is64 ? 64 : 52, '\0');
  image.replace(0, 4,
                "\x7f"
                "ELF");
  image[4] = layout.is64 ? 2 : 1;
  image[5] = big ? 2 : 1;
  image[6] = 1;
  std::vector<std::size_t> offsets;
  for (const Section& s : sections) {
    image.resize((image.size() + 15) / 16 * 16, '\0');
    offsets.push_back(image.size());
    image += s.contents;
  }
  std::string names(1, '\0');
  std::vector<std::size_t> nameOffsets;
  for (const Section& s : sections) {
    nameOffsets.push_back(names.size());
    names += s.name + '\0';
  }
  const std::size_t namesName = names.size();
  names += std::string(".shstrtab") + '\0';
  const std::size_t namesOffset = image.size();
  image += names;
  image.resize((image.size() + 7) / 8 * 8, '\0');
  layout.tableOffset = image.size();
  const std::size_t count = sections.size() + 2;
  image.resize(image.size() + count * layout.entrySize(), '\0');
  const std::size_t width = layout.addressWidth();
  for (std::size_t i = 0; i < sections.size(); ++i) {
    Put(image, layout.shName(i + 1), nameOffsets[i], 4, big);
    Put(image, layout.shType(i + 1), sections[i].type, 4, big);
    Put(image, layout.shOffset(i + 1), offsets[i], width, big);
    Put(image, layout.shSize(i + 1), sections[i].contents.size(), width, big);
  }
  const std::size_t namesIndex = count - 1;
  Put(image, layout.shName(namesIndex), namesName, 4, big);
  Put(image, layout.shType(namesIndex), 3, 4, big);  // SHT_STRTAB
  Put(image, layout.shOffset(namesIndex), namesOffset, width, big);
  Put(image, layout.shSize(namesIndex), names.size(), width, big);
  Put(image, layout.shoff(), layout.tableOffset, width, big);
  Put(image, layout.is64 ? 52 : 40, layout.is64 ? 64 : 52, 2, big);  // e_ehsize
  Put(image, layout.shentsize(), layout.entrySize(), 2, big);
  Put(image, layout.shnum(), count, 2, big);
  Put(image, layout.shstrndx(), namesIndex, 2, big);
  return image;
}

// A PE image: DOS header, PE header with a zeroed 224-byte optional header, the section table,
// then each section's raw data padded to 16 bytes (the virtual size is the unpadded one).
constexpr std::size_t kPeHeader = 64;
constexpr std::size_t kPeTable = kPeHeader + 24 + 224;
constexpr std::size_t PeEntry(std::size_t index) { return kPeTable + 40 * index; }

std::string Pe(const std::vector<Section>& sections) {
  std::string image(kPeTable + 40 * sections.size(), '\0');
  image.replace(0, 2, "MZ");
  Put(image, 0x3C, kPeHeader, 4);
  image.replace(kPeHeader, 4, std::string("PE\0\0", 4));
  Put(image, kPeHeader + 4, 0x14C, 2);  // i386
  Put(image, kPeHeader + 6, sections.size(), 2);
  Put(image, kPeHeader + 20, 224, 2);
  Put(image, kPeHeader + 24, 0x10B, 2);  // PE32
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::size_t raw = image.size();
    image += sections[i].contents;
    image.resize((image.size() + 15) / 16 * 16, '\0');
    image.replace(PeEntry(i), sections[i].name.size(), sections[i].name);
    Put(image, PeEntry(i) + 8, sections[i].contents.size(), 4);
    Put(image, PeEntry(i) + 16, image.size() - raw, 4);
    Put(image, PeEntry(i) + 20, raw, 4);
  }
  return image;
}

const std::string kText = "\x55\x48\x89\xe5\xc3 some code";

std::string Describe(const InterfaceRecord& record) {
  switch (record.kind) {
    case Kind::kAbsent:
      return "absent";
    case Kind::kFound:
      return "version " + std::to_string(record.version);
    case Kind::kUnreadable:
      return "unreadable: " + record.problem;
  }
  return "?";
}

TEST(InterfaceRecordTest, AddInsBuiltWithTheSdkCarryItsVersionAndTheFrozenOneNone) {
  TempDir dir;
  struct Case {
    std::string path;
    std::string expected;
  };
  const std::string current = "version " + std::to_string(ide::kInterfaceVersion);
  const Case cases[] = {
      {QZ_TEST_ADDIN_PATH, current},
      {QZ_HELLO_ADDIN_PATH, current},
      {QZ_NEWER_ADDIN_PATH, "version " + std::to_string(ide::kInterfaceVersion + 1)},
      {QZ_FROZEN_ADDIN_PATH, "absent"},
      {QZ_TEST_NOENTRY_PATH, "absent"},
      {dir.File("notes.txt", "not a library"), "absent"},
      {dir.File("empty.so"), "absent"},
      {(dir.path() / "missing.so").string(), "unreadable: the file cannot be opened for reading"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Describe(ReadInterfaceRecordOfFile(c.path)), c.expected) << c.path;
}

TEST(InterfaceRecordTest, ReadsTheRecordSectionOfElfAndPeImages) {
  const std::vector<Section> sections = {{".text", kText}, {".qzsdk", Record(7)}};
  for (const bool is64 : {false, true}) {
    for (const bool big : {false, true}) {
      ElfLayout layout{is64, big};
      std::vector<Section> own = {{".text", kText}, {".qzsdk", Record(7, big)}};
      EXPECT_EQ(Describe(ReadInterfaceRecord(Elf(own, layout))), "version 7")
          << (is64 ? "ELF64" : "ELF32") << (big ? " big-endian" : "");
    }
  }
  EXPECT_EQ(Describe(ReadInterfaceRecord(Pe(sections))), "version 7");

  // A record behind padding (a sanitiser's), two records of one version, and a name that only
  // begins like the section's.
  const std::string padded = std::string(16, '\0') + Record(7) + std::string(32, '\0');
  ElfLayout layout;
  EXPECT_EQ(Describe(ReadInterfaceRecord(Elf({{".qzsdk", padded}}, layout))), "version 7");
  EXPECT_EQ(Describe(ReadInterfaceRecord(Pe({{".qzsdk", Record(7) + Record(7)}}))), "version 7");
  EXPECT_EQ(Describe(ReadInterfaceRecord(Elf({{".qzsdk2", Record(7)}}, layout))), "absent");
  EXPECT_EQ(Describe(ReadInterfaceRecord(Pe({{".qzsdk2", Record(7)}}))), "absent");
  EXPECT_EQ(Describe(ReadInterfaceRecord(Elf({{".text", kText}}, layout))), "absent");

  // More sections than the header's fields hold: the count and the name table's index are in
  // section 0.
  std::string extended = Elf(sections, layout);
  Put(extended, layout.shnum(), 0, 2);
  Put(extended, layout.shstrndx(), 0xFFFF, 2);
  Put(extended, layout.shSize(0), 4, 8);
  Put(extended, layout.shLink(0), 3, 4);
  EXPECT_EQ(Describe(ReadInterfaceRecord(extended)), "version 7");
  // No section table at all (a stripped-down file): no record.
  std::string tableless = Elf(sections, layout);
  Put(tableless, layout.shoff(), 0, 8);
  EXPECT_EQ(Describe(ReadInterfaceRecord(tableless)), "absent");
}

TEST(InterfaceRecordTest, ImagesWhoseHeadersDoNotHoldTogetherAreUnreadable) {
  const std::vector<Section> sections = {{".text", kText}, {".qzsdk", Record(3)}};
  ElfLayout layout;
  const std::string elf = Elf(sections, layout);  // .qzsdk is section 2 of 4
  const std::string pe = Pe(sections);            // .qzsdk is section 1 of 2
  ElfLayout otherLayout;
  struct Case {
    const char* what;
    std::string image;
    std::function<void(std::string&)> change;
    std::string problem;
  };
  const Case cases[] = {
      {"class", elf, [](std::string& i) { i[4] = 3; }, "the ELF header names an unknown class, 3"},
      {"order", elf, [](std::string& i) { i[5] = 0; },
       "the ELF header names an unknown byte order, 0"},
      {"cut header", elf.substr(0, 40), nullptr, "the ELF header is cut short"},
      {"table", elf, [&](std::string& i) { Put(i, layout.shoff(), i.size() - 8, 8); },
       "the ELF section table lies outside the file"},
      {"count", elf, [&](std::string& i) { Put(i, layout.shnum(), 1000, 2); },
       "the ELF section table lies outside the file"},
      {"entry size", elf, [&](std::string& i) { Put(i, layout.shentsize(), 10, 2); },
       "the ELF section headers are 10 bytes, fewer than the 64 of one"},
      {"name table index", elf, [&](std::string& i) { Put(i, layout.shstrndx(), 9, 2); },
       "the ELF section name table is section 9 of 4"},
      {"name table", elf, [&](std::string& i) { Put(i, layout.shOffset(3), i.size(), 8); },
       "the ELF section name table lies outside the file"},
      {"name", elf, [&](std::string& i) { Put(i, layout.shName(1), 5000, 4); },
       "the name of ELF section 1 lies outside the section name table"},
      {"data", elf, [&](std::string& i) { Put(i, layout.shOffset(2), i.size() - 8, 8); },
       "the .qzsdk section lies outside the file"},
      {"size", elf, [&](std::string& i) { Put(i, layout.shSize(2), std::uint64_t{1} << 40, 8); },
       "the .qzsdk section is 1099511627776 bytes, larger than any interface record section"},
      {"no bits", elf, [&](std::string& i) { Put(i, layout.shType(2), 8, 4); },
       "the .qzsdk section has no contents in the file"},
      {"magic", elf, [&](std::string& i) { i[i.find("QZSDK-IF")] = 'X'; },
       "the .qzsdk section holds no interface record"},
      {"versions", Elf({{".qzsdk", Record(3) + Record(4)}}, otherLayout), nullptr,
       "the .qzsdk section holds records of interface versions 3 and 4"},
      {"cut DOS header", pe.substr(0, 0x3E), nullptr, "the DOS header is cut short"},
      {"PE header", pe, [](std::string& i) { Put(i, 0x3C, i.size() - 10, 4); },
       "the PE header lies outside the file"},
      {"PE signature", pe, [](std::string& i) { i[kPeHeader + 1] = 'X'; },
       "the DOS header points to no PE header"},
      {"PE count", pe, [](std::string& i) { Put(i, kPeHeader + 6, 1000, 2); },
       "the PE section table lies outside the file"},
      {"PE data", pe, [](std::string& i) { Put(i, PeEntry(1) + 20, i.size() - 8, 4); },
       "the .qzsdk section lies outside the file"},
      {"PE raw size", pe, [](std::string& i) { Put(i, PeEntry(1) + 16, 0, 4); },
       "the .qzsdk section has no contents in the file"},
      {"PE versions", Pe({{".qzsdk", Record(4) + Record(3)}}), nullptr,
       "the .qzsdk section holds records of interface versions 4 and 3"},
  };
  for (const Case& c : cases) {
    std::string image = c.image;
    if (c.change) c.change(image);
    EXPECT_EQ(Describe(ReadInterfaceRecord(image)), "unreadable: " + c.problem) << c.what;
  }
}

TEST(InterfaceRecordTest, NoCutOfAnImageYieldsARecordItDoesNotHoldWhole) {
  // Each cut is a buffer of its own, so that the sanitisers catch a read past its end.
  const std::vector<Section> sections = {{".text", kText}, {".qzsdk", Record(5)}};
  for (const bool is64 : {false, true}) {
    ElfLayout layout{is64, false};
    const std::string elf = Elf(sections, layout);
    for (std::size_t size = 0; size < elf.size(); ++size) {
      const InterfaceRecord record = ReadInterfaceRecord(std::string(elf, 0, size));
      EXPECT_NE(record.kind, Kind::kFound) << size;  // the section table comes last
      EXPECT_EQ(record.kind == Kind::kUnreadable, !record.problem.empty()) << size;
    }
  }
  const std::string pe = Pe(sections);
  const std::size_t recordEnd = pe.find("QZSDK-IF") + 16;
  for (std::size_t size = 0; size <= pe.size(); ++size) {
    const InterfaceRecord record = ReadInterfaceRecord(std::string(pe, 0, size));
    EXPECT_EQ(Describe(record) == "version 5", size >= recordEnd)
        << size << ": " << Describe(record);
    EXPECT_EQ(record.kind == Kind::kUnreadable, !record.problem.empty()) << size;
  }
}

}  // namespace
}  // namespace qzhost
