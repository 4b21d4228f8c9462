/*
 * Builds and edits triangle meshes held in parallel arrays, where one index means the same vertex
 * in each. The shape makers append vertices and triangles through small helpers and end in Finish,
 * which settles the winding, then the bounds and version. A mesh with a remake function can drop
 * its arrays and have Restore fill them again, until MarkChanged ends that. Simplified and
 * MeshBuilder read the arrays of other meshes as they stand, so arrays that were let go must be
 * restored first.
 */
#include "engine/render/Mesh.h"

#include <array>
#include <cmath>
#include <set>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

// Makes every triangle wind clockwise seen from the side its vertex normals point to, so the
// shape builders below cannot get a face backwards.
void OrientTriangles(Mesh& m) {
  // Needs a normal for every vertex used. The cross product of a triangle's edges must not point
  // against its summed normals; swapping two corners reverses it. A triangle without area gives
  // zero and stays as it is.
  for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
    uint32_t a = m.triangles[i], b = m.triangles[i + 1], c = m.triangles[i + 2];
    Vector3 n = m.normals[a] + m.normals[b] + m.normals[c];
    Vector3 face = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    if (glm::dot(face, n) < 0.f) std::swap(m.triangles[i + 1], m.triangles[i + 2]);
  }
}

// Grows three arrays in step so they stay parallel. Colours are left empty, which counts as white.
uint32_t AddVertex(Mesh& m, Vector3 p, Vector3 n, Vector2 uv) {
  m.vertices.push_back(p);
  m.normals.push_back(n);
  m.uv.push_back(uv);
  return static_cast<uint32_t>(m.vertices.size() - 1);
}

// The corners go round the edge in either direction, since Finish settles the winding; the quad is
// split along a-c.
void AddQuad(Mesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  m.triangles.insert(m.triangles.end(), {a, b, c, a, c, d});
}

std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> m) {
  OrientTriangles(*m);
  m->MarkChanged();
  return m;
}

}  // namespace

void Mesh::RecalculateBounds() {
  // With no vertices there is no first one to start from, so the box goes back to its default.
  if (vertices.empty()) {
    bounds_ = Bounds();
    return;
  }
  Vector3 lo = vertices[0], hi = vertices[0];
  for (const Vector3& v : vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds_.SetMinMax(lo, hi);
}

void Mesh::OrientToNormals() { OrientTriangles(*this); }

bool Mesh::ReleaseArrays() {
  // Without a remake the data would be lost for good, so the arrays stay.
  if (!remake_ || released_) return false;
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<Vector3>().swap(vertices);
  std::vector<Vector3>().swap(normals);
  std::vector<Vector2>().swap(uv);
  std::vector<Color>().swap(colors);
  std::vector<uint32_t>().swap(triangles);
  released_ = true;
  return true;
}

// Leaves the bounds, version, remake and released flag alone, so a remake can use it inside
// Restore.
void Mesh::TakeArrays(Mesh&& from) {
  vertices = std::move(from.vertices);
  normals = std::move(from.normals);
  uv = std::move(from.uv);
  colors = std::move(from.colors);
  triangles = std::move(from.triangles);
}

bool Mesh::Restore() {
  if (!released_) return true;
  if (!remake_) return false;
  // The remake must not call MarkChanged on this mesh: that would clear remake_ while it is still
  // running.
  remake_(*this);
  released_ = false;
  return true;
}

// Takes directions from the winding, the reverse of OrientToNormals, so the winding must be right
// beforehand. The length of each cross product is twice the triangle's area, so larger faces pull
// harder on a shared vertex. The version stays the same until the caller uses MarkChanged.
void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vector3(0.f));
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    Vector3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);  // area-weighted
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vector3& n : normals) n = Vec::Normalized(n);
}

void Mesh::MarkChanged() {
  // The arrays are edited: they are the mesh now, and a remake would no longer give them.
  remake_ = nullptr;
  released_ = false;
  RecalculateBounds();
  ++version_;
}

