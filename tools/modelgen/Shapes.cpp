/*
 * Builds the meshes, materials and nodes that the model generators put together. Prism does the
 * work for BevelBox, Arch and Plate, which only draw an outline and hand it over, while Lathe,
 * WheelDisc and CornerBox lay out their own vertices and colours. The mesh makers finish by
 * orienting the triangles to the normals and marking the mesh changed. Prism leaves the colours
 * empty, so Paint, when used, must come before BakeShade, which darkens whatever colours it finds.
 * AddMaterial and AddNode append to a model and return indices, which PartsModel uses to hang
 * meshes under one root.
 */
#include "tools/modelgen/Shapes.h"

#include <algorithm>
#include <cmath>

namespace modelgen {
namespace {

// Twice the signed area of the triangle o, a, b: positive when it turns counter-clockwise, zero
// when the points lie in line.
float Cross2(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The triangle must be counter-clockwise. A point on an edge counts as inside, so an ear that only
// touches another corner is refused too.
bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  return Cross2(a, b, p) >= 0.f && Cross2(b, c, p) >= 0.f && Cross2(c, a, p) >= 0.f;
}

// Triangles of a simple counter-clockwise outline, by cutting off ears.
std::vector<int> Triangulate(const std::vector<Vector2>& pts) {
  // Holds the corners not yet cut off, as indices into `pts`. Each cut takes one corner and adds
  // one triangle, so a simple outline of n corners ends with n - 2 triangles: six corners give
  // four.
  std::vector<int> left(pts.size()), out;
  for (size_t i = 0; i < pts.size(); ++i) left[i] = static_cast<int>(i);
  int guard = 0;
  while (left.size() > 3 && guard++ < 10000) {
    bool cut = false;
    for (size_t i = 0; i < left.size(); ++i) {
      int a = left[(i + left.size() - 1) % left.size()], b = left[i], c = left[(i + 1) % left.size()];
      const Vector2 &pa = pts[static_cast<size_t>(a)], &pb = pts[static_cast<size_t>(b)], &pc = pts[static_cast<size_t>(c)];
      if (Cross2(pa, pb, pc) <= 1e-9f) continue;  // a reflex corner is no ear
      bool clear = true;
      for (int k : left)
        if (k != a && k != b && k != c && InTriangle(pts[static_cast<size_t>(k)], pa, pb, pc)) {
          clear = false;
          break;
        }
      if (!clear) continue;
      out.insert(out.end(), {a, b, c});
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
      cut = true;
      break;
    }
    if (!cut) break;  // not simple after all: what is left stays open
  }
  if (left.size() == 3) out.insert(out.end(), {left[0], left[1], left[2]});
  return out;
}

// Adds to all three arrays together, which keeps them the same length; the index returned is good
// for each of them.
uint32_t Vertex(Mesh& m, Vector3 p, Vector3 n, Vector2 uv) {
  m.vertices.push_back(p);
  m.normals.push_back(n);
  m.uv.push_back(uv);
  return static_cast<uint32_t>(m.vertices.size() - 1);
}

}  // namespace

std::shared_ptr<Mesh> Prism(const std::vector<Vector2>& outline, int axis, float from, float to) {
  auto m = std::make_shared<Mesh>();
  m->name = "Prism";
  const size_t n = outline.size();
  if (n < 3) return m;
  auto place = [axis](Vector2 p, float along) { return axis == 0 ? Vector3(along, p.y, p.x) : Vector3(p.x, p.y, along); };
  const Vector3 dir = axis == 0 ? Vector3(1, 0, 0) : Vector3(0, 0, 1);
  // The outline's own turn decides which way its edges face.
  float area = 0.f;
  // Sums to twice the signed area. The unit square (0,0), (1,0), (1,1), (0,1) gives 2, so `turn`
  // is 1, and its bottom edge (1,0) gets the normal (0,-1), out of the square. A clockwise outline
  // gives a negative sum, and `turn` flips the normals back outwards.
  for (size_t i = 0; i < n; ++i) area += Cross2({0, 0}, outline[i], outline[(i + 1) % n]);
  const float turn = area >= 0.f ? 1.f : -1.f;
  for (size_t i = 0; i < n; ++i) {
    Vector2 a = outline[i], b = outline[(i + 1) % n];
    Vector2 e = b - a;
    // A repeated point makes an edge with no length, which cannot be normalized.
    if (glm::length(e) < 1e-6f) continue;
    Vector2 out2 = glm::normalize(Vector2(e.y, -e.x)) * turn;
    Vector3 normal = axis == 0 ? Vector3(0.f, out2.y, out2.x) : Vector3(out2.x, out2.y, 0.f);
    float len = glm::length(e);
    // Each edge has four vertices of its own, as sharing them with the next edge would leave no
    // room for a second normal and the corner would shade as if rounded.
    uint32_t v0 = Vertex(*m, place(a, from), normal, {0.f, 0.f});
    uint32_t v1 = Vertex(*m, place(b, from), normal, {len, 0.f});
    uint32_t v2 = Vertex(*m, place(b, to), normal, {len, to - from});
    uint32_t v3 = Vertex(*m, place(a, to), normal, {0.f, to - from});
    m->triangles.insert(m->triangles.end(), {v0, v1, v2, v0, v2, v3});
  }
  std::vector<Vector2> ccw = outline;
  // Triangulate takes only left turns as ears, so a clockwise outline has to be reversed first.
  if (turn < 0.f) std::reverse(ccw.begin(), ccw.end());
  const std::vector<int> tris = Triangulate(ccw);
  for (int cap = 0; cap < 2; ++cap) {
    const float at = cap ? to : from;
    const Vector3 normal = cap ? dir : -dir;
    const uint32_t base = static_cast<uint32_t>(m->vertices.size());
    for (const Vector2& p : ccw) Vertex(*m, place(p, at), normal, p);
    // Both caps use the same triangle order although they face opposite ways; the winding is left
    // to OrientToNormals below.
    for (int t : tris) m->triangles.push_back(base + static_cast<uint32_t>(t));
  }
  m->OrientToNormals();
  m->MarkChanged();
  return m;
}

std::shared_ptr<Mesh> BevelBox(Vector3 lo, Vector3 hi, float bevel) {
  // The limit keeps the two cuts from meeting: a box 1 wide and 0.2 high gets at most 0.09. Only
  // the two upper edges are cut, the lower ones stay square. `hi` must not be below `lo` in x or
  // y, or the clamp's bounds are reversed.
  const float b = std::clamp(bevel, 0.f, 0.45f * std::min(hi.x - lo.x, hi.y - lo.y));
  std::vector<Vector2> outline = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y - b}, {hi.x - b, hi.y},
                                  {lo.x + b, hi.y}, {lo.x, hi.y - b}};
  auto m = Prism(outline, 2, lo.z, hi.z);
  m->name = "BevelBox";
  return m;
}

