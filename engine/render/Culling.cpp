#include "engine/render/Culling.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

CasterHull CasterHull::Of(const std::vector<Vector3>& vertices, const Bounds& local, const glm::mat4& m, float grow) {
  CasterHull h;
  h.grow = grow;
  if (!vertices.empty() && vertices.size() <= 256) {
    h.points.reserve(vertices.size());
    for (const Vector3& v : vertices) h.points.push_back(Vector3(m * Vector4(v, 1.f)));
    return h;
  }
  for (int k = 0; k < 8; ++k) {
    const Vector3 corner = local.center + local.extents * Vector3(k & 1 ? 1.f : -1.f, k & 2 ? 1.f : -1.f, k & 4 ? 1.f : -1.f);
    h.points.push_back(Vector3(m * Vector4(corner, 1.f)));
  }
  return h;
}

void JoinBoxes(std::vector<PixelBox>& boxes, long joinCost, size_t most) {
  auto joined = [](const PixelBox& a, const PixelBox& b) {
    return PixelBox{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
  };
  while (boxes.size() > 1) {
    size_t bi = 0, bj = 1;
    long best = std::numeric_limits<long>::max();
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const long extra = joined(boxes[i], boxes[j]).area() - boxes[i].area() - boxes[j].area();
        if (extra < best) {
          best = extra;
          bi = i;
          bj = j;
        }
      }
    if (best > joinCost && boxes.size() <= most) break;
    boxes[bi] = joined(boxes[bi], boxes[bj]);
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(bj));
  }
}

bool ScreenBoxOf(const Bounds& b, const glm::mat4& viewProjection, int width, int height, PixelBox& out) {
  Vector2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (int k = 0; k < 8; ++k) {
    const Vector3 corner = b.center + b.extents * Vector3(k & 1 ? 1.f : -1.f, k & 2 ? 1.f : -1.f, k & 4 ? 1.f : -1.f);
    const Vector4 q = viewProjection * Vector4(corner, 1.f);
    if (q.w <= 1e-4f) return false;
    const Vector2 px = (Vector2(q) / q.w * 0.5f + 0.5f) * Vector2(static_cast<float>(width), static_cast<float>(height));
    lo = glm::min(lo, px);
    hi = glm::max(hi, px);
  }
  auto clampTo = [](float v, int n) { return static_cast<int>(std::clamp(v, 0.f, static_cast<float>(n))); };
  out = PixelBox{clampTo(std::floor(lo.x) - 2.f, width), clampTo(std::floor(lo.y) - 2.f, height),
                 clampTo(std::ceil(hi.x) + 2.f, width), clampTo(std::ceil(hi.y) + 2.f, height)};
  return true;
}

std::vector<PixelBox> ShadowFallBoxes(const std::vector<CasterHull>& casters, const glm::mat4& sunViewProjection, int sunPixels, float groundY,
                                      const glm::mat4& viewProjection, int width, int height) {
  std::vector<PixelBox> boxes;
  if (casters.empty() || width <= 0 || height <= 0 || sunPixels <= 0) return boxes;
  const std::vector<PixelBox> whole{{0, 0, width, height}};
  const glm::mat4 inv = glm::inverse(sunViewProjection);
  auto world = [&](float x, float y, float z) {
    const Vector4 p = inv * Vector4(x, y, z, 1.f);
    return Vector3(p) / p.w;
  };
  // The way the sunlight travels, and a texel's size on the ground.
  const Vector3 along = world(0.f, 0.f, 1.f) - world(0.f, 0.f, -1.f);
  if (!(along.y < -1e-4f * glm::length(along))) return whole;
  const float texel = glm::length(world(2.f / static_cast<float>(sunPixels), 0.f, 0.f) - world(0.f, 0.f, 0.f));
  const Vector2 size(static_cast<float>(width), static_cast<float>(height));
  // How far a point moved by up to `r` metres can move on screen, from the rows of the matrix.
  auto rowLength = [&](int row) { return glm::length(Vector3(viewProjection[0][row], viewProjection[1][row], viewProjection[2][row])); };
  const float rowX = rowLength(0), rowY = rowLength(1), rowW = rowLength(3);
  for (const CasterHull& c : casters) {
    // A surface is darkened by a texel the caster drew where it lies deeper than the caster for the
    // sun, and its comparisons read up to a texel and a half from its own place in the picture: so
    // it lies on the caster's way down the sunlight, give or take a disc of about two texels across
    // the sunlight (and what the drawn look may stick out): within a ball of `r` of that way.
    const float r = 2.25f * texel + c.grow;
    // The box of the points on screen, then grown by what the ball can add at the nearest of them
    // and the farthest out from the middle (each a bound for the whole hull between them).
    Vector2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max()), outmost(0.f);
    float nearest = std::numeric_limits<float>::max();
    auto add = [&](Vector3 p) {
      const Vector4 q = viewProjection * Vector4(p, 1.f);
      nearest = std::min(nearest, q.w);
      if (q.w <= 1e-4f) return;
      const Vector2 ndc = Vector2(q) / q.w;
      lo = glm::min(lo, ndc);
      hi = glm::max(hi, ndc);
      outmost = glm::max(outmost, glm::abs(ndc));
    };
    // Each point, and where the sunlight carries it down to the lowest surface.
    const float floorY = groundY - r;
    for (const Vector3& p : c.points) {
      add(p);
      if (p.y > floorY) add(p + along * ((floorY - p.y) / along.y));
    }
    if (c.points.empty()) continue;
    const float w = nearest - r * rowW;
    if (w <= 1e-4f) return whole;  // reaches behind the camera
    const Vector2 pad = Vector2(r * rowX + outmost.x * r * rowW, r * rowY + outmost.y * r * rowW) / w;
    lo = (lo - pad) * 0.5f * size + 0.5f * size;
    hi = (hi + pad) * 0.5f * size + 0.5f * size;
    if (hi.x < 0.f || hi.y < 0.f || lo.x > size.x || lo.y > size.y) continue;
    // Two pixels more all round, within the picture.
    auto clampTo = [](float v, int n) { return static_cast<int>(std::clamp(v, 0.f, static_cast<float>(n))); };
    PixelBox b{clampTo(std::floor(lo.x) - 2.f, width), clampTo(std::floor(lo.y) - 2.f, height),
               clampTo(std::ceil(hi.x) + 2.f, width), clampTo(std::ceil(hi.y) + 2.f, height)};
    if (!b.empty()) boxes.push_back(b);
  }
  // Each box is a pass over the static world.
  JoinBoxes(boxes, static_cast<long>(width) * height / 32, 4);
  return boxes;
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
