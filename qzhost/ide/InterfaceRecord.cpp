#include "qzhost/ide/InterfaceRecord.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "ide/Sdk.h"

namespace qzhost {

namespace {

using Kind = InterfaceRecord::Kind;

constexpr std::uint64_t kRecordSize = sizeof(ide::TInterfaceRecord);
constexpr std::uint64_t kVersionOffset = offsetof(ide::TInterfaceRecord, version);
// The SDK's section holds one record, a little more where a sanitiser pads its objects; a
// larger one is not the SDK's.
constexpr std::uint64_t kMaxSectionSize = 64 * 1024;

const std::string kSectionName = ide::kInterfaceRecordSection;

InterfaceRecord Unreadable(std::string problem) {
  return {Kind::kUnreadable, 0, std::move(problem)};
}

// Unsigned fields of bytes read from the file, in its byte order. A field that does not lie in
// the bytes reads as 0 (the callers' offsets are constants within the structures they read).
class Fields {
 public:
  Fields(const unsigned char* data, std::size_t size, bool bigEndian)
      : data_(data), size_(size), bigEndian_(bigEndian) {}
  std::uint64_t operator()(std::size_t offset, std::size_t width) const {
    if (width > 8 || offset > size_ || width > size_ - offset) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t at = bigEndian_ ? offset + i : offset + width - 1 - i;
      value = (value << 8) | data_[at];
    }
    return value;
  }

 private:
  const unsigned char* data_;
  std::size_t size_;
  bool bigEndian_;
};

// The file, read only in ranges checked against its size.
class Reader {
 public:
  explicit Reader(ImageBytes& bytes) : bytes_(bytes), size_(bytes.Size()) {}
  std::uint64_t size() const { return size_; }
  // Whether count bytes from offset lie in the file.
  bool Holds(std::uint64_t offset, std::uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  // Copies count bytes from offset; false when they do not lie in the file or cannot be read.
  bool Bytes(std::uint64_t offset, std::size_t count, unsigned char* out) {
    if (!Holds(offset, count)) return false;
    if (count == 0) return true;
    if (bytes_.Read(offset, count, out)) return true;
    failed_ = true;
    return false;
  }
  // Whether a read inside the file failed: then nothing read says anything about the file.
  bool failed() const { return failed_; }

 private:
  ImageBytes& bytes_;
  std::uint64_t size_;
  bool failed_ = false;
};

// The records of the sections named kInterfaceRecordSection, all of which must agree.
class Records {
 public:
  explicit Records(bool bigEndian) : bigEndian_(bigEndian) {}

  // Reads the records of one such section; a problem text when it holds none or disagrees.
  std::optional<std::string> Add(Reader& file, std::uint64_t offset, std::uint64_t size) {
    if (size > kMaxSectionSize)
      return "the " + kSectionName + " section is " + std::to_string(size) +
             " bytes, larger than any interface record section";
    if (!file.Holds(offset, size)) return "the " + kSectionName + " section lies outside the file";
    std::vector<unsigned char> data(static_cast<std::size_t>(size));
    if (!file.Bytes(offset, data.size(), data.data()))
      return "the " + kSectionName + " section cannot be read";
    const Fields fields(data.data(), data.size(), bigEndian_);
    bool found = false;
    std::size_t at = 0;
    while (data.size() >= kRecordSize && at <= data.size() - kRecordSize) {
      if (std::memcmp(data.data() + at, ide::kInterfaceRecordMagic,
                      sizeof ide::kInterfaceRecordMagic) != 0) {
        at += 4;  // records are aligned to their 32-bit fields
        continue;
      }
      const auto version =
          static_cast<int>(static_cast<std::int32_t>(fields(at + kVersionOffset, 4)));
      if (version_ && *version_ != version)
        return "the " + kSectionName + " section holds records of interface versions " +
               std::to_string(*version_) + " and " + std::to_string(version);
      version_ = version;
      found = true;
      at += kRecordSize;
    }
    if (!found) return "the " + kSectionName + " section holds no interface record";
    return std::nullopt;
  }

  InterfaceRecord Result() const {
    if (!version_) return {};
    return {Kind::kFound, *version_, ""};
  }

