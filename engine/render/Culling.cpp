#include "engine/render/Culling.h"

#include <algorithm>
#include <bit>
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

PixelBox Enclosing(const PixelBox& a, const PixelBox& b) {
  return PixelBox{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void JoinBoxes(std::vector<PixelBox>& boxes, long joinCost, size_t most) {
  while (boxes.size() > 1) {
    size_t bi = 0, bj = 1;
    long best = std::numeric_limits<long>::max();
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const long extra = Enclosing(boxes[i], boxes[j]).area() - boxes[i].area() - boxes[j].area();
        if (extra < best) {
          best = extra;
          bi = i;
          bj = j;
        }
      }
    if (best > joinCost && boxes.size() <= most) break;
    boxes[bi] = Enclosing(boxes[bi], boxes[bj]);
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(bj));
  }
}

PixelBox Overlap(const PixelBox& a, const PixelBox& b) {
  PixelBox o{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  return o.empty() ? PixelBox{} : o;
}

std::vector<PixelBox> ApartBoxes(const std::vector<PixelBox>& boxes) {
  std::vector<PixelBox> out, pieces, left;
  for (const PixelBox& box : boxes) {
    if (box.empty()) continue;
    pieces.assign(1, box);
    // What each box kept so far leaves of the pieces: up to four strips round the shared part.
    for (const PixelBox& kept : out) {
      left.clear();
      for (const PixelBox& p : pieces) {
        const PixelBox o = Overlap(p, kept);
        if (o.empty()) {
          left.push_back(p);
          continue;
        }
        for (const PixelBox& strip : {PixelBox{p.x0, p.y0, p.x1, o.y0}, PixelBox{p.x0, o.y1, p.x1, p.y1},
                                      PixelBox{p.x0, o.y0, o.x0, o.y1}, PixelBox{o.x1, o.y0, p.x1, o.y1}})
          if (!strip.empty()) left.push_back(strip);
      }
      pieces.swap(left);
    }
    out.insert(out.end(), pieces.begin(), pieces.end());
  }
  return out;
}

bool ScreenBoxOf(const Bounds& b, const glm::mat4& viewProjection, int width, int height, PixelBox& out) {
  std::vector<Vector3> corners;
  corners.reserve(8);
  for (int k = 0; k < 8; ++k)
    corners.push_back(b.center + b.extents * Vector3(k & 1 ? 1.f : -1.f, k & 2 ? 1.f : -1.f, k & 4 ? 1.f : -1.f));
  return ScreenBoxOf(corners, viewProjection, width, height, out);
}

bool ScreenBoxOf(const std::vector<Vector3>& points, const glm::mat4& viewProjection, int width, int height, PixelBox& out) {
  if (points.empty()) return false;
  Vector2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const Vector3& p : points) {
    const Vector4 q = viewProjection * Vector4(p, 1.f);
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

Detail DetailFor(float size, float distance, float pixelsPerMetre, bool hasStandIn, const DetailLimits& limits, bool hasFar) {
  const float pixels = size * pixelsPerMetre / std::max(distance, 1e-3f);
  if (pixels < limits.hiddenPixels) return Detail::Hidden;
  // The far look only ever in the stand-in's place, whatever the limits.
  if (pixels < limits.standInPixels && hasStandIn) return hasFar && pixels < limits.farPixels ? Detail::Far : Detail::StandIn;
  return Detail::Full;
}

float PixelsPerMetre(float screenHeight, float fieldOfViewDegrees) {
  const float half = std::clamp(fieldOfViewDegrees, 1.f, 179.f) * 0.5f * 3.14159265f / 180.f;
  return screenHeight / (2.f * std::tan(half));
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

void OccluderRaster::Begin(const glm::mat4& viewProjection, Vector3 eye, float near, int cols, int rows) {
  vp_ = viewProjection;
  eye_ = eye;
  near_ = near;
  // The line of sight through a point of the grid, scaled to one unit of depth: affine in the
  // point (the view's forward plus its share of the right and up).
  const glm::mat4 inv = glm::inverse(viewProjection);
  auto ray = [&](float x, float y) {
    const Vector4 h = inv * Vector4(x, y, 0.f, 1.f);
    const Vector3 d = Vector3(h) / h.w - eye;
    const float w = (viewProjection * Vector4(eye + d, 1.f)).w;
    return std::fabs(w) > 1e-12f ? d / w : d;
  };
  ray0_ = ray(-1.f, -1.f);
  rayX_ = (ray(1.f, -1.f) - ray0_) / static_cast<float>(std::max(cols, 1));
  rayY_ = (ray(-1.f, 1.f) - ray0_) / static_cast<float>(std::max(rows, 1));
  cols_ = std::max(cols, 1);
  rows_ = std::max(rows, 1);
  any_ = false;
  depth_.assign(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), std::numeric_limits<float>::infinity());
  spanLo_.resize(static_cast<size_t>(rows_) + 1);
  spanHi_.resize(static_cast<size_t>(rows_) + 1);
}

namespace {

Vector3 Corner(const OccluderBox& b, int c) {
  return b.centre + b.axes[0] * (c & 1 ? b.half.x : -b.half.x) + b.axes[1] * (c & 2 ? b.half.y : -b.half.y) +
         b.axes[2] * (c & 4 ? b.half.z : -b.half.z);
}

// Convex hull of the points, anticlockwise (Andrew's monotone chain); `n` in, the hull's size out.
int Hull(Vector2* p, int n, Vector2* out) {
  std::sort(p, p + n, [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  int k = 0;
  for (int i = 0; i < n; ++i) {
    while (k >= 2 && cross(out[k - 2], out[k - 1], p[i]) <= 0.f) --k;
    out[k++] = p[i];
  }
  for (int i = n - 2, t = k + 1; i >= 0; --i) {
    while (k >= t && cross(out[k - 2], out[k - 1], p[i]) <= 0.f) --k;
    out[k++] = p[i];
  }
  return std::max(k - 1, 0);
}

}  // namespace

void OccluderRaster::Add(const OccluderBox& inner, const OccluderBox& outer) {
  if (depth_.empty()) return;
  Vector2 pts[8], hull[17];
  for (int c = 0; c < 8; ++c) {
    const Vector4 clip = vp_ * Vector4(Corner(inner, c), 1.f);
    if (clip.w <= near_) return;
    pts[c] = Vector2((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(cols_),
                     (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(rows_));
  }
  // The planes of the faces of the occluder itself that face the eye: a line of sight comes into it
  // at the farthest of them.
  Vector4 front[3];
  int fronts = 0;
  for (int i = 0; i < 3; ++i) {
    const float e = glm::dot(eye_ - outer.centre, outer.axes[i]);
    if (std::fabs(e) <= outer.half[i]) continue;
    const Vector3 nrm = outer.axes[i] * (e > 0.f ? 1.f : -1.f);
    front[fronts++] = Vector4(nrm, glm::dot(nrm, outer.centre) + outer.half[i] - glm::dot(nrm, eye_));
  }
  if (fronts == 0) return;
  // Depth (along the view) at which the line of sight through grid point (x, y) comes in.
  auto entry = [&](int x, int y) {
    const Vector3 d = ray0_ + rayX_ * static_cast<float>(x) + rayY_ * static_cast<float>(y);
    float t = 0.f;
    for (int f = 0; f < fronts; ++f) {
      const float along = glm::dot(Vector3(front[f]), d);
      if (along >= 0.f) return std::numeric_limits<float>::infinity();
      t = std::max(t, front[f].w / along);
    }
    return t;
  };
  const int n = Hull(pts, 8, hull);
  if (n < 3) return;
  // The outline's span on each line between rows of cells; a cell is covered where the spans of
  // its top and bottom lines both hold it (the outline is convex).
  float lo = hull[0].y, hi = hull[0].y;
  for (int i = 1; i < n; ++i) {
    lo = std::min(lo, hull[i].y);
    hi = std::max(hi, hull[i].y);
  }
  const int r0 = std::max(0, static_cast<int>(std::ceil(lo))), r1 = std::min(rows_, static_cast<int>(std::floor(hi)));
  if (r1 - r0 < 1) return;
  for (int r = r0; r <= r1; ++r) {
    const float y = static_cast<float>(r);
    float a = std::numeric_limits<float>::infinity(), b = -a;
    for (int i = 0; i < n; ++i) {
      const Vector2 p = hull[i], q = hull[(i + 1) % n];
      if ((p.y - y) * (q.y - y) > 0.f) continue;
      if (p.y == q.y) {
        a = std::min({a, p.x, q.x});
        b = std::max({b, p.x, q.x});
        continue;
      }
      const float x = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
      a = std::min(a, x);
      b = std::max(b, x);
    }
    spanLo_[static_cast<size_t>(r)] = a;
    spanHi_[static_cast<size_t>(r)] = b;
  }
  // Over a cell the depth at which its lines of sight come in is greatest at one of its corners
  // (one over it is affine across a face), so a cell takes the farthest of its four.
  entry_.resize(static_cast<size_t>(cols_) + 1);
  for (int r = r0; r < r1; ++r) {
    const float a = std::max(spanLo_[static_cast<size_t>(r)], spanLo_[static_cast<size_t>(r) + 1]);
    const float b = std::min(spanHi_[static_cast<size_t>(r)], spanHi_[static_cast<size_t>(r) + 1]);
    const int c0 = std::max(0, static_cast<int>(std::ceil(a))), c1 = std::min(cols_, static_cast<int>(std::floor(b)));
    if (c1 <= c0) continue;
    for (int c = c0; c <= c1; ++c) entry_[static_cast<size_t>(c)] = std::max(entry(c, r), entry(c, r + 1));
    for (int c = c0; c < c1; ++c) {
      const float far = std::max(entry_[static_cast<size_t>(c)], entry_[static_cast<size_t>(c) + 1]);
      float& d = depth_[static_cast<size_t>(r) * static_cast<size_t>(cols_) + static_cast<size_t>(c)];
      d = std::min(d, far);
      any_ = true;
    }
  }
}

bool OccluderRaster::Fit(const Vector4 (&clip)[8], Footprint& out) const {
  out.nearest = std::numeric_limits<float>::infinity();
  out.lo = Vector2(out.nearest);
  out.hi = Vector2(-out.nearest);
  for (const Vector4& c : clip) {
    if (c.w <= near_) return false;
    out.nearest = std::min(out.nearest, c.w);
    const float inv = 1.f / c.w;
    const Vector2 at((c.x * inv * 0.5f + 0.5f) * static_cast<float>(cols_), (c.y * inv * 0.5f + 0.5f) * static_cast<float>(rows_));
    out.lo = glm::min(out.lo, at);
    out.hi = glm::max(out.hi, at);
  }
  return true;
}

bool OccluderRaster::Project(const Bounds& b, Footprint& out) const {
  // The corners' clip positions from the centre's and the three half sides'.
  const Vector4 centre = vp_ * Vector4(b.center, 1.f);
  const Vector4 ax = vp_[0] * b.extents.x, ay = vp_[1] * b.extents.y, az = vp_[2] * b.extents.z;
  Vector4 clip[8];
  for (int c = 0; c < 8; ++c) clip[c] = centre + (c & 1 ? ax : -ax) + (c & 2 ? ay : -ay) + (c & 4 ? az : -az);
  return Fit(clip, out);
}

bool OccluderRaster::Project(const OccluderBox& b, Footprint& out) const {
  Vector4 clip[8];
  for (int c = 0; c < 8; ++c) clip[c] = vp_ * Vector4(Corner(b, c), 1.f);
  return Fit(clip, out);
}

bool OccluderRaster::Hides(const Footprint& f) const {
  if (!any_) return false;
  // The cells it can reach on screen (what lies off it is not seen).
  const int c0 = std::max(0, static_cast<int>(std::floor(f.lo.x))), c1 = std::min(cols_ - 1, static_cast<int>(std::floor(f.hi.x)));
  const int r0 = std::max(0, static_cast<int>(std::floor(f.lo.y))), r1 = std::min(rows_ - 1, static_cast<int>(std::floor(f.hi.y)));
  if (c0 > c1 || r0 > r1) return false;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c)
      if (!(depth_[static_cast<size_t>(r) * static_cast<size_t>(cols_) + static_cast<size_t>(c)] < f.nearest)) return false;
  return true;
}

bool OccluderRaster::Hides(const Bounds& b) const {
  Footprint f;
  return any_ && Project(b, f) && Hides(f);
}

int OccluderRaster::coveredCells() const {
  int n = 0;
  for (float d : depth_) n += std::isfinite(d) ? 1 : 0;
  return n;
}

void Occlusion::Begin(const std::vector<OccluderBox>& boxes, Vector3 eye, const glm::mat4& viewProjection, float near,
                      float minDistance, float pixelsPerMetre, float minPixels, int maxVolumes, int maxRaster,
                      float margin) {
  volumes_.clear();
  scratch_.clear();
  const Frustum view(viewProjection);
  for (const OccluderBox& box : boxes) {
    Bounds around;
    around.center = box.centre;
    for (int i = 0; i < 3; ++i) around.extents += glm::abs(box.axes[i]) * box.half[i];
    if (!view.Sees(around)) continue;
    const Vector3 h = box.half;
    const float across = 2.f * std::max({h.x, h.y, h.z});
    if (across * pixelsPerMetre < minPixels * std::sqrt(SqrDistanceToBox(eye, around))) continue;
    // How much of the view it takes: its faces' area over its distance squared.
    const float area = h.x * h.y + h.y * h.z + h.x * h.z;
    const Vector3 to = box.centre - eye;
    scratch_.push_back({area / std::max(glm::dot(to, to), 1e-3f), {}, &box});
  }
  std::sort(scratch_.begin(), scratch_.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  const size_t wantVolumes = static_cast<size_t>(std::clamp(maxVolumes, 0, 64));
  const size_t wantRaster = static_cast<size_t>(std::max(maxRaster, 0));
  raster_.Begin(viewProjection, eye, near, kCols, kRows);
  std::fill(std::begin(tiles_), std::end(tiles_), uint64_t{0});
  rastered_ = false;
  size_t rastered = 0;
  OcclusionVolume v;
  for (const Candidate& c : scratch_) {
    if (volumes_.size() >= wantVolumes && rastered >= wantRaster) break;
    if (!v.Build(*c.box, eye, margin, minDistance)) continue;
    OccluderBox inner = *c.box;
    inner.half -= Vector3(margin);
    if (volumes_.size() < wantVolumes) {
      Taken t{v, {}};
      if (!raster_.Project(inner, t.at)) t.at = {Vector2(-std::numeric_limits<float>::infinity()),
                                                 Vector2(std::numeric_limits<float>::infinity()), 0.f};
      // The tiles its rectangle reaches (all, where it reaches behind the eye).
      const int x0 = TileOf(t.at.lo.x, kCols), x1 = TileOf(t.at.hi.x, kCols);
      const int y0 = TileOf(t.at.lo.y, kRows), y1 = TileOf(t.at.hi.y, kRows);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) tiles_[y * kTiles + x] |= uint64_t{1} << volumes_.size();
      volumes_.push_back(t);
    }
    if (rastered < wantRaster) {
      raster_.Add(inner, *c.box);
      rastered_ = true;
      ++rastered;
    }
  }
}

bool Occlusion::Hidden(const Bounds& b) const {
  if (volumes_.empty() && !rastered_) return false;
  OccluderRaster::Footprint f;
  if (!raster_.Project(b, f)) return false;
  // Hidden by one only if it lands within its occluder's rectangle on screen, farther off: only
  // those whose rectangle reaches the tile of its corner are looked at.
  for (uint64_t m = tiles_[TileOf(f.lo.y, kRows) * kTiles + TileOf(f.lo.x, kCols)]; m; m &= m - 1) {
    const Taken& t = volumes_[static_cast<size_t>(std::countr_zero(m))];
    if (f.nearest < t.at.nearest || f.lo.x < t.at.lo.x || f.lo.y < t.at.lo.y || f.hi.x > t.at.hi.x || f.hi.y > t.at.hi.y)
      continue;
    if (t.volume.Hides(b)) return true;
  }
  return rastered_ && raster_.Hides(f);
}

float NearCornerDistance(float near, float tanHalfFov, float aspect) {
  return near * std::sqrt(1.f + tanHalfFov * tanHalfFov * (1.f + aspect * aspect));
}

PixelBox SkyBoxOver(const std::vector<GroundRect>& grounds, const glm::mat4& dirInverse, Vector3 eye, float near,
                    float far, int width, int height, float margin, int cols, int rows) {
  const PixelBox all{0, 0, width, height};
  if (grounds.empty() || grounds.size() > 32 || cols < 1 || rows < 1 || width < 1 || height < 1 || !(far > near))
    return all;
  // Each grid corner's line of sight: the grounds it comes down onto, a bit each. The covered part
  // of a ground (its rectangle between two view depths) is convex on the plane, and so is its
  // picture on screen: a cell whose four corners lie in it lies in it whole.
  const float sLo = std::clamp(1.5f * near / far, 0.f, 1.f), sHi = 0.9f;
  std::vector<uint32_t> onto(static_cast<size_t>(cols + 1) * static_cast<size_t>(rows + 1), 0u);
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= cols; ++i) {
      const Vector4 f4 = dirInverse * Vector4(-1.f + 2.f * static_cast<float>(i) / static_cast<float>(cols),
                                              -1.f + 2.f * static_cast<float>(j) / static_cast<float>(rows), 1.f, 1.f);
      if (!(std::abs(f4.w) > 1e-12f)) continue;
      const Vector3 f = Vector3(f4) / f4.w;  // to the far plane's point
      uint32_t bits = 0;
      for (size_t g = 0; g < grounds.size(); ++g) {
        const GroundRect& r = grounds[g];
        if (!(eye.y > r.y) || !(f.y < 0.f)) continue;
        const float s = (r.y - eye.y) / f.y;  // the share of the way to the far plane
        if (!(s >= sLo && s <= sHi)) continue;
        const float x = eye.x + s * f.x, z = eye.z + s * f.z;
        if (x >= r.lo.x + margin && x <= r.hi.x - margin && z >= r.lo.y + margin && z <= r.hi.y - margin)
          bits |= 1u << g;
      }
      onto[static_cast<size_t>(j) * static_cast<size_t>(cols + 1) + static_cast<size_t>(i)] = bits;
    }
  PixelBox box{width, height, 0, 0};
  auto at = [&](int i, int j) { return onto[static_cast<size_t>(j) * static_cast<size_t>(cols + 1) + static_cast<size_t>(i)]; };
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      if ((at(i, j) & at(i + 1, j) & at(i, j + 1) & at(i + 1, j + 1)) != 0u) continue;
      // The pixels whose centres the cell holds, edges included.
      box.x0 = std::min(box.x0, static_cast<int>(std::floor(static_cast<float>(i) * width / cols)));
      box.x1 = std::max(box.x1, static_cast<int>(std::ceil(static_cast<float>(i + 1) * width / cols)));
      box.y0 = std::min(box.y0, static_cast<int>(std::floor(static_cast<float>(j) * height / rows)));
      box.y1 = std::max(box.y1, static_cast<int>(std::ceil(static_cast<float>(j + 1) * height / rows)));
    }
  if (box.empty()) return PixelBox{};
  return Overlap(box, all);
}

}  // namespace engine