std::shared_ptr<Mesh> Arch(float x, float y, float z, float inner, float outer, float depth, float outwards) {
  std::vector<Vector2> outline;
  const int steps = 14;
  for (int i = 0; i <= steps; ++i) {
    float a = kPi * static_cast<float>(i) / steps;
    outline.push_back({z + std::cos(a) * outer, y + std::sin(a) * outer});
  }
  // Back along the inner arc, so that both arcs close into one simple outline of 30 points.
  for (int i = steps; i >= 0; --i) {
    float a = kPi * static_cast<float>(i) / steps;
    outline.push_back({z + std::cos(a) * inner, y + std::sin(a) * inner});
  }
  const float x1 = x + depth * (outwards < 0.f ? -1.f : 1.f);
  // Prism gets the smaller x first whichever way the arch faces.
  auto m = Prism(outline, 0, std::min(x, x1), std::max(x, x1));
  m->name = "Arch";
  return m;
}

namespace {
// A point `radius` out from the axle at angle `a` (0 straight up, turning towards +Z).
Vector3 Round(float x, float radius, float a) { return {x, std::cos(a) * radius, std::sin(a) * radius}; }
}  // namespace

std::shared_ptr<Mesh> Lathe(const std::vector<LatheRing>& rings, int sides) {
  auto m = std::make_shared<Mesh>();
  m->name = "Lathe";
  const uint32_t n = static_cast<uint32_t>(std::max(sides, 3));
  for (size_t r = 0; r < rings.size(); ++r) {
    const LatheRing& ring = rings[r];
    // A ring's normal may have any length but zero, as it is normalized here.
    const Vector2 lean = glm::normalize(ring.normal);
    const uint32_t base = static_cast<uint32_t>(m->vertices.size());
    for (uint32_t i = 0; i < n; ++i) {
      const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(n);
      Vertex(*m, Round(ring.x, ring.radius, a), Round(lean.x, lean.y, a), {static_cast<float>(i) / static_cast<float>(n), ring.x});
      m->colors.push_back(ring.colour);
    }
    if (r == 0) continue;
    const LatheRing& prev = rings[r - 1];
    // No band is made between two rings at the same place, but the next ring joins to the second
    // of them. Rings A, B, B, C give bands A-B and B-C, with a separate normal and colour on each
    // side of the edge at B.
    if (std::abs(prev.x - ring.x) < 1e-6f && std::abs(prev.radius - ring.radius) < 1e-6f) continue;  // a crease
    // Each ring adds exactly `n` vertices, even at a crease, so the previous ring starts `n`
    // before this one.
    const uint32_t back = base - n;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t j = (i + 1) % n;
      m->triangles.insert(m->triangles.end(), {back + i, back + j, base + j, back + i, base + j, base + i});
    }
  }
  m->OrientToNormals();
  m->MarkChanged();
  return m;
}

