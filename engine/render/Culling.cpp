#include "engine/render/Culling.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

Frustum::Frustum(const glm::mat4& m) {
  auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  planes[0] = r3 + r0;
  planes[1] = r3 - r0;
  planes[2] = r3 + r1;
  planes[3] = r3 - r1;
  planes[4] = r3 + r2;
  planes[5] = r3 - r2;
}

bool Frustum::Sees(const Bounds& b) const {
  for (const Vector4& p : planes) {
    Vector3 n(p);
    float r = glm::dot(b.extents, glm::abs(n));
    if (glm::dot(n, b.center) + p.w + r < 0.f) return false;
  }
  return true;
}

std::vector<CellPiece> SplitIntoCells(const std::vector<Vector3>& pos, const std::vector<uint32_t>& tris, Vector3 origin,
                                      float cellSize) {
  std::map<std::pair<int, int>, CellPiece> cells;
  const float inv = 1.f / std::max(cellSize, 1e-3f);
  for (size_t i = 0; i + 2 < tris.size(); i += 3) {
    uint32_t a = tris[i], b = tris[i + 1], c = tris[i + 2];
    if (a >= pos.size() || b >= pos.size() || c >= pos.size()) continue;
    Vector3 centre = (pos[a] + pos[b] + pos[c]) / 3.f;
    std::pair<int, int> key{static_cast<int>(std::floor((centre.x - origin.x) * inv)),
                            static_cast<int>(std::floor((centre.z - origin.z) * inv))};
    auto [it, fresh] = cells.try_emplace(key);
    CellPiece& piece = it->second;
    if (fresh) {
      piece.cx = key.first;
      piece.cz = key.second;
      piece.bounds = Bounds(pos[a], Vector3(0.f));
    }
    for (uint32_t v : {a, b, c}) {
      piece.triangles.push_back(v);
      piece.bounds.Encapsulate(pos[v]);
    }
  }
  std::vector<CellPiece> out;
  out.reserve(cells.size());
  for (auto& [k, piece] : cells) out.push_back(std::move(piece));
  return out;
}

Vector3 ShadowCentre(Vector3 camPos, Vector3 camForward, float radius) {
  Vector3 fwd = camForward;
  fwd.y = 0.f;
  fwd = glm::dot(fwd, fwd) > 1e-6f ? glm::normalize(fwd) : Vector3(0, 0, 1);
  Vector3 centre = camPos + fwd * (radius * 0.8f);
  centre.y = 0.f;
  return centre;
}

glm::mat4 SunShadowViewProjection(Vector3 centre, Vector3 sunDir, float halfSize, int mapSize) {
  const Vector3 up = std::fabs(sunDir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
  // Left-handed world.
  const float back = 250.f;
  glm::mat4 view = glm::lookAtLH(centre - sunDir * back, centre, up);
  const float texel = 2.f * halfSize / static_cast<float>(std::max(mapSize, 1));
  glm::vec4 o = view * glm::vec4(0, 0, 0, 1);
  view = glm::translate(glm::mat4(1.f), glm::vec3(std::round(o.x / texel) * texel - o.x,
                                                  std::round(o.y / texel) * texel - o.y, 0.f)) *
         view;
  const glm::mat4 proj = glm::orthoLH_NO(-halfSize, halfSize, -halfSize, halfSize, 1.f, back * 2.f);
  return proj * view;
}

Detail DetailFor(float size, float distance, float pixelsPerMetre, bool hasStandIn, const DetailLimits& limits) {
  const float pixels = size * pixelsPerMetre / std::max(distance, 1e-3f);
  if (pixels < limits.hiddenPixels) return Detail::Hidden;
  if (pixels < limits.standInPixels && hasStandIn) return Detail::StandIn;
  return Detail::Full;
}

float PixelsPerMetre(float screenHeight, float fieldOfViewDegrees) {
  const float half = std::clamp(fieldOfViewDegrees, 1.f, 179.f) * 0.5f * 3.14159265f / 180.f;
  return screenHeight / (2.f * std::tan(half));
}

float SqrDistanceToBox(Vector3 p, const Bounds& b) {
  Vector3 d = glm::max(glm::abs(p - b.center) - b.extents, Vector3(0.f));
  return glm::dot(d, d);
}

}  // namespace engine
