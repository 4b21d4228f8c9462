/*
 * Packs normals into one 32-bit word and back, and narrows index lists to 16 bits.
 */
#include "engine/render/VertexFormat.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Keeps the low ten bits of the rounded value: -1 gives -511, stored as 0x201, which FromTenBits
// reads as 513 - 1024 = -511.
uint32_t TenBits(float v) {
  const long c = std::lround(std::clamp(v, -1.f, 1.f) * 511.f);
  return static_cast<uint32_t>(c) & 0x3FFu;
}
float FromTenBits(uint32_t bits) {
  // Sign-extend the ten bits.
  const int c = static_cast<int>(bits & 0x3FFu) - ((bits & 0x200u) ? 0x400 : 0);
  // The pattern 0x200 reads as -512, just below -1, hence the floor.
  return std::max(static_cast<float>(c) / 511.f, -1.f);
}
}  // namespace

uint32_t PackNormal(const Vector3& n) {
  // NaN would clamp to anything: a broken normal packs as zero.
  if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) return 0;
  return TenBits(n.x) | (TenBits(n.y) << 10) | (TenBits(n.z) << 20);
}

Vector3 UnpackNormal(uint32_t packed) {
  return {FromTenBits(packed), FromTenBits(packed >> 10), FromTenBits(packed >> 20)};
}

std::vector<uint16_t> ShortIndices(const std::vector<uint32_t>& indices) {
  // The cast keeps the low 16 bits, so index 65536 would wrap to 0.
  std::vector<uint16_t> out(indices.size());
  std::transform(indices.begin(), indices.end(), out.begin(), [](uint32_t i) { return static_cast<uint16_t>(i); });
  return out;
}

}  // namespace engine
