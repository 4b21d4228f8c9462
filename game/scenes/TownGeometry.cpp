// The town's static look from its data: ground, roads with junctions, markings and kerbs,
// pavements, buildings, trees, lamps, parked cars, parks and the railway. Everything is emitted in
// world coordinates into chunks of kChunk metres per material, so the renderer can merge and cull.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/Assets.h"
#include "engine/render/Model.h"
#include "game/scenes/LevelTraffic.h"
#include "game/scenes/LevelWorld.h"
#include "game/scenes/TownTextures.h"

namespace game {
using namespace engine;

namespace {

constexpr float kChunk = 100.f;
constexpr float kPaveTop = 0.15f;
constexpr float kRoadY = 0.f;
constexpr float kPaintY = 0.012f;

struct Geo {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<Color> c;
  std::vector<uint32_t> t;
  bool kept = true;  // false: what is added is let go at once (nothing will draw it)

  uint32_t Vert(Vector3 p, Vector3 nn, Vector2 u, Color col) {
    if (!kept) return 0;
    v.push_back(p);
    n.push_back(nn);
    uv.push_back(u);
    c.push_back(col);
    return static_cast<uint32_t>(v.size() - 1);
  }
  void Tri(uint32_t a, uint32_t b, uint32_t d) {
    if (!kept) return;
    Vector3 face = glm::cross(v[b] - v[a], v[d] - v[a]);
    if (glm::dot(face, n[a] + n[b] + n[d]) < 0.f) std::swap(b, d);
    t.insert(t.end(), {a, b, d});
  }
  // Four corners in order round the quad; one normal; uv per corner.
  void Quad(Vector3 a, Vector3 b, Vector3 cc, Vector3 d, Vector3 nn, Color col, Vector2 ua = {0, 0},
            Vector2 ub = {1, 0}, Vector2 uc = {1, 1}, Vector2 ud = {0, 1}) {
    uint32_t i0 = Vert(a, nn, ua, col), i1 = Vert(b, nn, ub, col), i2 = Vert(cc, nn, uc, col), i3 = Vert(d, nn, ud, col);
    Tri(i0, i1, i2);
    Tri(i0, i2, i3);
  }
  void Add(const Mesh& m, const glm::mat4& xf, Color col) {
    if (!kept) return;
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(xf)));
    uint32_t base = static_cast<uint32_t>(v.size());
    for (size_t i = 0; i < m.vertices.size(); ++i) {
      v.push_back(Vector3(xf * Vector4(m.vertices[i], 1.f)));
      n.push_back(Vec::Normalized(nm * (i < m.normals.size() ? m.normals[i] : Vec::up)));
      uv.push_back(i < m.uv.size() ? m.uv[i] : Vector2(0.f));
      c.push_back(col);
    }
    for (size_t i = 0; i + 2 < m.triangles.size(); i += 3)
      Tri(base + m.triangles[i], base + m.triangles[i + 1], base + m.triangles[i + 2]);
  }
  // One thing on its own (a tree, a car): what is added between BeginPart and EndPart is its full
  // look, what follows StandIn its simpler one for when it is small on screen, and what follows
  // Far (after StandIn) its simplest, for when it is tiny (see MeshPart).
  std::vector<MeshPart> parts;
  void BeginPart() {
    partFirst_ = t.size();
    standInFirst_ = coarseFirst_ = farFirst_ = kNone;
  }
  void StandIn() {
    if (standInFirst_ == kNone) standInFirst_ = t.size();
  }
  void Far() {
    StandIn();
    if (farFirst_ == kNone) farFirst_ = t.size();
  }
  size_t Mark() const { return t.size(); }
  size_t partStart() const { return partFirst_; }
  // The part's triangles from `from` (a Mark() within it) on also stand in for it, coarsened on a
  // grid of `cell` metres by the renderer (Mesh::Simplified). What is thinner than the grid folds
  // away: give such pieces a stand-in of their own with StandIn().
  void CoarseStandIn(float cell, size_t from) {
    coarseFirst_ = from;
    coarseCell_ = cell;
  }
  // `size`: how big the whole thing is across, in metres; `hideSize`: see MeshPart.
  void EndPart(float size, bool omitWhenSmall = false, float hideSize = 0.f) {
    MeshPart p;
    p.hideSize = hideSize;
    const size_t standIn = standInFirst_ == kNone ? t.size() : standInFirst_;
    const size_t far = farFirst_ == kNone ? t.size() : farFirst_;
    p.first = static_cast<uint32_t>(partFirst_);
    p.count = static_cast<uint32_t>(standIn - partFirst_);
    p.standInFirst = static_cast<uint32_t>(standIn);
    p.standInCount = static_cast<uint32_t>(far - standIn);
    p.farFirst = static_cast<uint32_t>(far);
    p.farCount = static_cast<uint32_t>(t.size() - far);
    p.size = size;
    p.omitWhenSmall = omitWhenSmall;
    if (coarseFirst_ != kNone) {
      p.coarseFirst = static_cast<uint32_t>(coarseFirst_);
      p.coarseCount = static_cast<uint32_t>(standIn - coarseFirst_);
      p.coarseCell = coarseCell_;
    }
    if (p.count == 0) return;
    Vector3 lo = v[t[partFirst_]], hi = lo;
    for (size_t i = partFirst_; i < t.size(); ++i) {
      lo = glm::min(lo, v[t[i]]);
      hi = glm::max(hi, v[t[i]]);
    }
    p.bounds.SetMinMax(lo, hi);
    parts.push_back(p);
  }
  // As Add, keeping the mesh's own vertex colours, tinted by `col`.
  void AddTinted(const Mesh& m, const glm::mat4& xf, Color col) {
    const size_t first = c.size();
    Add(m, xf, col);
    for (size_t i = 0; i < m.colors.size() && first + i < c.size(); ++i)
      c[first + i] = Color(m.colors[i].r * col.r, m.colors[i].g * col.g, m.colors[i].b * col.b, 1.f);
  }

 private:
  static constexpr size_t kNone = ~size_t{0};
  size_t partFirst_ = 0, standInFirst_ = kNone, coarseFirst_ = kNone, farFirst_ = kNone;
  float coarseCell_ = 0.f;
};

// Ground-plane helpers: a yaw turns local (x across, z along) into world.
Vector3 Dir(float yaw) { return {std::sin(yaw * Mathf::Deg2Rad), 0.f, std::cos(yaw * Mathf::Deg2Rad)}; }
Vector3 Right(float yaw) { return {std::cos(yaw * Mathf::Deg2Rad), 0.f, -std::sin(yaw * Mathf::Deg2Rad)}; }

Color Hex(const std::string& s, Color fallback = {0.8f, 0.8f, 0.8f}) {
  if (s.size() != 7 || s[0] != '#') return fallback;
  auto h = [&](size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.f; };
  return {h(1), h(3), h(5)};
}

unsigned HashStr(const std::string& s) {
  unsigned h = 2166136261u;
  for (char ch : s) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
  return h;
}

