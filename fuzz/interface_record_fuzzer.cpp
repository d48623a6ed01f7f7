// The interface record reader (qzhost/ide/InterfaceRecord.h) on any bytes, as the file of a
// library that the host is about to load.
//
// Checked besides crashes, leaks and undefined behaviour:
//   * the reader asks only for byte ranges that lie in the file (the source aborts otherwise);
//   * a record it finds is one that the bytes hold: the magic, followed by that version in
//     one of the two byte orders;
//   * a file it cannot read has a problem text, and the other results have none;
//   * when every read of a file that is not empty fails, the file is unreadable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "ide/Sdk.h"
#include "qzhost/ide/InterfaceRecord.h"

namespace {

using qzhost::InterfaceRecord;

// The input as a file; a read outside it is a fault of the reader.
class CheckedBytes final : public qzhost::ImageBytes {
 public:
  CheckedBytes(std::string_view image, bool failing) : image_(image), failing_(failing) {}
  std::uint64_t Size() const override { return image_.size(); }
  bool Read(std::uint64_t offset, std::size_t count, unsigned char* out) override {
    if (offset > image_.size() || count > image_.size() - offset) std::abort();
    if (failing_) return false;
    std::memcpy(out, image_.data() + offset, count);
    return true;
  }

 private:
  std::string_view image_;
  bool failing_;
};

// Whether the image holds the magic followed by version, little- or big-endian.
bool Holds(std::string_view image, int version) {
  const std::string_view magic(ide::kInterfaceRecordMagic, sizeof ide::kInterfaceRecordMagic);
  const auto value = static_cast<std::uint32_t>(version);
  for (std::size_t at = image.find(magic); at != std::string_view::npos;
       at = image.find(magic, at + 1)) {
    if (image.size() - at < magic.size() + 4) break;
    std::uint32_t little = 0, big = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto byte = static_cast<unsigned char>(image[at + magic.size() + i]);
      little |= static_cast<std::uint32_t>(byte) << (8 * i);
      big = (big << 8) | byte;
    }
    if (little == value || big == value) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);

  CheckedBytes bytes(image, false);
  const InterfaceRecord record = qzhost::ReadInterfaceRecord(bytes);
  if (record.kind == InterfaceRecord::Kind::kFound && !Holds(image, record.version)) std::abort();
  if ((record.kind == InterfaceRecord::Kind::kUnreadable) == record.problem.empty()) std::abort();

  CheckedBytes failing(image, true);
  const InterfaceRecord failed = qzhost::ReadInterfaceRecord(failing);
  if (size > 0 && failed.kind != InterfaceRecord::Kind::kUnreadable) std::abort();
  return 0;
}