 private:
  bool bigEndian_;
  std::optional<int> version_;
};

// ELF: the section header table, its section name table, and the sections named
// kInterfaceRecordSection.
struct ElfSection {
  std::uint64_t name = 0, type = 0, offset = 0, size = 0, link = 0;
};

constexpr std::uint64_t kShtNobits = 8;
constexpr std::uint64_t kShnXindex = 0xFFFF;

InterfaceRecord ReadElf(Reader& file) {
  unsigned char header[64] = {};
  if (!file.Bytes(0, 16, header)) return Unreadable("the ELF header is cut short");
  const unsigned elfClass = header[4];   // 1: 32-bit, 2: 64-bit
  const unsigned byteOrder = header[5];  // 1: little-endian, 2: big-endian
  if (elfClass != 1 && elfClass != 2)
    return Unreadable("the ELF header names an unknown class, " + std::to_string(elfClass));
  if (byteOrder != 1 && byteOrder != 2)
    return Unreadable("the ELF header names an unknown byte order, " + std::to_string(byteOrder));
  const bool is64 = elfClass == 2;
  const bool bigEndian = byteOrder == 2;
  const std::size_t headerSize = is64 ? 64 : 52;
  if (!file.Bytes(0, headerSize, header)) return Unreadable("the ELF header is cut short");
  const Fields h(header, headerSize, bigEndian);
  const std::uint64_t tableOffset = is64 ? h(40, 8) : h(32, 4);
  const std::uint64_t entrySize = h(is64 ? 58 : 46, 2);
  std::uint64_t count = h(is64 ? 60 : 48, 2);
  std::uint64_t namesIndex = h(is64 ? 62 : 50, 2);
  if (tableOffset == 0) return {};  // no section table, so no section of the record either

  const std::size_t minEntrySize = is64 ? 64 : 40;
  if (entrySize < minEntrySize)
    return Unreadable("the ELF section headers are " + std::to_string(entrySize) +
                      " bytes, fewer than the " + std::to_string(minEntrySize) + " of one");
  const auto section = [&](std::uint64_t index) -> std::optional<ElfSection> {
    unsigned char entry[64] = {};
    if (!file.Bytes(tableOffset + index * entrySize, minEntrySize, entry)) return std::nullopt;
    const Fields f(entry, minEntrySize, bigEndian);
    if (is64) return ElfSection{f(0, 4), f(4, 4), f(24, 8), f(32, 8), f(40, 4)};
    return ElfSection{f(0, 4), f(4, 4), f(16, 4), f(20, 4), f(24, 4)};
  };
  const std::string outside = "the ELF section table lies outside the file";
  if (!file.Holds(tableOffset, entrySize)) return Unreadable(outside);
  // Section 0 holds the count and the name table's index when they do not fit the header.
  const std::optional<ElfSection> first = section(0);
  if (!first) return Unreadable(outside);
  if (count == 0) count = first->size;
  if (namesIndex == kShnXindex) namesIndex = first->link;
  if (count == 0) return {};
  if (count > (file.size() - tableOffset) / entrySize) return Unreadable(outside);
  if (namesIndex == 0) return {};  // the sections have no names
  if (namesIndex >= count)
    return Unreadable("the ELF section name table is section " + std::to_string(namesIndex) +
                      " of " + std::to_string(count));
  const std::optional<ElfSection> names = section(namesIndex);
  if (!names || names->type == kShtNobits || !file.Holds(names->offset, names->size))
    return Unreadable("the ELF section name table lies outside the file");

  const std::string wanted = kSectionName + '\0';
  Records records(bigEndian);
  for (std::uint64_t index = 1; index < count; ++index) {
    const std::optional<ElfSection> s = section(index);
    if (!s) return Unreadable(outside);
    if (s->name >= names->size)
      return Unreadable("the name of ELF section " + std::to_string(index) +
                        " lies outside the section name table");
    if (names->size - s->name < wanted.size()) continue;
    std::array<unsigned char, 16> name{};
    if (!file.Bytes(names->offset + s->name, wanted.size(), name.data()))
      return Unreadable("the ELF section name table cannot be read");
    if (std::memcmp(name.data(), wanted.data(), wanted.size()) != 0) continue;
    if (s->type == kShtNobits)
      return Unreadable("the " + kSectionName + " section has no contents in the file");
    if (const auto problem = records.Add(file, s->offset, s->size)) return Unreadable(*problem);
  }
  return records.Result();
}

// PE: the COFF section table that follows the PE header, and the sections named
// kInterfaceRecordSection there (a name of up to eight characters, padded with zeros).
InterfaceRecord ReadPe(Reader& file) {
  unsigned char dos[4] = {};
  if (!file.Bytes(0x3C, 4, dos)) return Unreadable("the DOS header is cut short");
  const std::uint64_t peOffset = Fields(dos, 4, false)(0, 4);
  unsigned char header[24] = {};
  if (!file.Bytes(peOffset, sizeof header, header))
    return Unreadable("the PE header lies outside the file");
  if (std::memcmp(header, "PE\0\0", 4) != 0)
    return Unreadable("the DOS header points to no PE header");
  const Fields h(header, sizeof header, false);
  const std::uint64_t count = h(6, 2);
  const std::uint64_t tableOffset = peOffset + sizeof header + h(20, 2);
  constexpr std::uint64_t kEntrySize = 40;
  if (!file.Holds(tableOffset, count * kEntrySize))
    return Unreadable("the PE section table lies outside the file");

  std::array<char, 8> wanted{};
  std::copy(kSectionName.begin(), kSectionName.end(), wanted.begin());
  Records records(false);
  for (std::uint64_t index = 0; index < count; ++index) {
    unsigned char entry[kEntrySize] = {};
    if (!file.Bytes(tableOffset + index * kEntrySize, kEntrySize, entry))
      return Unreadable("the PE section table cannot be read");
    if (std::memcmp(entry, wanted.data(), wanted.size()) != 0) continue;
    const Fields f(entry, kEntrySize, false);
    const std::uint64_t virtualSize = f(8, 4);
    const std::uint64_t rawSize = f(16, 4);
    const std::uint64_t rawOffset = f(20, 4);
    if (rawSize == 0)
      return Unreadable("the " + kSectionName + " section has no contents in the file");
    // The raw data is padded to the file's alignment; the virtual size is the section's own.
    const std::uint64_t size = virtualSize != 0 ? std::min(virtualSize, rawSize) : rawSize;
    if (const auto problem = records.Add(file, rawOffset, size)) return Unreadable(*problem);
  }
  return records.Result();
}

class MemoryBytes final : public ImageBytes {
 public:
  explicit MemoryBytes(std::string_view image) : image_(image) {}
  std::uint64_t Size() const override { return image_.size(); }
  bool Read(std::uint64_t offset, std::size_t count, unsigned char* out) override {
    if (offset > image_.size() || count > image_.size() - offset) return false;
    std::memcpy(out, image_.data() + offset, count);
    return true;
  }

