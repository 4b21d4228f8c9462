/*
 * Builds a PNG in memory and optionally writes it to disk. Encode puts a filter byte before each
 * row, wraps the rows in a zlib stream of uncompressed blocks, and frames header, data and end as
 * chunks. Each chunk carries a CRC of its own, while the zlib stream ends with an Adler-32 of the
 * rows. An empty result means the input was refused, which Write reports as an error.
 */
#include "engine/render/PngWriter.h"

#include <array>
#include <cstdio>

#include "engine/core/Log.h"

namespace engine::Png {
namespace {

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void Chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBE32(out, static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so it starts here.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBE32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc) {
  const auto& t = CrcTable();
  // Inverting on entry undoes the inversion on return, so passing an earlier result as crc
  // continues it over the next bytes.
  uint32_t c = crc ^ 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = t[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t Adler32(const uint8_t* data, size_t n, uint32_t adler) {
  uint32_t a = adler & 0xFFFFu, b = adler >> 16;
  // 5552 is the largest run that cannot overflow before the modulo.
  while (n > 0) {
    size_t run = n < 5552 ? n : 5552;
    n -= run;
    while (run--) {
      a += *data++;
      b += a;
    }
    a %= 65521u;
    b %= 65521u;
  }
  return (b << 16) | a;
}

std::vector<uint8_t> Encode(int width, int height, const std::vector<uint8_t>& rgba) {
  // Widening before multiplying keeps large sizes from overflowing int.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return {};
  const size_t rowBytes = static_cast<size_t>(width) * 4 + 1;  // filter byte + pixels

  // The raw scan lines, each with filter type 0.
  std::vector<uint8_t> raw;
  raw.reserve(rowBytes * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    auto row = rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * (rowBytes - 1));
    raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes - 1));
  }

  // zlib stream of stored blocks (at most 65535 bytes each).
  std::vector<uint8_t> z;
  // Five header bytes per block, plus room for the first block's header, the two zlib bytes and
  // the checksum.
  z.reserve(raw.size() + raw.size() / 65535 * 5 + 16);
  z.push_back(0x78);
  z.push_back(0x01);
  size_t pos = 0;
  do {
    // A 200 x 100 picture has 80100 raw bytes, so it takes blocks of 65535 and 14565, and only the
    // second is marked last.
    size_t len = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
    bool last = pos + len == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<uint8_t>(len));
    z.push_back(static_cast<uint8_t>(len >> 8));
    // A stored block repeats its length with the bits inverted, low byte first, unlike the
    // big-endian numbers elsewhere in the file.
    z.push_back(static_cast<uint8_t>(~len));
    z.push_back(static_cast<uint8_t>(~len >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + len));
    pos += len;
  } while (pos < raw.size());
  // The checksum is taken over the raw rows, without the block headers.
  PutBE32(z, Adler32(raw.data(), raw.size()));

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  PutBE32(ihdr, static_cast<uint32_t>(width));
  PutBE32(ihdr, static_cast<uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

bool Write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> bytes = Encode(width, height, rgba);
  if (bytes.empty()) {
    Log::Error("png: bad picture size for " + path);
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    Log::Error("png: cannot write " + path);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write, and because buffered
  // bytes may fail only when flushed here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) Log::Error("png: write failed for " + path);
  return ok;
}

}  // namespace engine::Png
