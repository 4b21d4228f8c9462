// The packed forms the renderer hands the driver: normals in ten bits a component, 16-bit indices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/VertexFormat.h"

using namespace engine;

TEST(VertexFormat, APackedNormalComesBackWithinARounding) {
  // Axes both ways, the diagonals, and directions all round the sphere.
  std::vector<Vector3> normals = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
                                  Vec::Normalized({1, 1, 1}), Vec::Normalized({-1, 1, -1}), Vec::Normalized({0.3f, -0.9f, 0.1f})};
  for (int i = 0; i < 200; ++i) {
    const float a = 0.37f * static_cast<float>(i), b = 0.11f * static_cast<float>(i) - 11.f;
    normals.push_back({std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)});
  }
  const float half = 0.5f / 511.f + 1e-6f;
  const Vector3 sun = Vec::Normalized({0.4f, -0.7f, 0.5f});
  for (const Vector3& n : normals) {
    SCOPED_TRACE(std::to_string(n.x) + " " + std::to_string(n.y) + " " + std::to_string(n.z));
    const Vector3 back = UnpackNormal(PackNormal(n));
    EXPECT_NEAR(back.x, n.x, half);
    EXPECT_NEAR(back.y, n.y, half);
    EXPECT_NEAR(back.z, n.z, half);
    // The shader normalizes it again: the sun's light on the face moves by less than a colour step.
    EXPECT_NEAR(glm::dot(Vec::Normalized(back), sun), glm::dot(n, sun), 1.f / 255.f);
  }
}

TEST(VertexFormat, PackedNormalsLieAsTheDriverReadsThem) {
  // x lowest, then y, then z, ten bits each in two's complement; the top two bits zero.
  EXPECT_EQ(PackNormal({1, 0, 0}), 511u);
  EXPECT_EQ(PackNormal({0, 1, 0}), 511u << 10);
  EXPECT_EQ(PackNormal({0, 0, 1}), 511u << 20);
  EXPECT_EQ(PackNormal({-1, 0, 0}), 0x201u);  // -511
  EXPECT_EQ(PackNormal({0, 0, -1}), 0x201u << 20);
  EXPECT_EQ(PackNormal({0, 0, 0}), 0u);
  EXPECT_EQ(PackNormal({0.5f, -0.5f, 0.f}) >> 30, 0u);
  // -512, which no packed normal uses, still reads as -1.
  EXPECT_FLOAT_EQ(UnpackNormal(0x200u).x, -1.f);
  // Beyond one is clamped, not wrapped round to the other sign.
  const Vector3 clamped = UnpackNormal(PackNormal({3.f, -2.f, 1.5f}));
  EXPECT_FLOAT_EQ(clamped.x, 1.f);
  EXPECT_FLOAT_EQ(clamped.y, -1.f);
  EXPECT_FLOAT_EQ(clamped.z, 1.f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(PackNormal({nan, 1.f, 0.f}), 0u);
}

TEST(VertexFormat, IndicesNarrowOnlyWhereEveryVertexCanBeNamed) {
  EXPECT_TRUE(FitsShortIndices(0));
  EXPECT_TRUE(FitsShortIndices(65536));  // the last vertex is 65535
  EXPECT_FALSE(FitsShortIndices(65537));
  const std::vector<uint32_t> wide = {0, 1, 2, 65535, 40000, 7};
  const std::vector<uint16_t> narrow = ShortIndices(wide);
  ASSERT_EQ(narrow.size(), wide.size());
  for (size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(narrow[i], wide[i]);
  EXPECT_EQ(PackedVertex::Stride(false), 20u);
  EXPECT_EQ(PackedVertex::Stride(true), 28u);
}