 private:
  std::string_view image_;
};

class FileBytes final : public ImageBytes {
 public:
  explicit FileBytes(const std::string& path) : in_(path, std::ios::binary) {
    if (!in_) return;
    in_.seekg(0, std::ios::end);
    const std::streamoff end = in_.tellg();
    if (!in_ || end < 0) return;
    size_ = static_cast<std::uint64_t>(end);
    open_ = true;
  }
  bool open() const { return open_; }
  std::uint64_t Size() const override { return size_; }
  bool Read(std::uint64_t offset, std::size_t count, unsigned char* out) override {
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    return in_.gcount() == static_cast<std::streamsize>(count);
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
  bool open_ = false;
};

}  // namespace

InterfaceRecord ReadInterfaceRecord(ImageBytes& bytes) {
  Reader file(bytes);
  unsigned char magic[4] = {};
  const std::size_t seen = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), 4));
  if (!file.Bytes(0, seen, magic)) return Unreadable("the file cannot be read");
  InterfaceRecord record;
  if (seen == 4 && std::memcmp(magic,
                               "\x7f"
                               "ELF",
                               4) == 0)
    record = ReadElf(file);
  else if (seen >= 2 && magic[0] == 'M' && magic[1] == 'Z')
    record = ReadPe(file);
  if (file.failed()) return Unreadable("the file cannot be read");
  return record;
}

InterfaceRecord ReadInterfaceRecord(std::string_view image) {
  MemoryBytes bytes(image);
  return ReadInterfaceRecord(bytes);
}

InterfaceRecord ReadInterfaceRecordOfFile(const std::string& path) {
  FileBytes bytes(path);
  if (!bytes.open()) return Unreadable("the file cannot be opened for reading");
  return ReadInterfaceRecord(bytes);
}

}  // namespace qzhost