// The town's pieces by material and chunk, and the kerbs' collision meshes by chunk. A sink for a
// run that draws nothing keeps the collision meshes only.
class Sink {
 public:
  explicit Sink(bool looks) : looks_(looks) { discard_.kept = false; }
  bool looks() const { return looks_; }
  // What is being emitted now ("buildings", "trees"): pieces of different kinds stay apart, so the
  // renderer can count, cull and simplify each kind its own way.
  void Kind(std::string kind) { kind_ = std::move(kind); }
  Geo& At(int mat, Vector3 where) {
    if (!looks_) return discard_;
    int cx = static_cast<int>(std::floor(where.x / kChunk)), cz = static_cast<int>(std::floor(where.z / kChunk));
    return chunks_[{kind_, mat, cx, cz}];
  }
  TownCollisionMesh& Collision(Vector3 where) {
    int cx = static_cast<int>(std::floor(where.x / kChunk)), cz = static_cast<int>(std::floor(where.z / kChunk));
    return collision_[{cx, cz}];
  }
  void Emit(PreloadedLevels& out) {
    for (auto& [key, g] : chunks_) {
      if (g.t.empty()) continue;
      auto m = std::make_shared<Mesh>();
      const auto& [kind, mat, cx, cz] = key;
      m->name = "town_" + kind + "_" + std::to_string(mat) + "_" + std::to_string(cx) + "_" + std::to_string(cz);
      m->vertices = std::move(g.v);
      m->normals = std::move(g.n);
      m->uv = std::move(g.uv);
      m->colors = std::move(g.c);
      m->triangles = std::move(g.t);
      m->parts = std::move(g.parts);
      m->MarkChanged();
      out.pieces.push_back({mat, m, kind});
    }
    for (auto& [key, cm] : collision_)
      if (!cm.indices.empty()) out.kerbs.push_back(std::move(cm));
  }

 private:
  std::string kind_ = "town";
  std::map<std::tuple<std::string, int, int, int>, Geo> chunks_;
  std::map<std::pair<int, int>, TownCollisionMesh> collision_;
  bool looks_;
  Geo discard_;
};

// A horizontal rectangle given by its four corners, UVs in world metres / tile.
void Flat(Geo& g, Vector3 a, Vector3 b, Vector3 c, Vector3 d, float tile, Color col = Color::white()) {
  auto uv = [tile](Vector3 p) { return Vector2(p.x / tile, p.z / tile); };
  g.Quad(a, b, c, d, Vec::up, col, uv(a), uv(b), uv(c), uv(d));
}

// A box in the plain material, all six faces (bottom only when lifted).
void PlainBox(Geo& g, Vector3 centre, Vector3 size, float yaw, Color col) {
  static const std::shared_ptr<Mesh> unit = Mesh::Box(Vec::one);
  glm::mat4 m = glm::translate(glm::mat4(1.f), centre) * glm::mat4_cast(Quat::Euler(0.f, yaw, 0.f)) *
                glm::scale(glm::mat4(1.f), size);
  g.Add(*unit, m, col);
}

// As PlainBox, without its top and bottom faces: a post whose ends are always hidden (in the
// ground, under a crown), seen from afar.
void BoxSides(Geo& g, Vector3 centre, Vector3 size, float yaw, Color col) {
  static const std::shared_ptr<Mesh> sides = [] {
    const auto box = Mesh::Box(Vec::one);
    auto m = std::make_shared<Mesh>();
    std::map<uint32_t, uint32_t> at;
    for (uint32_t v : box->triangles) {
      if (std::fabs(box->normals[v].y) > 0.5f) continue;  // every corner of a face has its normal
      auto [it, fresh] = at.try_emplace(v, static_cast<uint32_t>(m->vertices.size()));
      if (fresh) {
        m->vertices.push_back(box->vertices[v]);
        m->normals.push_back(box->normals[v]);
        m->uv.push_back(box->uv[v]);
      }
      m->triangles.push_back(it->second);
    }
    return m;
  }();
  glm::mat4 m = glm::translate(glm::mat4(1.f), centre) * glm::mat4_cast(Quat::Euler(0.f, yaw, 0.f)) *
                glm::scale(glm::mat4(1.f), size);
  g.Add(*sides, m, col);
}

void Cone(Geo& g, Vector3 base, float radius, float h, Color col, int seg = 10) {
  Vector3 apex = base + Vector3(0.f, h, 0.f);
  for (int i = 0; i < seg; ++i) {
    float a0 = static_cast<float>(i) / static_cast<float>(seg) * 2.f * Mathf::PI;
    float a1 = static_cast<float>(i + 1) / static_cast<float>(seg) * 2.f * Mathf::PI;
    Vector3 p0 = base + Vector3(std::cos(a0) * radius, 0.f, std::sin(a0) * radius);
    Vector3 p1 = base + Vector3(std::cos(a1) * radius, 0.f, std::sin(a1) * radius);
    Vector3 mid = Vec::Normalized((p0 + p1) * 0.5f - base);
    Vector3 nn = Vec::Normalized(mid * h + Vector3(0.f, radius, 0.f));
    uint32_t i0 = g.Vert(p0, nn, {0, 0}, col), i1 = g.Vert(p1, nn, {1, 0}, col), i2 = g.Vert(apex, nn, {0.5f, 1}, col);
    g.Tri(i0, i1, i2);
  }
}

void MeshAt(Geo& g, const Mesh& m, Vector3 at, Vector3 scale, Color col, Quaternion rot = Quat::identity()) {
  glm::mat4 x = glm::translate(glm::mat4(1.f), at) * glm::mat4_cast(rot) * glm::scale(glm::mat4(1.f), scale);
  g.Add(m, x, col);
}

// Offsets a polyline sideways (positive = right of travel) with mitred corners.
std::vector<Vector3> Offset(const std::vector<Vector3>& pts, float off) {
  std::vector<Vector3> out;
  for (size_t i = 0; i < pts.size(); ++i) {
    Vector3 dPrev = i > 0 ? Vec::Normalized(pts[i] - pts[i - 1]) : Vec::Normalized(pts[i + 1] - pts[i]);
    Vector3 dNext = i + 1 < pts.size() ? Vec::Normalized(pts[i + 1] - pts[i]) : dPrev;
    Vector3 d = Vec::Normalized(dPrev + dNext);
    Vector3 r{d.z, 0.f, -d.x};
    float k = std::max(0.5f, glm::dot(r, Vector3{dPrev.z, 0.f, -dPrev.x}));
    out.push_back(pts[i] + r * (off / k));
  }
  return out;
}

// Cuts `len` metres off each end of a polyline.
std::vector<Vector3> Trim(const std::vector<Vector3>& pts, float head, float tail) {
  std::vector<float> acc{0.f};
  for (size_t i = 1; i < pts.size(); ++i) acc.push_back(acc.back() + Vec::Distance(pts[i], pts[i - 1]));
  float total = acc.back();
  float a = head, b = total - tail;
  if (b <= a) return {};
  auto at = [&](float s) {
    for (size_t i = 1; i < pts.size(); ++i)
      if (s <= acc[i]) {
        float seg = acc[i] - acc[i - 1];
        return Vec::Lerp(pts[i - 1], pts[i], seg > 0 ? (s - acc[i - 1]) / seg : 0.f);
      }
    return pts.back();
  };
  std::vector<Vector3> out{at(a)};
  for (size_t i = 1; i + 1 < pts.size(); ++i)
    if (acc[i] > a && acc[i] < b) out.push_back(pts[i]);
  out.push_back(at(b));
  return out;
}

