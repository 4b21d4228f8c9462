#pragma once
// Vertices and indices as the renderer hands them to the driver, packed small: the driver keeps
// its own copy of every buffer for as long as it is drawn (on a software driver, in the process's
// memory), and the town's merged buffers are the largest of them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Mathf.h"

namespace engine {

// A normal in ten signed bits a component, x in the lowest bits, then y and z, the top two bits
// zero: what the driver reads as GL_INT_2_10_10_10_REV, normalized, a component c as
// max(c / 511, -1). Components are clamped to -1..1 first.
uint32_t PackNormal(const Vector3& n);
Vector3 UnpackNormal(uint32_t packed);

// The packed vertex: position (three floats), normal (PackNormal), colour (four bytes), then the
// picture's coordinates (two floats) only where something reads them: a surface without a picture
// never does, and coordinates all zero are what the shader reads without them.
struct PackedVertex {
  static constexpr size_t kPosition = 0, kNormal = 12, kColor = 16, kUv = 20;
  static constexpr size_t kStrideWithoutUv = 20, kStrideWithUv = 28;
  static size_t Stride(bool withUv) { return withUv ? kStrideWithUv : kStrideWithoutUv; }
};

// Indices of a buffer of at most this many vertices fit in 16 bits.
constexpr size_t kMaxShortIndexedVertices = 65536;
inline bool FitsShortIndices(size_t vertexCount) { return vertexCount <= kMaxShortIndexedVertices; }
// The same indices in 16 bits; only for a buffer that FitsShortIndices.
std::vector<uint16_t> ShortIndices(const std::vector<uint32_t>& indices);

}  // namespace engine