// Works in three passes: sort vertices into clusters, re-point the triangles at clusters, then
// write each cluster out as one averaged vertex.
std::shared_ptr<Mesh> Mesh::Simplified(float cell) const {
  auto out = std::make_shared<Mesh>();
  out->name = name + " (far)";
  // The lower limit keeps a zero or negative cell from dividing by zero or flipping the grid.
  const float inv = 1.f / std::max(cell, 1e-4f);
  struct Cluster {
    Vector3 pos{0.f}, normal{0.f};
    Color color{0.f, 0.f, 0.f, 0.f};
    Vector2 uv{0.f};
    int n = 0;
  };
  std::unordered_map<uint64_t, uint32_t> index;  // by grid cube and facing
  std::vector<Cluster> clusters;
  // Old vertex index to cluster index. Clusters are written out in order, so this is also the new
  // vertex index.
  std::vector<uint32_t> of(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vector3 p = vertices[i];
    const Vector3 n = i < normals.size() ? normals[i] : Vec::up;
    const Vector3 a = glm::abs(n);
    const int axis = a.x >= a.y && a.x >= a.z ? 0 : (a.y >= a.z ? 1 : 2);
    // Gives 0 to 5: a normal of (0, -1, 0) has axis 1 and is negative, so 3. This keeps the two
    // sides of a thin wall from melting into one.
    const int facing = axis * 2 + (n[axis] < 0.f ? 1 : 0);
    // 20 bits a coordinate (a million cells each way) and 3 for the facing: no two cubes share a key.
    auto q = [&](float v) {
      // The shift by 524288 makes negative cells positive: with a cell of 0.5, -1.2 becomes
      // floor(-2.4) = -3, then 524285. Places beyond the grid are clamped into its border cells.
      return static_cast<uint64_t>(std::clamp(static_cast<int64_t>(std::floor(v * inv)) + (1 << 19), int64_t{0}, int64_t{(1 << 20) - 1}));
    };
    // Bits 43 to 62 hold x, 23 to 42 y, 3 to 22 z and 0 to 2 the facing.
    const uint64_t key = (q(p.x) << 43) | (q(p.y) << 23) | (q(p.z) << 3) | static_cast<uint64_t>(facing);
    auto [it, fresh] = index.try_emplace(key, static_cast<uint32_t>(clusters.size()));
    if (fresh) {
      clusters.emplace_back();
      // The first vertex alone sets the uv; a mean over a seam, of 0 and 1 say, would land in the
      // middle of the texture.
      clusters.back().uv = i < uv.size() ? uv[i] : Vector2(0.f);
    }
    // Taken only after emplace_back, which may move the clusters in memory.
    Cluster& c = clusters[it->second];
    c.pos += p;
    c.normal += n;
    const Color col = i < colors.size() ? colors[i] : Color::white();
    c.color = Color(c.color.r + col.r, c.color.g + col.g, c.color.b + col.b, c.color.a + col.a);
    ++c.n;
    of[i] = it->second;
  }
  std::set<std::array<uint32_t, 3>> seen;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    if (triangles[t] >= of.size() || triangles[t + 1] >= of.size() || triangles[t + 2] >= of.size()) continue;
    const uint32_t a = of[triangles[t]], b = of[triangles[t + 1]], c = of[triangles[t + 2]];
    // Two corners in one cluster leave a line or a point, with nothing to draw.
    if (a == b || b == c || a == c) continue;
    std::array<uint32_t, 3> k{a, b, c};
    // Only the key is sorted, so the same three corners match in any order while the triangle
    // itself keeps its winding. Of two opposite faces on the same corners, the first stays.
    std::sort(k.begin(), k.end());
    if (!seen.insert(k).second) continue;
    out->triangles.insert(out->triangles.end(), {a, b, c});
  }
  for (const Cluster& c : clusters) {
    // A cluster is made only for a vertex, so n is at least 1.
    const float w = 1.f / static_cast<float>(c.n);
    out->vertices.push_back(c.pos * w);
    // Normals in one cluster share their main axis and its sign, so they do not cancel out in the
    // sum.
    out->normals.push_back(Vec::Normalized(c.normal));
    out->uv.push_back(c.uv);
    out->colors.push_back(Color(c.color.r * w, c.color.g * w, c.color.b * w, c.color.a * w));
  }
  out->MarkChanged();
  return out;
}