// A strip between two offset lines of a polyline; u across (0..1), v along in metres / tile.
void Strip(Sink& s, int mat, const std::vector<Vector3>& pts, float from, float to, float y, float tileAlong,
           Color col = Color::white(), TownCollisionMesh* collide = nullptr) {
  auto l = Offset(pts, from), r = Offset(pts, to);
  float along = 0.f;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    float segLen = Vec::Distance(pts[i], pts[i + 1]);
    Vector3 mid = (pts[i] + pts[i + 1]) * 0.5f;
    Geo& g = s.At(mat, mid);
    Vector3 a = l[i] + Vector3(0, y, 0), b = r[i] + Vector3(0, y, 0), c = r[i + 1] + Vector3(0, y, 0),
            d = l[i + 1] + Vector3(0, y, 0);
    float v0 = along / tileAlong, v1 = (along + segLen) / tileAlong;
    g.Quad(a, b, c, d, Vec::up, col, {0, v0}, {1, v0}, {1, v1}, {0, v1});
    if (collide) {
      int base = static_cast<int>(collide->vertices.size());
      collide->vertices.insert(collide->vertices.end(), {a, b, c, d});
      collide->indices.insert(collide->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    along += segLen;
  }
}

// A vertical face along an offset line from y0 to y1 (kerb faces), facing `towards` the centreline side.
void Wall(Sink& s, int mat, const std::vector<Vector3>& pts, float off, float y0, float y1, bool faceLeft, Color col,
          TownCollisionMesh* collide = nullptr) {
  auto line = Offset(pts, off);
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    Vector3 d = Vec::Normalized(line[i + 1] - line[i]);
    Vector3 r{d.z, 0.f, -d.x};
    Vector3 nn = faceLeft ? -r : r;
    Geo& g = s.At(mat, line[i]);
    Vector3 a = line[i] + Vector3(0, y0, 0), b = line[i + 1] + Vector3(0, y0, 0), c = line[i + 1] + Vector3(0, y1, 0),
            e = line[i] + Vector3(0, y1, 0);
    g.Quad(a, b, c, e, nn, col);
    if (collide) {
      int base = static_cast<int>(collide->vertices.size());
      collide->vertices.insert(collide->vertices.end(), {a, b, c, e});
      collide->indices.insert(collide->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  }
}

// An axis-aligned pavement slab with kerb faces on the sides listed (x-, x+, z-, z+).
void Slab(Sink& s, Vector3 lo, Vector3 hi, float tile, std::array<bool, 4> kerbs) {
  Vector3 centre = (lo + hi) * 0.5f;
  Geo& g = s.At(kMatPavement, centre);
  TownCollisionMesh& cm = s.Collision(centre);
  float y = kPaveTop;
  Vector3 a{lo.x, y, lo.z}, b{hi.x, y, lo.z}, c{hi.x, y, hi.z}, d{lo.x, y, hi.z};
  Flat(g, a, b, c, d, tile);
  int base = static_cast<int>(cm.vertices.size());
  cm.vertices.insert(cm.vertices.end(), {a, b, c, d});
  cm.indices.insert(cm.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  Geo& k = s.At(kMatPlain, centre);
  const Color kerb{0.62f, 0.62f, 0.6f};
  auto face = [&](Vector3 p, Vector3 q, Vector3 nn) {
    k.Quad(p, q, q + Vector3(0, y, 0), p + Vector3(0, y, 0), nn, kerb);
  };
  if (kerbs[0]) face({lo.x, 0, lo.z}, {lo.x, 0, hi.z}, {-1, 0, 0});
  if (kerbs[1]) face({hi.x, 0, lo.z}, {hi.x, 0, hi.z}, {1, 0, 0});
  if (kerbs[2]) face({lo.x, 0, lo.z}, {hi.x, 0, lo.z}, {0, 0, -1});
  if (kerbs[3]) face({lo.x, 0, hi.z}, {hi.x, 0, hi.z}, {0, 0, 1});
}

// Is there a road leaving node `id` in the given axis direction?
bool RoadLeaves(const Town& town, int id, Vector3 dir) {
  const RoadNode* node = town.node(id);
  if (!node) return false;
  for (const Road& r : town.roads) {
    if (r.points.size() < 2) continue;
    Vector3 d;
    if (r.from == id)
      d = Vec::Normalized(r.points[1] - r.points[0]);
    else if (r.to == id)
      d = Vec::Normalized(r.points[r.points.size() - 2] - r.points.back());
    else
      continue;
    if (glm::dot(d, dir) > 0.9f) return true;
  }
  return false;
}

bool NearCrossing(const Town& town, Vector3 p, float within) {
  for (const auto& c : town.crossings)
    if (std::fabs(p.x - c.position.x) < within && std::fabs(p.z - c.position.z) < within) return true;
  return false;
}

void Roads(const Town& town, Sink& s) {
  const float hw = town.road.halfWidth();
  const float pw = town.road.pavementWidth;
  const Color white{0.95f, 0.95f, 0.92f};
  for (const Road& r : town.roads) {
    if (r.points.size() < 2) continue;
    auto pts = Trim(r.points, hw, hw);
    if (pts.size() < 2) continue;
    Strip(s, kMatRoad, pts, -hw, hw, kRoadY, 7.f);
    // Pavements and kerbs both sides.
    for (int side : {-1, 1}) {
      float inner = hw * static_cast<float>(side), outer = (hw + pw) * static_cast<float>(side);
      TownCollisionMesh& cm = s.Collision(pts[pts.size() / 2]);
      Strip(s, kMatPavement, pts, std::min(inner, outer), std::max(inner, outer), kPaveTop, 4.f, Color::white(), &cm);
      Wall(s, kMatPlain, pts, inner, 0.f, kPaveTop, side > 0, {0.62f, 0.62f, 0.6f}, &cm);
      Wall(s, kMatPlain, pts, outer, 0.f, kPaveTop, side < 0, {0.5f, 0.5f, 0.48f});
    }
    // Markings: edge lines and a dashed centre line, clear of the junctions and crossings.
    auto marked = Trim(pts, 1.5f, 1.5f);
    if (marked.size() < 2) continue;
    Strip(s, kMatPaint, marked, -hw + 0.25f, -hw + 0.4f, kPaintY, 100.f, white);
    Strip(s, kMatPaint, marked, hw - 0.4f, hw - 0.25f, kPaintY, 100.f, white);
    float len = 0.f;
    for (size_t i = 1; i < marked.size(); ++i) len += Vec::Distance(marked[i], marked[i - 1]);
    for (float d = 0.f; d + 3.f <= len; d += 9.f) {
      auto dash = Trim(marked, d, len - d - 3.f);
      if (dash.size() < 2 || NearCrossing(town, dash.front(), 6.f)) continue;
      // A dash is a thing of its own, flat on the road: seen at a grazing angle it is shorter on
      // screen than wide, and left out where twice its width is under the hidden limit.
      Geo& g = s.At(kMatPaint, (dash[0] + dash[1]) * 0.5f);
      g.BeginPart();
      Strip(s, kMatPaint, dash, -0.08f, 0.08f, kPaintY, 100.f, white);
      g.EndPart(3.f, false, 0.32f);
    }
  }
  // Junction squares, stop lines, and the pavement across the closed side of a tee.
  for (const RoadNode& n : town.nodes) {
    Vector3 p = n.position;
    Flat(s.At(kMatJunction, p), p + Vector3(-hw, kRoadY, -hw), p + Vector3(hw, kRoadY, -hw), p + Vector3(hw, kRoadY, hw),
         p + Vector3(-hw, kRoadY, hw), 7.f);
    const Vector3 dirs[4] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
      Vector3 d = dirs[i];
      Vector3 side{d.z, 0, -d.x};
      if (RoadLeaves(town, n.id, d)) {
        // Stop line across the arriving lane (traffic keeps right: arriving lane is on the arm's left).
        Vector3 a = p + d * (hw + 0.6f) - side * hw, b = p + d * (hw + 1.0f);
        Vector3 lo = glm::min(a, b), hi = glm::max(a, b);
        Flat(s.At(kMatPaint, p), {lo.x, kPaintY, lo.z}, {hi.x, kPaintY, lo.z}, {hi.x, kPaintY, hi.z},
             {lo.x, kPaintY, hi.z}, 100.f, white);
        continue;
      }
      Vector3 a = p + d * hw - side * (hw + pw), b = p + d * (hw + pw) + side * (hw + pw);
      Vector3 lo = glm::min(a, b), hi = glm::max(a, b);
      std::array<bool, 4> k{d.x > 0.5f, d.x < -0.5f, d.z > 0.5f, d.z < -0.5f};
      Slab(s, lo, hi, 4.f, k);
    }
  }
}

void Ground(const PreloadedLevels& out, Sink& s) {
  for (float x = out.groundMin.x; x < out.groundMax.x; x += kChunk)
    for (float z = out.groundMin.z; z < out.groundMax.z; z += kChunk) {
      float x1 = std::min(x + kChunk, out.groundMax.x), z1 = std::min(z + kChunk, out.groundMax.z);
      Vector3 c{(x + x1) * 0.5f, 0, (z + z1) * 0.5f};
      const float y = PreloadedLevels::kGrassY;
      Flat(s.At(kMatGrass, c), {x, y, z}, {x1, y, z}, {x1, y, z1}, {x, y, z1}, 9.f);
    }
}

void Parks(const Town& town, Sink& s) {
  for (const Park& p : town.parks) {
    Vector3 c = p.centre, h{p.size.x * 0.5f, 0, p.size.y * 0.5f};
    // One quad per chunk it spans, so culling keeps working.
    for (float x = c.x - h.x; x < c.x + h.x; x += 25.f)
      for (float z = c.z - h.z; z < c.z + h.z; z += 25.f) {
        float x1 = std::min(x + 25.f, c.x + h.x), z1 = std::min(z + 25.f, c.z + h.z);
        Vector3 m{(x + x1) * 0.5f, 0, (z + z1) * 0.5f};
        Flat(s.At(kMatPark, m), {x, 0.01f, z}, {x1, 0.01f, z}, {x1, 0.01f, z1}, {x, 0.01f, z1}, 6.f);
      }
    // A gravel path cross through the middle.
    Geo& g = s.At(kMatPlain, c);
    const Color path{0.72f, 0.66f, 0.55f};
    Flat(g, c + Vector3(-h.x, 0.02f, -1.2f), c + Vector3(h.x, 0.02f, -1.2f), c + Vector3(h.x, 0.02f, 1.2f),
         c + Vector3(-h.x, 0.02f, 1.2f), 100.f, path);
    Flat(g, c + Vector3(-1.2f, 0.021f, -h.z), c + Vector3(1.2f, 0.021f, -h.z), c + Vector3(1.2f, 0.021f, h.z),
         c + Vector3(-1.2f, 0.021f, h.z), 100.f, path);
    // A pond-blue fountain basin in the centre.
    static const auto disc = Mesh::Cylinder(1.f, 1.f, 20);
    MeshAt(g, *disc, c + Vector3(0, 0.2f, 0), {4.f, 0.4f, 4.f}, {0.7f, 0.7f, 0.68f});
    MeshAt(g, *disc, c + Vector3(0, 0.25f, 0), {3.6f, 0.4f, 3.6f}, {0.3f, 0.5f, 0.75f});
  }
}

// Walls of a yawed box with window UVs (one tile = 3.5 m wide, 3 m high).
void Walls(Geo& g, Vector3 base, Vector3 size, float yaw, float y0, float y1, Color col) {
  Vector3 f = Dir(yaw), r = Right(yaw);
  Vector3 hx = r * (size.x * 0.5f), hz = f * (size.z * 0.5f);
  Vector3 corners[4] = {base - hx - hz, base + hx - hz, base + hx + hz, base - hx + hz};
  for (int i = 0; i < 4; ++i) {
    Vector3 a = corners[i], b = corners[(i + 1) % 4];
    Vector3 along = b - a;
    float w = glm::length(along);
    Vector3 nn = Vec::Normalized(Vector3{-along.z, 0.f, along.x});
    if (glm::dot(nn, a - base) < 0.f) nn = -nn;
    float bays = std::max(1.f, std::round(w / 3.5f));
    float v0 = y0 / 3.f, v1 = y1 / 3.f;
    g.Quad(a + Vector3(0, y0, 0), b + Vector3(0, y0, 0), b + Vector3(0, y1, 0), a + Vector3(0, y1, 0), nn, col,
           {0, v0}, {bays, v0}, {bays, v1}, {0, v1});
  }
}

// A pitched roof over a yawed box, ridge along the longer side.
void PitchedRoof(Geo& roof, Geo& gable, Vector3 base, Vector3 size, float yaw, float eaves, float ridge, Color roofCol,
                 Color wallCol) {
  bool alongZ = size.z >= size.x;
  float ryaw = alongZ ? yaw : yaw + 90.f;
  float halfLen = (alongZ ? size.z : size.x) * 0.5f + 0.3f, halfW = (alongZ ? size.x : size.z) * 0.5f + 0.4f;
  Vector3 f = Dir(ryaw), r = Right(ryaw);
  Vector3 e = base + Vector3(0, eaves, 0), top = base + Vector3(0, ridge, 0);
  Vector3 rb = top - f * halfLen, rf = top + f * halfLen;
  for (int side : {-1, 1}) {
    Vector3 sd = r * (halfW * static_cast<float>(side));
    Vector3 a = e + sd - f * halfLen - Vector3(0, 0.15f, 0), b = e + sd + f * halfLen - Vector3(0, 0.15f, 0);
    Vector3 nn = Vec::Normalized(Vector3(0, halfW, 0) + Vec::Normalized(sd) * (ridge - eaves));
    float slope = std::sqrt(halfW * halfW + (ridge - eaves) * (ridge - eaves));
    roof.Quad(a, b, rf, rb, nn, roofCol, {0, 0}, {halfLen / 1.5f, 0}, {halfLen / 1.5f, slope / 1.5f},
              {0, slope / 1.5f});
  }
  // Gables in the wall colour, up to the roof's underside: over the walls' corners the slopes
  // (which start below the eaves, past the walls) stand higher than the eaves, and the gables close
  // the attic there, so the house is closed all round above its walls.
  float gw = halfW - 0.4f;
  const float lift = std::max(0.f, (ridge - eaves) - (ridge - eaves + 0.15f) * gw / halfW);
  for (int end : {-1, 1}) {
    Vector3 c = e + f * ((halfLen - 0.3f) * static_cast<float>(end));
    Vector3 nn = f * static_cast<float>(end);
    uint32_t i0 = gable.Vert(c - r * gw, nn, {0, 0}, wallCol), i1 = gable.Vert(c + r * gw, nn, {1, 0}, wallCol),
             i2 = gable.Vert(c + Vector3(0, ridge - eaves, 0), nn, {0.5f, 1}, wallCol);
    gable.Tri(i0, i1, i2);
    if (lift > 0.f) {
      const Vector3 up(0, lift, 0);
      const float v = lift / std::max(ridge - eaves, 1e-3f);
      uint32_t l = gable.Vert(c - r * gw + up, nn, {0, v}, wallCol), rr = gable.Vert(c + r * gw + up, nn, {1, v}, wallCol);
      gable.Tri(i1, rr, i2);
      gable.Tri(i0, i2, l);
    }
  }
}

void Buildings(const Town& town, Sink& s, PreloadedLevels& out) {
  for (const Building& b : town.buildings) {
    Color col = Hex(b.colour);
    unsigned h = HashStr(b.id);
    Vector3 base = b.centre;
    Vector3 size = b.size;
    Geo& plain = s.At(kMatPlain, base);
    if (b.style == "canopy") {
      // Fuel station: a canopy on four pillars, a kiosk under one end.
      Vector3 f = Dir(b.yaw), r = Right(b.yaw);
      float hh = std::max(4.8f, size.y);
      PlainBox(plain, base + Vector3(0, hh, 0), {size.x, 0.6f, size.z}, b.yaw, {0.95f, 0.95f, 0.95f});
      PlainBox(plain, base + Vector3(0, hh + 0.31f, 0), {size.x + 0.1f, 0.12f, size.z + 0.1f}, b.yaw, col);
      for (int i : {-1, 1})
        for (int j : {-1, 1}) {
          Vector3 p = base + r * (size.x * 0.35f * static_cast<float>(i)) + f * (size.z * 0.35f * static_cast<float>(j));
          PlainBox(plain, p + Vector3(0, hh * 0.5f, 0), {0.5f, hh, 0.5f}, b.yaw, {0.85f, 0.85f, 0.85f});
          out.solids.push_back({b.id + "_pillar", p + Vector3(0, hh * 0.5f, 0), {0.5f, hh, 0.5f}, b.yaw});
          // Pumps between the pillars.
          PlainBox(plain, p + r * (-1.5f * static_cast<float>(i)) + Vector3(0, 0.8f, 0), {0.6f, 1.6f, 0.9f}, b.yaw,
                   {0.9f, 0.2f, 0.15f});
        }
      continue;
    }
    const bool shop = b.kind == "shop" || b.kind == "kiosk";
    const bool pitched = b.style == "pitched";
    float wallTop = pitched ? std::max(3.f, size.y * 0.68f) : size.y;
    if (shop && wallTop > 3.4f) {
      Walls(s.At(kMatShopfront, base), base, size, b.yaw, 0.f, 3.2f, col);
      Walls(s.At(kMatFacade, base), base, size, b.yaw, 3.2f, wallTop, col);
      // Awning over the shop front.
      Vector3 f = Dir(b.yaw);
      Color awn = (h & 1) ? Color(0.8f, 0.15f, 0.15f) : Color(0.15f, 0.45f, 0.3f);
      PlainBox(plain, base + f * (size.z * 0.5f + 0.6f) + Vector3(0, 3.1f, 0), {size.x * 0.9f, 0.15f, 1.2f}, b.yaw, awn);
    } else {
      Walls(s.At(kMatFacade, base), base, size, b.yaw, 0.f, wallTop, col);
    }
    // The walls with the roof over them (a flat roof's slab, or the pitched roof and its gables).
    if (s.looks()) out.occluders.push_back({b.id, base + Vector3(0, wallTop * 0.5f, 0), {size.x, wallTop, size.z}, b.yaw});
    if (pitched) {
      static const Color roofs[] = {{0.62f, 0.25f, 0.18f}, {0.38f, 0.38f, 0.42f}, {0.52f, 0.32f, 0.22f}, {0.3f, 0.3f, 0.33f}};
      PitchedRoof(s.At(kMatRoof, base), plain, base, size, b.yaw, wallTop, size.y + (b.kind == "church" ? 3.f : 0.f),
                  roofs[h % 4], col);
    } else {
      // Flat roof with a parapet and a roof box; from afar, one block of the parapet's size with
      // the roof's colour on top.
      Vector3 top = base + Vector3(0, wallTop, 0);
      const Color slab{0.35f, 0.35f, 0.37f};
      plain.BeginPart();
      PlainBox(plain, top + Vector3(0, 0.05f, 0), {size.x, 0.1f, size.z}, b.yaw, slab);
      PlainBox(plain, top + Vector3(0, 0.4f, 0), {size.x + 0.2f, 0.8f, 0.2f}, b.yaw, col);
      Vector3 f = Dir(b.yaw), r = Right(b.yaw);
      PlainBox(plain, top + f * (size.z * 0.5f) + Vector3(0, 0.4f, 0), {size.x + 0.2f, 0.8f, 0.2f}, b.yaw, col);
      PlainBox(plain, top - f * (size.z * 0.5f) + Vector3(0, 0.4f, 0), {size.x + 0.2f, 0.8f, 0.2f}, b.yaw, col);
      PlainBox(plain, top + r * (size.x * 0.5f) + Vector3(0, 0.4f, 0), {0.2f, 0.8f, size.z}, b.yaw, col);
      PlainBox(plain, top - r * (size.x * 0.5f) + Vector3(0, 0.4f, 0), {0.2f, 0.8f, size.z}, b.yaw, col);
      if (size.x > 8.f && size.z > 8.f)
        PlainBox(plain, top + r * (size.x * 0.15f) + Vector3(0, 0.9f, 0), {2.5f, 1.8f, 2.f}, b.yaw,
                 {0.55f, 0.55f, 0.58f});
      plain.StandIn();
      const size_t block = plain.v.size();
      PlainBox(plain, top + Vector3(0, 0.4f, 0), {size.x + 0.2f, 0.8f, size.z + 0.2f}, b.yaw, col);
      for (size_t i = block; i < plain.v.size(); ++i)
        if (plain.n[i].y > 0.9f) plain.c[i] = slab;
      plain.EndPart(std::max({size.x, size.y, size.z}));
      if (b.kind == "school") {
        // A yellow band with the school's name board over the entrance.
        PlainBox(plain, base + f * (size.z * 0.5f + 0.05f) + Vector3(0, wallTop - 1.f, 0), {size.x * 0.6f, 1.2f, 0.1f},
                 b.yaw, {1.f, 0.76f, 0.03f});
        PlainBox(plain, base + f * (size.z * 0.5f + 1.2f) + Vector3(0, 1.5f, 0), {4.f, 3.f, 0.2f}, b.yaw,
                 {0.2f, 0.3f, 0.6f});
      }
    }
    // Front door: left out where the building is small on screen.
    Vector3 f = Dir(b.yaw);
    plain.BeginPart();
    PlainBox(plain, base + f * (size.z * 0.5f + 0.04f) + Vector3(0, 1.05f, 0), {1.1f, 2.1f, 0.1f}, b.yaw,
             {0.35f, 0.22f, 0.14f});
    plain.EndPart(std::max({size.x, size.y, size.z}), true);
    if (b.kind == "church") {
      Vector3 tower = base - f * (size.z * 0.5f - 2.5f);
      float th = size.y * 1.9f;
      PlainBox(plain, tower + Vector3(0, th * 0.5f, 0), {4.5f, th, 4.5f}, b.yaw, col);
      Cone(s.At(kMatRoof, tower), tower + Vector3(0, th, 0), 3.3f, 7.f, {0.3f, 0.3f, 0.34f}, 4);
      out.solids.push_back({b.id + "_tower", tower + Vector3(0, th * 0.5f, 0), {4.5f, th, 4.5f}, b.yaw});
    }
    out.solids.push_back({b.id, base + Vector3(0, size.y * 0.5f, 0), size, b.yaw});
  }
}

void Trees(const Town& town, Sink& s, PreloadedLevels& out) {
  static const auto trunk = Mesh::Cylinder(0.5f, 1.f, 7);
  // The crown's ball, and the fewer-sided one it is drawn with from afar (a third of the triangles:
  // under 64 pixels across the facets no longer show).
  static const auto ball = Mesh::Sphere(1.f, 6, 9);
  static const auto farBall = Mesh::Sphere(1.f, 4, 6);
  static const auto tinyBall = Mesh::Sphere(1.f, 3, 6);
  for (const Tree& t : town.trees) {
    Geo& g = s.At(kMatPlain, t.position);
    g.BeginPart();
    unsigned h = HashStr(std::to_string(static_cast<int>(t.position.x * 10)) + std::to_string(static_cast<int>(t.position.z * 10)));
    float shade = 0.85f + 0.3f * static_cast<float>(h % 100) / 100.f;
    // The trunk is a thin post, the crown a big blob: from afar, the post's sides and the crown in
    // fewer facets.
    Vector3 trunkAt, trunkSize;
    Color trunkColour;
    std::function<void(int)> crown;  // full look 0, stand-in 1, far look 2
    if (t.kind == "pine") {
      float th = t.height * 0.25f;
      trunkAt = t.position + Vector3(0, th * 0.5f, 0);
      trunkSize = {0.5f, th, 0.5f};
      trunkColour = {0.36f, 0.24f, 0.15f};
      Color c{0.13f * shade, 0.35f * shade, 0.2f * shade};
      crown = [&g, &t, th, c](int look) {
        for (int i = 0; i < 3; ++i) {
          float k = 1.f - 0.27f * static_cast<float>(i);
          Cone(g, t.position + Vector3(0, th + static_cast<float>(i) * t.height * 0.2f, 0), t.radius * k,
               t.height * 0.42f, c, look == 0 ? 10 : look == 1 ? 6 : 5);
        }
      };
    } else {
      bool birch = t.kind == "birch";
      float th = t.height * 0.45f;
      trunkAt = t.position + Vector3(0, th * 0.5f, 0);
      trunkSize = {birch ? 0.3f : 0.45f, th, birch ? 0.3f : 0.45f};
      trunkColour = birch ? Color(0.9f, 0.88f, 0.84f) : Color(0.38f, 0.26f, 0.16f);
      Color c = birch ? Color(0.45f * shade, 0.62f * shade, 0.25f * shade) : Color(0.2f * shade, 0.45f * shade, 0.18f * shade);
      crown = [&g, &t, birch, c](int look) {
        const Mesh& b = look == 0 ? *ball : look == 1 ? *farBall : *tinyBall;
        float r = t.radius;
        MeshAt(g, b, t.position + Vector3(0, t.height - r, 0), {r, birch ? r * 1.3f : r, r}, c);
        if (!birch)
          MeshAt(g, b, t.position + Vector3(r * 0.4f, t.height - r * 1.5f, r * 0.3f), {r * 0.7f, r * 0.7f, r * 0.7f},
                 Color(c.r * 0.9f, c.g * 0.9f, c.b * 0.9f));
      };
    }
    MeshAt(g, *trunk, trunkAt, trunkSize, trunkColour);
    crown(0);
    g.StandIn();
    BoxSides(g, trunkAt, trunkSize * Vector3(0.8f, 1.f, 0.8f), 0.f, trunkColour);
    crown(1);
    g.Far();
    BoxSides(g, trunkAt, trunkSize * Vector3(0.8f, 1.f, 0.8f), 0.f, trunkColour);
    crown(2);
    g.EndPart(std::max(t.height, 2.f * t.radius));
    out.solids.push_back({"Tree", t.position + Vector3(0, 1.5f, 0), {0.5f, 3.f, 0.5f}, 0.f});
  }
}

void Lamps(const Town& town, Sink& s, PreloadedLevels& out) {
  static const auto pole = Mesh::Cylinder(0.5f, 1.f, 6);
  for (const Lamp& l : town.lamps) {
    Geo& g = s.At(kMatPlain, l.position);
    const Color steel{0.32f, 0.34f, 0.36f};
    g.BeginPart();
    MeshAt(g, *pole, l.position + Vector3(0, l.height * 0.5f, 0), {0.16f, l.height, 0.16f}, steel);
    Vector3 d = Dir(l.yaw);
    PlainBox(g, l.position + d * 0.8f + Vector3(0, l.height - 0.05f, 0), {0.1f, 0.1f, 1.6f}, l.yaw, steel);
    // From afar, the sides of a square post (its top lies under the arm) and the arm.
    g.StandIn();
    BoxSides(g, l.position + Vector3(0, l.height * 0.5f, 0), {0.14f, l.height, 0.14f}, l.yaw, steel);
    PlainBox(g, l.position + d * 0.8f + Vector3(0, l.height - 0.05f, 0), {0.1f, 0.1f, 1.6f}, l.yaw, steel);
    // Tiny, the post alone: the arm is a fraction of a pixel thick there (the lamp's head stays).
    g.Far();
    BoxSides(g, l.position + Vector3(0, l.height * 0.5f, 0), {0.14f, l.height, 0.14f}, l.yaw, steel);
    g.EndPart(l.height);
    PlainBox(s.At(kMatGlow, l.position), l.position + d * 1.5f + Vector3(0, l.height - 0.18f, 0), {0.35f, 0.14f, 0.6f},
             l.yaw, Color::white());
    out.solids.push_back({"Lamp", l.position + Vector3(0, l.height * 0.5f, 0), {0.25f, l.height, 0.25f}, 0.f});
  }
}

// The old look of a parked car, for a town without the car models: body, glass and roof boxes.
void PlainParkedCar(const ParkedCar& c, Geo& g) {
  static const auto wheel = Mesh::Cylinder(0.5f, 1.f, 10);
  Color col = Hex(c.colour, {0.7f, 0.1f, 0.1f});
  Vector3 sz = c.size;
  Vector3 f = Dir(c.yaw), r = Right(c.yaw);
  Vector3 p = c.position;
  PlainBox(g, p + Vector3(0, 0.35f + sz.y * 0.22f, 0), {sz.x, sz.y * 0.44f, sz.z}, c.yaw, col);
  PlainBox(g, p + Vector3(0, 0.35f + sz.y * 0.44f + sz.y * 0.2f, 0) - f * (sz.z * 0.05f),
           {sz.x * 0.86f, sz.y * 0.4f, sz.z * 0.52f}, c.yaw, {0.15f, 0.2f, 0.26f});
  PlainBox(g, p + Vector3(0, 0.35f + sz.y * 0.84f + 0.03f, 0) - f * (sz.z * 0.05f),
           {sz.x * 0.88f, 0.06f, sz.z * 0.5f}, c.yaw, col);
  Quaternion wr = Quat::Euler(0.f, c.yaw, 90.f);
  for (int i : {-1, 1})
    for (int j : {-1, 1})
      MeshAt(g, *wheel, p + r * (sz.x * 0.45f * static_cast<float>(i)) + f * (sz.z * 0.32f * static_cast<float>(j)) +
                            Vector3(0, 0.33f, 0),
             {0.66f, 0.25f, 0.66f}, {0.08f, 0.08f, 0.08f}, wr);
}

// Every part of a car model into the town's chunks at `xf`: the body in the car's paint, the head
// and tail lamps in the lamp materials (they light up after dark), the rest as modelled.
// An eight-sided drum, axis Y, radius 0.5 and height 2 (the engine's cylinder), for parked wheels.
const std::shared_ptr<Mesh>& LowWheel() {
  static const std::shared_ptr<Mesh> drum = Mesh::Cylinder(0.5f, 2.f, 8);
  return drum;
}

// Places LowWheel() over a wheel mesh: centred on its box, the axis along the box's thinnest side.
glm::mat4 DrumFor(const Mesh& wheel) {
  Vector3 lo(1e9f), hi(-1e9f);
  for (const Vector3& v : wheel.vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  if (wheel.vertices.empty()) return glm::mat4(1.f);
  const Vector3 size = hi - lo, centre = (lo + hi) * 0.5f;
  int axis = 0;
  for (int k = 1; k < 3; ++k)
    if (size[k] < size[axis]) axis = k;
  const float across = std::max(size[(axis + 1) % 3], size[(axis + 2) % 3]);
  // The drum's Y turned onto the axle, then sized: across on its round sides, half the width along Y.
  glm::mat4 turn(1.f);
  if (axis == 0) turn = glm::rotate(glm::mat4(1.f), -Mathf::PI * 0.5f, Vector3(0, 0, 1));
  if (axis == 2) turn = glm::rotate(glm::mat4(1.f), Mathf::PI * 0.5f, Vector3(1, 0, 0));
  return glm::translate(glm::mat4(1.f), centre) * turn * glm::scale(glm::mat4(1.f), Vector3(across, size[axis] * 0.5f, across));
}

void ModelParkedCar(const Model& model, const glm::mat4& xf, Color paint, Sink& s, const ParkedCar& car) {
  const Vector3 where = car.position;
  Geo& body = s.At(kMatPlain, where);
  body.BeginPart();
  std::vector<std::pair<int, glm::mat4>> todo;
  for (int r : model.roots) todo.push_back({r, xf});
  while (!todo.empty()) {
    auto [i, parent] = todo.back();
    todo.pop_back();
    const ModelNode& n = model.nodes[static_cast<size_t>(i)];
    glm::mat4 at = parent * glm::translate(glm::mat4(1.f), n.position) * glm::mat4_cast(n.rotation) *
                   glm::scale(glm::mat4(1.f), n.scale);
    for (int k : n.children) todo.push_back({k, at});
    if (!n.mesh) continue;
    Color base = n.material >= 0 && static_cast<size_t>(n.material) < model.materials.size()
                     ? model.materials[static_cast<size_t>(n.material)].baseColor
                     : Color::white();
    int mat = kMatPlain;
    if (n.name == "Body") base = Color(base.r * paint.r, base.g * paint.g, base.b * paint.b);
    if (n.name.rfind("HeadLamp", 0) == 0 || n.name.rfind("RearLamp", 0) == 0) mat = kMatCarLamp;
    // A parked car's wheels are half hidden under its body and never turn: an eight-sided drum of
    // the wheel's size stands in for the modelled tyre, rim and hub (a ninth of the triangles).
    if (n.name.rfind("WheelModel", 0) == 0) {
      s.At(mat, where).AddTinted(*LowWheel(), at * DrumFor(*n.mesh), base);
      continue;
    }
    s.At(mat, where).AddTinted(*n.mesh, at, base);
  }
  body.CoarseStandIn(0.4f, body.partStart());
  // Tiny, a body in the car's paint and its glass over a dark band where the wheels are: the wheels
  // and lamps are no longer told apart there.
  body.Far();
  const Vector3 sz = car.size;
  const Vector3 f = Dir(car.yaw);
  PlainBox(body, where + Vector3(0, sz.y * 0.12f, 0), {sz.x * 0.9f, sz.y * 0.24f, sz.z * 0.9f}, car.yaw, {0.08f, 0.08f, 0.08f});
  PlainBox(body, where + Vector3(0, sz.y * 0.42f, 0), {sz.x, sz.y * 0.36f, sz.z}, car.yaw, paint);
  PlainBox(body, where + Vector3(0, sz.y * 0.8f, 0) - f * (sz.z * 0.05f), {sz.x * 0.86f, sz.y * 0.4f, sz.z * 0.52f}, car.yaw,
           {0.15f, 0.2f, 0.26f});
  body.EndPart(std::max(sz.x, sz.z));
}

void ParkedCars(const Town& town, const std::string& dataDir, Sink& s, PreloadedLevels& out) {
  const auto& kinds = CarKinds();
  std::vector<std::shared_ptr<const Model>> models;
  if (s.looks())
    for (const CarKind& k : kinds)
      models.push_back(Model::Shared((dataDir.empty() ? Assets::DataDir() : dataDir) + "/models/" + TrafficCarModelFile(k)));
  for (const ParkedCar& c : town.parkedCars) {
    Vector3 sz = c.size;
    out.solids.push_back({"ParkedCar", c.position + Vector3(0, sz.y * 0.5f, 0), sz, c.yaw});
    if (!s.looks()) continue;
    // The kind from the car's place in the town, so neighbours differ and every run looks the same.
    const size_t which = HashStr(c.colour + std::to_string(static_cast<int>(c.position.x)) + "," +
                                 std::to_string(static_cast<int>(c.position.z))) % kinds.size();
    const Model* model = models[which].get();
    if (!model) {
      PlainParkedCar(c, s.At(kMatPlain, c.position));
      continue;
    }
    // As large as its kind, but never longer or wider than the space the car takes (its collider).
    const CarKind& k = kinds[which];
    const float fit = std::min({1.f, sz.x / k.width, sz.z / k.length});
    glm::mat4 xf = glm::translate(glm::mat4(1.f), c.position) * glm::mat4_cast(Quat::Euler(0.f, c.yaw, 0.f)) *
                   glm::scale(glm::mat4(1.f), Vector3(fit));
    ModelParkedCar(*model, xf, Hex(c.colour, {0.7f, 0.1f, 0.1f}), s, c);
  }
}

void Railway(const Town& town, Sink& s) {
  const auto& pts = town.rail.points;
  if (pts.size() < 2) return;
  const float hw = town.road.halfWidth() + town.road.pavementWidth;
  const Color ballast{0.45f, 0.42f, 0.38f}, sleeper{0.36f, 0.27f, 0.2f}, steel{0.55f, 0.55f, 0.58f};
  auto onRoad = [&](Vector3 p) {
    for (const auto& c : town.crossings)
      if (Vec::Distance(p, c.position) < hw + 0.5f) return true;
    return false;
  };
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    Vector3 a = pts[i], b = pts[i + 1];
    float len = Vec::Distance(a, b);
    Vector3 d = (b - a) / len;
    float yaw = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
    Vector3 r = Right(yaw);
    // Ballast bed and the fenced verge, in pieces per chunk.
    for (float t = 0.f; t < len; t += 20.f) {
      float t1 = std::min(len, t + 20.f);
      Vector3 p0 = a + d * t, p1 = a + d * t1;
      Vector3 mid = (p0 + p1) * 0.5f;
      if (onRoad(mid)) continue;
      Geo& g = s.At(kMatPlain, mid);
      Flat(g, p0 - r * 2.2f + Vector3(0, 0.02f, 0), p0 + r * 2.2f + Vector3(0, 0.02f, 0), p1 + r * 2.2f + Vector3(0, 0.02f, 0),
           p1 - r * 2.2f + Vector3(0, 0.02f, 0), 100.f, ballast);
      // The fence's thin rails and posts: lines under half a pixel thick far away, left out there.
      g.BeginPart();
      for (int side : {-1, 1}) {
        Vector3 o = r * (town.rail.corridor * 0.5f * static_cast<float>(side));
        PlainBox(g, mid + o + Vector3(0, 0.9f, 0), {0.06f, 0.06f, t1 - t}, yaw, {0.7f, 0.7f, 0.7f});
        PlainBox(g, mid + o + Vector3(0, 0.5f, 0), {0.06f, 0.06f, t1 - t}, yaw, {0.7f, 0.7f, 0.7f});
        PlainBox(g, p0 + o + Vector3(0, 0.5f, 0), {0.12f, 1.f, 0.12f}, yaw, {0.5f, 0.5f, 0.5f});
      }
      g.EndPart(t1 - t, false, 0.25f);
    }
    for (float t = 0.4f; t < len; t += 0.9f) {
      Vector3 p = a + d * t;
      if (onRoad(p)) continue;
      Geo& g = s.At(kMatPlain, p);
      g.BeginPart();
      PlainBox(g, p + Vector3(0, 0.07f, 0), {2.4f, 0.1f, 0.25f}, yaw, sleeper);
      // From afar only its top shows: too thin for a coarse copy, which would fold it away.
      g.StandIn();
      const Vector3 across = r * 1.2f, along = d * 0.125f, top = p + Vector3(0, 0.12f, 0);
      g.Quad(top - across - along, top + across - along, top + across + along, top - across + along, Vec::up, sleeper);
      // Lying flat and a quarter of a metre wide, it is a sliver of a pixel where its width covers
      // fewer than the hidden limit: left out there.
      g.EndPart(2.4f, false, 0.25f);
    }
    for (float t = 0.f; t < len; t += 20.f) {
      float t1 = std::min(len, t + 20.f);
      Vector3 mid = a + d * ((t + t1) * 0.5f);
      float y = onRoad(mid) ? 0.03f : 0.17f;
      for (int side : {-1, 1})
        PlainBox(s.At(kMatPlain, mid), mid + r * (0.72f * static_cast<float>(side)) + Vector3(0, y - 0.03f, 0),
                 {0.08f, 0.08f, t1 - t}, yaw, steel);
    }
  }
  // The crossing deck over each road.
  for (const auto& c : town.crossings) {
    Vector3 p = c.position;
    float across = town.road.halfWidth();
    Flat(s.At(kMatCrossing, p), p + Vector3(-3.f, 0.005f, -across), p + Vector3(3.f, 0.005f, -across),
         p + Vector3(3.f, 0.005f, across), p + Vector3(-3.f, 0.005f, across), 7.f);
  }
}

}  // namespace

namespace {

void MakeTownGeometry(PreloadedLevels& out, const std::function<void(float)>& progress, const std::string& dataDir,
                      bool looks) {
  const Town& town = out.town;
  out.groundMin = {town.extentMin.x - 120.f, 0.f, std::min(town.extentMin.y - 120.f, -440.f)};
  out.groundMax = {town.extentMax.x + 120.f, 0.f, std::max(town.extentMax.y + 120.f, 440.f)};
  Sink s(looks);
  auto step = [&](float f) {
    if (progress) progress(f);
  };
  s.Kind("ground");
  Ground(out, s);
  s.Kind("roads");
  Roads(town, s);
  step(0.25f);
  s.Kind("parks");
  Parks(town, s);
  s.Kind("buildings");
  Buildings(town, s, out);
  step(0.5f);
  s.Kind("trees");
  Trees(town, s, out);
  s.Kind("street lamps");
  Lamps(town, s, out);
  s.Kind("parked cars");
  ParkedCars(town, dataDir, s, out);
  s.Kind("railway");
  Railway(town, s);
  step(0.75f);
  s.Emit(out);
  step(1.f);
}

// The town's drawn pieces, made again from the town: once merged for drawing, the pieces let their
// arrays go (most of what the game itself holds in a level), and a later merge (a static object
// moved, hidden or given another material) asks for them back. The whole town is made again at
// the first such question, which the other pieces then take theirs from; the town's geometry
// depends on the town's data alone, so the arrays are the ones the pieces had.
class TownRemake {
 public:
  TownRemake(const Town& town, std::string dataDir) : town_(town), dataDir_(std::move(dataDir)) {}
  void Watch(const std::shared_ptr<Mesh>& piece) { pieces_.push_back(piece); }
  void Fill(Mesh& m) {
    auto it = made_.find(m.name);
    if (it == made_.end()) {
      // What the pieces asking now, and those that will ask in the same merge, will take.
      made_.clear();
      PreloadedLevels again;
      again.town = town_;
      MakeTownGeometry(again, {}, dataDir_, true);
      for (TownPiece& p : again.pieces) {
        bool wanted = p.mesh->name == m.name;
        for (const auto& w : pieces_)
          if (auto live = w.lock(); live && !live->arraysHeld() && live->name == p.mesh->name) wanted = true;
        if (wanted) made_[p.mesh->name] = std::move(p.mesh);
      }
      it = made_.find(m.name);
      if (it == made_.end()) return;
    }
    m.TakeArrays(std::move(*it->second));
    made_.erase(it);
  }

 private:
  Town town_;
  std::string dataDir_;
  std::vector<std::weak_ptr<Mesh>> pieces_;
  std::map<std::string, std::shared_ptr<Mesh>> made_;
};

}  // namespace

void BuildTownGeometry(PreloadedLevels& out, const std::function<void(float)>& progress, const std::string& dataDir,
                       bool looks) {
  const size_t first = out.pieces.size();
  MakeTownGeometry(out, progress, dataDir, looks);
  if (out.pieces.size() == first) return;
  auto remake = std::make_shared<TownRemake>(out.town, dataDir);
  for (size_t i = first; i < out.pieces.size(); ++i) {
    const std::shared_ptr<Mesh>& m = out.pieces[i].mesh;
    remake->Watch(m);
    m->SetRemake([remake](Mesh& into) { remake->Fill(into); });
  }
}

}  // namespace game
