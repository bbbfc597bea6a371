/*
 * Builds a complete BMP file in memory: a 54-byte header, then 24-bit pixel rows padded to a
 * multiple of four bytes, painted in a checkerboard of the given colour and white.
 */
#pragma once
// Small picture files made on the spot: an uncompressed 24-bit BMP of any size.
#include <cstdint>
#include <string>

namespace qm::word::test {

inline std::string MakeBmp(int width, int height, uint32_t rgb = 0x3366CC) {
  // Rounds three bytes per pixel up to a multiple of four, so width 33 gives 99 and then 100 bytes
  // per row.
  int rowBytes = (width * 3 + 3) / 4 * 4;
  uint32_t dataSize = uint32_t(rowBytes * height), fileSize = 54 + dataSize;
  std::string b(fileSize, '\0');
  auto le32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  le32(2, fileSize);
  le32(10, 54);
  le32(14, 40);
  le32(18, uint32_t(width));
  le32(22, uint32_t(height));
  b[26] = 1;
  b[28] = 24;
  le32(34, dataSize);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      size_t p = 54 + size_t(y * rowBytes + x * 3);
      // Squares of 20 by 20 pixels alternate between rgb and white, each colour written low byte
      // first.
      bool stripe = (x / 20 + y / 20) % 2 == 0;
      uint32_t c = stripe ? rgb : 0xFFFFFF;
      b[p] = char(c & 0xFF);
      b[p + 1] = char((c >> 8) & 0xFF);
      b[p + 2] = char((c >> 16) & 0xFF);
    }
  return b;
}

}  // namespace qm::word::test
