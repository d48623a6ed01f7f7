/*
 * Builds a PNG file in memory from RGB rows. EncodePng filters each row into one buffer, Deflate
 * compresses that buffer, and Chunk frames each part with its length and CRC. Deflate sends
 * literals and matches through a BitWriter, which appends whole bytes to a string it borrows;
 * Finish has to follow the last symbol, or the bits still held back are lost.
 */
#include "PngEncoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace qzhost::win32 {

namespace {

class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  // value's count low bits, first bit first (deflate's order for everything but codes).
  void Bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      acc_ |= ((value >> i) & 1u) << n_;
      if (++n_ == 8) Flush();
    }
  }
  // A Huffman code of count bits, its top bit first.
  void Code(std::uint32_t code, int count) {
    // Bits sends the low bit first, so the code goes out bit by bit from its top: 0x30 in 8 bits
    // leaves as 0, 0, 1, 1, 0, 0, 0, 0.
    for (int i = count - 1; i >= 0; --i) Bits((code >> i) & 1u, 1);
  }
  void Finish() {
    if (n_ > 0) Flush();
  }

 private:
  void Flush() {
    out_.push_back(static_cast<char>(acc_));
    acc_ = 0;
    n_ = 0;
  }
  std::string& out_;
  std::uint32_t acc_ = 0;
  int n_ = 0;
};

// The fixed literal/length code of symbol (0 to 287).
void Symbol(BitWriter& w, int symbol) {
  if (symbol < 144) w.Code(0x30 + symbol, 8);
  else if (symbol < 256) w.Code(0x190 + symbol - 144, 9);
  else if (symbol < 280) w.Code(symbol - 256, 7);
  else w.Code(0xC0 + symbol - 280, 8);
}

constexpr int kLengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129,
                               193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097,
                               6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Length must be at least 3 and distance at least 1, or the searches run off the front of the
// tables. Length 20 stops at base 19 (l = 12): symbol 269, then the value 1 in two extra bits.
void Match(BitWriter& w, int length, int distance) {
  int l = 28;
  while (kLengthBase[l] > length) --l;
  Symbol(w, 257 + l);
  w.Bits(static_cast<std::uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
  int d = 29;
  while (kDistBase[d] > distance) --d;
  w.Code(static_cast<std::uint32_t>(d), 5);
  w.Bits(static_cast<std::uint32_t>(distance - kDistBase[d]), kDistExtra[d]);
}

// One final deflate block with the fixed codes.
std::string Deflate(const std::vector<std::uint8_t>& data) {
  std::string out;
  BitWriter w(out);
  w.Bits(1, 1);  // the last block
  w.Bits(1, 2);  // fixed codes
  constexpr int kWindow = 32768, kHashBits = 15, kMaxChain = 48, kMaxMatch = 258;
  // head has the newest position for each hash, prev the one before it, in a ring indexed by
  // position modulo the window; -1 ends a chain.
  std::vector<int> head(1 << kHashBits, -1), prev(kWindow, -1);
  const int size = static_cast<int>(data.size());
  auto hash = [&](int i) {
    return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & ((1 << kHashBits) - 1);
  };
  auto insert = [&](int i) {
    // The hash reads three bytes, so the last two positions are never entered.
    if (i + 2 >= size) return;
    const int h = hash(i);
    prev[i % kWindow] = head[h];
    head[h] = i;
  };
  int i = 0;
  while (i < size) {
    int best = 0, bestDistance = 0;
    if (i + 2 < size) {
      int candidate = head[hash(i)];
      // Further back than 32767 bytes, a candidate's prev slot may already hold a newer position,
      // so the chain stops there.
      for (int chain = 0; candidate >= 0 && i - candidate <= kWindow - 1 && chain < kMaxChain;
           ++chain) {
        int length = 0;
        // A match may run past i into bytes it produces itself: a run of equal bytes matches at
        // distance 1.
        const int limit = std::min(kMaxMatch, size - i);
        while (length < limit && data[candidate + length] == data[i + length]) ++length;
        if (length > best) {
          best = length;
          bestDistance = i - candidate;
          if (length == limit) break;
        }
        candidate = prev[candidate % kWindow];
      }
    }
    // Different triples can share a hash, so the best candidate may match fewer than three bytes,
    // which has no length code.
    if (best >= 3) {
      Match(w, best, bestDistance);
      // Positions go in only after the search, or i would find itself at distance 0. Those inside
      // the match go in too, so later matches can start there.
      for (int k = 0; k < best; ++k) insert(i + k);
      i += best;
    } else {
      Symbol(w, data[i]);
      insert(i);
      ++i;
    }
  }
  Symbol(w, 256);
  w.Finish();
  return out;
}

std::uint32_t Crc(const std::string& bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Put32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

void Chunk(std::string& png, const char* type, const std::string& body) {
  Put32(png, static_cast<std::uint32_t>(body.size()));
  // The CRC covers the type and the body, the length the body alone.
  const std::string typed = std::string(type, 4) + body;
  png += typed;
  Put32(png, Crc(typed));
}

}  // namespace

std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb,
                      std::optional<std::uint32_t> transparent) {
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> filtered;
  filtered.reserve((stride + 1) * height);
  std::vector<std::uint8_t> row(stride), best(stride);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line = rgb.data() + y * stride;
    const std::uint8_t* above = y > 0 ? line - stride : nullptr;
    long bestCost = -1;
    std::uint8_t bestType = 0;
    for (std::uint8_t type = 0; type <= 2; ++type) {
      if (type == 2 && above == nullptr) continue;
      long cost = 0;
      for (std::size_t x = 0; x < stride; ++x) {
        const std::uint8_t left = x >= 3 ? line[x - 3] : 0;
        const std::uint8_t up = above != nullptr ? above[x] : 0;
        // The difference wraps modulo 256, and its cost is its distance from zero: 10 after 12
        // gives 254, which costs 2.
        row[x] = static_cast<std::uint8_t>(line[x] - (type == 1 ? left : type == 2 ? up : 0));
        cost += row[x] < 128 ? row[x] : 256 - row[x];
      }
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        bestType = type;
        best = row;
      }
    }
    filtered.push_back(bestType);
    filtered.insert(filtered.end(), best.begin(), best.end());
  }
  std::string zlib("\x78\x01", 2);
  zlib += Deflate(filtered);
  // Adler-32 of the bytes before compression, stored after the deflate data with b in the high
  // half; a single byte 5 gives a = 6 and b = 6.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : filtered) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  Put32(zlib, (b << 16) | a);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  // Eight bits a sample, colour type 2 (RGB), no interlacing; the explicit length keeps the zero
  // bytes.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  Chunk(png, "IHDR", header);
  // tRNS has to come before IDAT.
  if (transparent) {
    // The one transparent colour of an RGB picture: red, green and blue as 16-bit samples.
    std::string key;
    for (int shift : {16, 8, 0}) {
      key.push_back('\0');
      key.push_back(static_cast<char>((*transparent >> shift) & 0xFF));
    }
    Chunk(png, "tRNS", key);
  }
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace qzhost::win32
