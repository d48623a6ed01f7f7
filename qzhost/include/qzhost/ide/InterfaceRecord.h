// InterfaceRecord: the interface version an add-in's file declares, read from the file itself
// without loading it (loading would run the add-in's static initialisers and, on Windows, its
// DLL entry).
//
// The SDK headers put a record (ide::TInterfaceRecord, ide/Sdk.h) into a section of its own,
// ide::kInterfaceRecordSection, of every library built against them. This unit finds that
// section in an ELF file (32 or 64-bit, either byte order) or a PE file (its COFF section
// table) and reads the records in it. It only reads: every offset and size taken from the file
// is checked against the file's size before it is used, so a cut or garbage file gives a
// problem text or "no record", never a read past its end.
//
// Owns nothing beyond the call; the file is open only while it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qzhost {

struct InterfaceRecord {
  enum class Kind {
    kAbsent,      // neither ELF nor PE, or a library without the record section
    kFound,       // the section holds records, all of one version
    kUnreadable,  // an ELF or PE file whose headers or record section do not hold together
  };
  Kind kind = Kind::kAbsent;
  int version = 0;      // kFound: the version the records name
  std::string problem;  // kUnreadable: what is wrong, as a phrase for a message
};

// Byte ranges of a file, for the reader.
class ImageBytes {
 public:
  virtual ~ImageBytes() = default;
  virtual std::uint64_t Size() const = 0;
  // Copies count bytes from offset into out; false when they cannot be read. The reader asks
  // only for ranges it has checked against Size().
  virtual bool Read(std::uint64_t offset, std::size_t count, unsigned char* out) = 0;
};

// The record of an image read through bytes.
InterfaceRecord ReadInterfaceRecord(ImageBytes& bytes);
// The record of an image held in memory.
InterfaceRecord ReadInterfaceRecord(std::string_view image);
// The record of the file at path; a file that cannot be opened or read is kUnreadable.
InterfaceRecord ReadInterfaceRecordOfFile(const std::string& path);

}  // namespace qzhost