std::shared_ptr<Mesh> WheelDisc(float x, float radius, int sides, float facing, Color c) {
  auto m = std::make_shared<Mesh>();
  m->name = "WheelDisc";
  const uint32_t n = static_cast<uint32_t>(std::max(sides, 3));
  const Vector3 normal(facing < 0.f ? -1.f : 1.f, 0.f, 0.f);
  for (uint32_t i = 0; i < n; ++i) {
    const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(n);
    Vertex(*m, Round(x, radius, a), normal, {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
  }
  for (uint32_t i = 1; i + 1 < n; ++i) m->triangles.insert(m->triangles.end(), {0u, i, i + 1});  // a fan from the top point
  m->colors.assign(n, c);
  m->OrientToNormals();
  m->MarkChanged();
  return m;
}

std::shared_ptr<Mesh> CornerBox(Vector3 size, Color c) {
  auto m = std::make_shared<Mesh>();
  m->name = "CornerBox";
  const Vector3 h = size * 0.5f;
  for (int k = 0; k < 8; ++k) {
    // The bits of `k` choose the side: 1 for x, 2 for y, 4 for z. Corner 5 is at +x, -y, +z.
    const Vector3 s(k & 1 ? 1.f : -1.f, k & 2 ? 1.f : -1.f, k & 4 ? 1.f : -1.f);
    Vertex(*m, s * h, glm::normalize(s), {k & 1 ? 1.f : 0.f, k & 2 ? 1.f : 0.f});
  }
  // Each face by its four corners: the axis it faces along and which end of it.
  for (int axis = 0; axis < 3; ++axis)
    for (int end = 0; end < 2; ++end) {
      // `u` and `v` are the bits of the other two axes. For axis 0 and end 1 the corners are 1, 3,
      // 7 and 5, all with the x bit set, in order round the face.
      const int bit = 1 << axis, u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3);
      const uint32_t o = static_cast<uint32_t>(end ? bit : 0);
      const uint32_t a = o, b = o | static_cast<uint32_t>(u), cc = o | static_cast<uint32_t>(u | v), d = o | static_cast<uint32_t>(v);
      m->triangles.insert(m->triangles.end(), {a, b, cc, a, cc, d});
    }
  m->colors.assign(8, c);
  m->OrientToNormals();
  m->MarkChanged();
  return m;
}

std::shared_ptr<Mesh> Plate(int sides, float radius, float thickness) {
  std::vector<Vector2> outline;
  for (int i = 0; i < sides; ++i) {
    // The half step puts a flat edge at the top of an octagon: its corners fall at 22.5, 67.5,
    // 112.5 degrees and so on.
    float a = 2.f * kPi * (static_cast<float>(i) + 0.5f) / static_cast<float>(sides);
    outline.push_back({std::cos(a) * radius, std::sin(a) * radius});
  }
  auto m = Prism(outline, 0, -thickness * 0.5f, thickness * 0.5f);
  m->name = "Plate";
  return m;
}

void Paint(Mesh& m, Color c) { m.colors.assign(m.vertexCount(), c); }

void BakeShade(Mesh& m, float groundY, float fadeHeight, float floorShade) {
  if (m.colors.size() != m.vertexCount()) m.colors.assign(m.vertexCount(), Color::white());
  for (size_t i = 0; i < m.vertexCount(); ++i) {
    float t = std::clamp((m.vertices[i].y - groundY) / std::max(fadeHeight, 1e-3f), 0.f, 1.f);
    t = t * t * (3.f - 2.f * t);
    // Faces turned down see less sky.
    float down = m.normals.size() == m.vertexCount() ? std::max(0.f, -m.normals[i].y) * 0.25f : 0.f;
    float k = (floorShade + (1.f - floorShade) * t) * (1.f - down);
    Color& c = m.colors[i];
    c = Color(c.r * k, c.g * k, c.b * k, c.a);
  }
  m.MarkChanged();
}

void Slab(engine::MeshBuilder& b, Vector3 lo, Vector3 hi, Color c) {
  // One unit cube is made on first use and scaled to `hi - lo`, so `lo` must hold the smaller
  // value on each axis or the scale turns negative.
  static auto unit = Mesh::Box(engine::Vec::one);
  b.Add(*unit, (lo + hi) * 0.5f, engine::Quat::identity(), hi - lo, c);
}

int AddMaterial(engine::Model& m, const std::string& name, Color base, Color emission, bool unlit) {
  m.materials.push_back({name, base, emission, "", unlit, false});
  return static_cast<int>(m.materials.size() - 1);
}

int AddNode(engine::Model& m, int parent, const std::string& name, Vector3 pos, std::shared_ptr<Mesh> mesh, int material,
            engine::Quaternion rot, Vector3 scale) {
  engine::ModelNode n;
  n.name = name;
  n.position = pos;
  n.rotation = rot;
  n.scale = scale;
  n.mesh = std::move(mesh);
  n.material = n.mesh ? material : -1;
  m.nodes.push_back(n);
  const int index = static_cast<int>(m.nodes.size() - 1);
  // The parent must already be in the model, so nodes are added from the root down.
  if (parent >= 0) m.nodes[static_cast<size_t>(parent)].children.push_back(index);
  else m.roots.push_back(index);
  return index;
}

engine::Model PartsModel(const std::string& name, const std::vector<std::pair<std::string, std::shared_ptr<Mesh>>>& parts) {
  engine::Model m;
  m.name = name;
  const int mat = AddMaterial(m, name, Color::white());
  const int root = AddNode(m, -1, name, {0, 0, 0});
  for (const auto& [part, mesh] : parts) AddNode(m, root, part, {0, 0, 0}, mesh, mat);
  return m;
}

}  // namespace modelgen