std::shared_ptr<Mesh> Mesh::Box(Vector3 size) {
  auto m = std::make_shared<Mesh>();
  m->name = "Box";
  Vector3 h = size * 0.5f;
  // Each face: its normal and two in-plane axes; four corners with their own normals and uvs.
  const Vector3 faces[6][3] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  // Corners are not shared between faces, which gives 24 vertices and hard edges. For size (2, 4,
  // 6) h is (1, 2, 3), so the +X face has its centre at (1, 0, 0) and its first corner at (1, -2,
  // -3).
  for (const auto& f : faces) {
    Vector3 n = f[0], u = f[1], v = f[2];
    Vector3 c = n * h;
    Vector3 du = u * h, dv = v * h;
    uint32_t a = AddVertex(*m, c - du - dv, n, {0, 0});
    uint32_t b = AddVertex(*m, c + du - dv, n, {1, 0});
    uint32_t cc = AddVertex(*m, c + du + dv, n, {1, 1});
    uint32_t d = AddVertex(*m, c - du + dv, n, {0, 1});
    AddQuad(*m, a, b, cc, d);
  }
  return Finish(m);
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
  // Fewer than three sides would enclose no volume.
  segments = std::max(segments, 3);
  auto m = std::make_shared<Mesh>();
  m->name = "Cylinder";
  float hy = height * 0.5f;
  // Side: a ring at each end, the seam vertex doubled so the uvs wrap cleanly.
  for (int i = 0; i <= segments; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(segments);
    float a = t * 2.f * Mathf::PI;
    Vector3 n{std::cos(a), 0.f, std::sin(a)};
    AddVertex(*m, n * radius + Vector3(0, -hy, 0), n, {t, 0});
    AddVertex(*m, n * radius + Vector3(0, hy, 0), n, {t, 1});
  }
  for (int i = 0; i < segments; ++i) {
    // Each step round added a bottom vertex (even) and then a top one (odd): i = 1 gives the quad
    // 2, 4, 5, 3.
    uint32_t b = static_cast<uint32_t>(i * 2);
    AddQuad(*m, b, b + 2, b + 3, b + 1);
  }
  // Caps: a centre and a ring each, facing out along the axis.
  for (int side = 0; side < 2; ++side) {
    float y = side == 0 ? -hy : hy;
    Vector3 n{0, side == 0 ? -1.f : 1.f, 0};
    // Caps have vertices of their own because their normals run along the axis while the side's
    // point outwards.
    uint32_t centre = AddVertex(*m, {0, y, 0}, n, {0.5f, 0.5f});
    for (int i = 0; i < segments; ++i) {
      float a = static_cast<float>(i) / static_cast<float>(segments) * 2.f * Mathf::PI;
      Vector3 d{std::cos(a), 0.f, std::sin(a)};
      AddVertex(*m, d * radius + Vector3(0, y, 0), n, {0.5f + d.x * 0.5f, 0.5f + d.z * 0.5f});
    }
    for (int i = 0; i < segments; ++i) {
      uint32_t a = centre + 1 + static_cast<uint32_t>(i);
      // The modulo closes the ring: with 16 segments the last triangle joins ring vertex 15 to 0.
      // No doubled seam is needed, as cap uvs are a flat picture of the disc.
      uint32_t b = centre + 1 + static_cast<uint32_t>((i + 1) % segments);
      m->triangles.insert(m->triangles.end(), {centre, a, b});
    }
  }
  return Finish(m);
}

