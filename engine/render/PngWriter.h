#pragma once
// A small PNG encoder for screenshots and test pictures: RGBA8, deflate "stored" blocks (no
// compression), which every PNG reader accepts. Rows are given top row first.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

namespace Png {
// The whole file in memory; empty when the sizes do not match the pixels.
std::vector<uint8_t> Encode(int width, int height, const std::vector<uint8_t>& rgba);
// Writes the file; false and one logged line when it cannot.
bool Write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t n, uint32_t adler = 1);
}  // namespace Png

}  // namespace engine
