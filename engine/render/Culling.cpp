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

namespace engine {

OccluderBox OccluderBox::Turned(Vector3 centre, Vector3 size, float yawDegrees, unsigned drawn) {
  OccluderBox b;
  const float a = yawDegrees * 3.14159265f / 180.f;
  b.centre = centre;
  b.axes[0] = Vector3(std::cos(a), 0.f, -std::sin(a));
  b.axes[1] = Vector3(0.f, 1.f, 0.f);
  b.axes[2] = Vector3(std::sin(a), 0.f, std::cos(a));
  b.half = size * 0.5f;
  b.drawn = drawn;
  return b;
}

OccluderBox OccluderBox::Placed(const glm::mat4& m) const {
  OccluderBox b = *this;
  b.centre = Vector3(m * Vector4(centre, 1.f));
  const glm::mat3 m3(m);
  for (int i = 0; i < 3; ++i) {
    const Vector3 along = m3 * axes[i];
    const float scale = glm::length(along);
    b.axes[i] = scale > 1e-12f ? along / scale : axes[i];
    b.half[i] = half[i] * scale;
  }
  return b;
}

bool OcclusionVolume::Build(const OccluderBox& box, Vector3 eye, float margin, float minDistance) {
  count = 0;
  const Vector3 d = eye - box.centre;
  float e[3];
  unsigned facing = 0;  // the faces of the box itself that face the eye
  Vector3 outside(0.f);
  for (int i = 0; i < 3; ++i) {
    e[i] = glm::dot(d, box.axes[i]);
    if (e[i] > box.half[i]) facing |= 1u << (2 * i + 1);
    if (e[i] < -box.half[i]) facing |= 1u << (2 * i);
    outside[i] = std::max(std::fabs(e[i]) - box.half[i], 0.f);
  }
  // A line of sight into the box comes in through a face that faces the eye: all of those must be
  // drawn, and far enough off not to be clipped by the near plane.
  if (facing == 0 || (facing & ~box.drawn) != 0) return false;
  if (glm::dot(outside, outside) < minDistance * minDistance) return false;
  const Vector3 h = box.half - Vector3(margin);
  if (h.x <= 0.f || h.y <= 0.f || h.z <= 0.f) return false;
  bool front[6];
  for (int i = 0; i < 3; ++i) {
    front[2 * i] = e[i] < -h[i];
    front[2 * i + 1] = e[i] > h[i];
  }
  // Past every face of the shrunk box that faces the eye...
  for (int i = 0; i < 3; ++i)
    for (int side = 0; side < 2; ++side) {
      if (!front[2 * i + side]) continue;
      const float s = side ? 1.f : -1.f;
      planes[count++] = Vector4(-s * box.axes[i], s * glm::dot(box.axes[i], box.centre) + h[i]);
    }
  // ...and within the planes through the eye and the edges of its outline (between a face that
  // faces the eye and one that does not).
  for (int k = 0; k < 3; ++k) {
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    for (int si = 0; si < 2; ++si)
      for (int sj = 0; sj < 2; ++sj) {
        if (front[2 * i + si] == front[2 * j + sj]) continue;
        const Vector3 p0 = box.centre + box.axes[i] * ((si ? 1.f : -1.f) * h[i]) + box.axes[j] * ((sj ? 1.f : -1.f) * h[j]);
        Vector3 n = glm::cross(box.axes[k], p0 - eye);
        float w = -glm::dot(n, eye);
        if (glm::dot(n, box.centre) + w < 0.f) {
          n = -n;
          w = -w;
        }
        planes[count++] = Vector4(n, w);
      }
  }
  return count > 0;
}

bool OcclusionVolume::Hides(const Bounds& b) const {
  for (int i = 0; i < count; ++i) {
    const Vector3 n(planes[i]);
    if (glm::dot(n, b.center) + planes[i].w - glm::dot(glm::abs(n), b.extents) < 0.f) return false;
  }
  return count > 0;
}

void Occlusion::Begin(const std::vector<OccluderBox>& boxes, Vector3 eye, const Frustum& view, float minDistance,
                      float pixelsPerMetre, float minPixels, int maxVolumes, float margin) {
  volumes_.clear();
  scratch_.clear();
  OcclusionVolume v;
  for (const OccluderBox& box : boxes) {
    Bounds around;
    around.center = box.centre;
    for (int i = 0; i < 3; ++i) around.extents += glm::abs(box.axes[i]) * box.half[i];
    if (!view.Sees(around)) continue;
    const Vector3 h = box.half;
    const float across = 2.f * std::max({h.x, h.y, h.z});
    if (across * pixelsPerMetre < minPixels * std::sqrt(SqrDistanceToBox(eye, around))) continue;
    if (!v.Build(box, eye, margin, minDistance)) continue;
    // How much of the view it takes: its faces' area over its distance squared.
    const float area = h.x * h.y + h.y * h.z + h.x * h.z;
    const Vector3 to = box.centre - eye;
    scratch_.emplace_back(area / std::max(glm::dot(to, to), 1e-3f), v);
  }
  const size_t n = std::min(scratch_.size(), static_cast<size_t>(std::max(maxVolumes, 0)));
  std::partial_sort(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(n), scratch_.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < n; ++i) volumes_.push_back(scratch_[i].second);
}

bool Occlusion::Hidden(const Bounds& b) const {
  for (const OcclusionVolume& v : volumes_)
    if (v.Hides(b)) return true;
  return false;
}

float NearCornerDistance(float near, float tanHalfFov, float aspect) {
  return near * std::sqrt(1.f + tanHalfFov * tanHalfFov * (1.f + aspect * aspect));
}

}  // namespace engine