namespace {
// Latitude rows from the north pole (row 0) to the south pole; `yShift(row)` lifts a row, which
// turns a sphere into a capsule.
template <class Shift>
void LatLong(Mesh& m, float radius, int rows, int segments, Shift yShift) {
  // Indices start after whatever the mesh already holds.
  uint32_t first = static_cast<uint32_t>(m.vertices.size());
  for (int r = 0; r <= rows; ++r) {
    float phi = static_cast<float>(r) / static_cast<float>(rows) * Mathf::PI;
    for (int s = 0; s <= segments; ++s) {
      float t = static_cast<float>(s) / static_cast<float>(segments);
      float theta = t * 2.f * Mathf::PI;
      Vector3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      AddVertex(m, n * radius + Vector3(0, yShift(r), 0), n, {t, 1.f - static_cast<float>(r) / static_cast<float>(rows)});
    }
  }
  // Each row has one vertex more than there are segments, since the seam is doubled for the uvs.
  uint32_t stride = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r < rows; ++r) {
    for (int s = 0; s < segments; ++s) {
      uint32_t a = first + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(s);
      // Here a and b lie on the upper row, d and c below them. On row 0 a and b meet at the pole,
      // and on the last row c and d do.
      uint32_t b = a + 1, c = a + stride + 1, d = a + stride;
      bool northCap = r == 0, southCap = r == rows - 1;
      // At a pole the row shrinks to a point: one triangle per segment, not a degenerate quad.
      if (!northCap) m.triangles.insert(m.triangles.end(), {a, b, c});
      if (!southCap) m.triangles.insert(m.triangles.end(), {a, c, d});
    }
  }
}
}  // namespace

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int rings, int segments) {
  // A single row would be both north and south cap, and both triangles would be skipped.
  rings = std::max(rings, 2);
  segments = std::max(segments, 3);
  auto m = std::make_shared<Mesh>();
  m->name = "Sphere";
  LatLong(*m, radius, rings, segments, [](int) { return 0.f; });
  return Finish(m);
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  if (rings % 2) ++rings;  // an equator row to split at
  // Half the length of the straight side. Radius 0.5 and height 2 give 0.5, which puts the poles
  // at -1 and 1; a height below the diameter gives 0, a plain sphere.
  float half = std::max(height * 0.5f - radius, 0.f);
  auto m = std::make_shared<Mesh>();
  m->name = "Capsule";
  // Rows 0..rings/2 are the top cap (lifted), rows rings/2+1..rings+1 the bottom cap (lowered);
  // the band between the two equator rows is the straight side.
  int equator = rings / 2;
  uint32_t first = 0;
  int rows = rings + 1;
  for (int r = 0; r <= rows; ++r) {
    // The equator latitude is used twice: with 8 rings, rows 4 and 5 both have lat 4, one lifted
    // and one lowered. Both have level normals, so the side between them shades as straight.
    int lat = r <= equator ? r : r - 1;
    float phi = static_cast<float>(lat) / static_cast<float>(rings) * Mathf::PI;
    float y = r <= equator ? half : -half;
    for (int s = 0; s <= segments; ++s) {
      float t = static_cast<float>(s) / static_cast<float>(segments);
      float theta = t * 2.f * Mathf::PI;
      Vector3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      AddVertex(*m, n * radius + Vector3(0, y, 0), n, {t, 1.f - static_cast<float>(r) / static_cast<float>(rows)});
    }
  }
  uint32_t stride = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r < rows; ++r) {
    for (int s = 0; s < segments; ++s) {
      uint32_t a = first + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(s);
      uint32_t b = a + 1, c = a + stride + 1, d = a + stride;
      if (r != 0) m->triangles.insert(m->triangles.end(), {a, b, c});
      if (r != rows - 1) m->triangles.insert(m->triangles.end(), {a, c, d});
    }
  }
  return Finish(m);
}

std::shared_ptr<Mesh> Mesh::Plane(float width, float depth, float uvTiling) {
  auto m = std::make_shared<Mesh>();
  m->name = "Plane";
  float hx = width * 0.5f, hz = depth * 0.5f;
  Vector3 n = Vec::up;
  uint32_t a = AddVertex(*m, {-hx, 0, -hz}, n, {0, 0});
  uint32_t b = AddVertex(*m, {hx, 0, -hz}, n, {uvTiling, 0});
  uint32_t c = AddVertex(*m, {hx, 0, hz}, n, {uvTiling, uvTiling});
  uint32_t d = AddVertex(*m, {-hx, 0, hz}, n, {0, uvTiling});
  // Wound this way the edges' cross product points down, against the normals, so Finish swaps each
  // triangle's last two corners.
  AddQuad(*m, a, b, c, d);
  return Finish(m);
}

// Appends a placed copy of the part, filling gaps in its arrays with defaults so that all four
// vertex arrays stay the same length. The part's colours are multiplied by the given one, so white
// leaves them unchanged.
MeshBuilder& MeshBuilder::Add(const Mesh& part, const glm::mat4& local, Color color) {
  uint32_t base = static_cast<uint32_t>(mesh_.vertices.size());
  // The inverse transpose keeps normals square to surfaces under uneven scaling. It needs an
  // invertible matrix, so no axis may be scaled to zero.
  glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(local)));
  bool mirrored = glm::determinant(glm::mat3(local)) < 0.f;
  for (size_t i = 0; i < part.vertices.size(); ++i) {
    mesh_.vertices.push_back(Vector3(local * Vector4(part.vertices[i], 1.f)));
    mesh_.normals.push_back(i < part.normals.size() ? Vec::Normalized(normalMat * part.normals[i]) : Vec::up);
    mesh_.uv.push_back(i < part.uv.size() ? part.uv[i] : Vector2(0.f));
    Color c = i < part.colors.size() ? part.colors[i] : Color::white();
    mesh_.colors.push_back({c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a});
  }
  for (size_t i = 0; i + 2 < part.triangles.size(); i += 3) {
    // A mirroring placement turns faces inside out; swap two corners to keep them facing out.
    uint32_t a = part.triangles[i], b = part.triangles[i + 1], c = part.triangles[i + 2];
    // A scale of (-1, 1, 1) has determinant -1 and comes here.
    if (mirrored) std::swap(b, c);
    mesh_.triangles.insert(mesh_.triangles.end(), {base + a, base + b, base + c});
  }
  // Keeps bounds() right between calls, at the price of a pass over all the vertices gathered so
  // far.
  mesh_.RecalculateBounds();
  any_ = true;
  return *this;
}

MeshBuilder& MeshBuilder::Add(const Mesh& part, Vector3 position, Quaternion rotation, Vector3 scale, Color color) {
  // Applied right to left: scale, turn, then move. Unturned, (1, 0, 0) scaled by 2 and moved by
  // (5, 0, 0) ends at (7, 0, 0).
  glm::mat4 m = glm::translate(glm::mat4(1.f), position) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.f), scale);
  return Add(part, m, color);
}

std::shared_ptr<Mesh> MeshBuilder::Build(const std::string& name) const {
  // A copy, so the builder can go on adding without changing meshes already built.
  auto m = std::make_shared<Mesh>(mesh_);
  m->name = name;
  m->MarkChanged();
  return m;
}

Bounds TransformBounds(const glm::mat4& m, const Bounds& b) {
  // Centre moves with the matrix; the extents grow by the absolute rotation-scale part.
  Vector3 c = Vector3(m * Vector4(b.center, 1.f));
  glm::mat3 a(m);
  Vector3 e(0.f);
  // Absolute values stop opposite signs from shrinking the box. A quarter turn about Y takes
  // extents (1, 2, 3) to (3, 2, 1); an eighth turn takes (1, 1, 1) to about (1.41, 1, 1.41), which
  // encloses the turned box.
  for (int col = 0; col < 3; ++col) e += glm::abs(a[col]) * b.extents[col];
  Bounds out;
  out.center = c;
  out.extents = e;
  return out;
}

}  // namespace engine
