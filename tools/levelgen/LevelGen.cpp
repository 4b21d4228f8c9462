/*
 * Builds a town, thirty levels and a free ride from one seed, and renders them as JSON texts. The
 * town comes first; its roads then become a graph of directed right-hand lanes on which routes are
 * searched, traffic loops are found and objects are placed. For each level a pool of random routes
 * is scored against the level's targets, and the best-scoring one that passes validation is kept.
 * Positions lie on the x-z ground plane, with yaw 0 along +z and 90 along +x. Random numbers are
 * used up in call order, so adding, dropping or moving a draw changes what is drawn after it from
 * that generator.
 */
#include "tools/levelgen/LevelGen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <queue>
#include <set>

namespace levelgen {

using game::Box;
using game::HeadingDir;
using game::NormalizeYaw;
using game::RightDir;
using game::YawOf;
using glm::vec3;

namespace {

inline float Hypot(float a, float b) { return std::sqrt(a * a + b * b); }

constexpr float kPi = 3.14159265358979f;
// Both offsets are measured from the road centreline, so a bay centre lies 2.0 - 1.75 = 0.25 m to
// the right of the lane centre.
constexpr float kLaneOffset = 1.75f;   // lane centre from the road centreline
constexpr float kBayOffset = 2.0f;     // bays hug the kerb a little
constexpr float kJunctionClear = 7.0f; // lanes stop this far from a node; corners are drawn inside
// The railway runs along this x, halfway between the grid streets at 50 and 150.
constexpr float kRailX = 100.f;

// ---- deterministic randomness (splitmix64), independent of the standard library's distributions ----
struct Rng {
  // The whole state of the generator. LevelBuilder reads it to seed separate streams without
  // advancing the main one.
  std::uint64_t s;
  explicit Rng(std::uint64_t seed) : s(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits and scales them by 2 to the power of -53, which gives a double from 0 up
  // to but not including 1.
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // The double is narrowed to float first, and a value just below 1 can round up to 1, so b itself
  // is a possible result.
  float Range(float a, float b) { return a + static_cast<float>(Unit()) * (b - a); }
  // Both ends are included: Int(0, 5) takes the remainder by 6. hi must not be below lo, because
  // lo - 1 would give a zero divisor.
  int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }
  bool Chance(double p) { return Unit() < p; }
  // A ground point with x and z drawn from their ranges, z first: the order the checked-in town
  // was made with. (Two draws as arguments of one call would leave the order to the compiler.)
  vec3 Point(float x0, float x1, float z0, float z1) {
    const float z = Range(z0, z1);
    const float x = Range(x0, x1);
    return {x, 0.f, z};
  }
};

// Ground distance: height is ignored, so points raised to the centre of a volume still compare
// properly with points on the road.
float Flat(vec3 a, vec3 b) { return Hypot(a.x - b.x, a.z - b.z); }
vec3 V(float x, float z) { return {x, 0.f, z}; }
// Rounds to centimetres. Stored positions go through this, and so do the stored yaws of most
// objects.
float Round2(float v) { return std::round(v * 100.f) / 100.f; }
vec3 R(vec3 v) { return {Round2(v.x), Round2(v.y), Round2(v.z)}; }

// Signed turn, positive to the right. From 350 to 10 gives 20; from 10 to 350 gives 340 and so
// -20.
float YawDelta(float from, float to) {
  float d = NormalizeYaw(to - from);
  return d > 180.f ? d - 360.f : d;
}

// ---- polylines ----

vec3 PointAt(const std::vector<vec3>& pts, float s) {
  // s is ground distance along the line and is clamped to its ends. On (0,0), (10,0), (10,10) an s
  // of 14 uses up the first 10 and lands 4 along the second piece. The list must not be empty.
  if (s <= 0) return pts.front();
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    float len = Flat(pts[i], pts[i + 1]);
    // The len test avoids dividing zero by zero when two neighbouring points coincide.
    if (s <= len) return pts[i] + (pts[i + 1] - pts[i]) * (len > 0 ? s / len : 0.f);
    s -= len;
  }
  return pts.back();
}

// A distance that falls exactly on a corner takes the heading of the piece before it. Past the end
// the last piece counts, and a line with fewer than two points gives 0.
float HeadingAt(const std::vector<vec3>& pts, float s) {
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    float len = Flat(pts[i], pts[i + 1]);
    if (s <= len || i + 2 == pts.size()) return YawOf(pts[i + 1] - pts[i]);
    s -= len;
  }
  return 0.f;
}

// Cuts out the stretch from s0 to s1 and keeps the corners in between. The 1 cm margins stop a
// corner that coincides with a cut from being added twice.
std::vector<vec3> SubPolyline(const std::vector<vec3>& pts, float s0, float s1) {
  std::vector<vec3> out{PointAt(pts, s0)};
  float acc = 0.f;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    acc += Flat(pts[i], pts[i + 1]);
    if (acc > s0 + 0.01f && acc < s1 - 0.01f) out.push_back(pts[i + 1]);
  }
  out.push_back(PointAt(pts, s1));
  return out;
}

// Shifts a line sideways, to the right for a positive off and to the left for a negative one.
// Needs at least two points, since the ends take their direction from their neighbour.
std::vector<vec3> Offset(const std::vector<vec3>& pts, float off) {
  std::vector<vec3> out;
  const size_t n = pts.size();
  for (size_t i = 0; i < n; ++i) {
    vec3 r;
    if (i == 0) {
      r = RightDir(YawOf(pts[1] - pts[0]));
    } else if (i + 1 == n) {
      r = RightDir(YawOf(pts[n - 1] - pts[n - 2]));
    } else {
      vec3 r1 = RightDir(YawOf(pts[i] - pts[i - 1])), r2 = RightDir(YawOf(pts[i + 1] - pts[i]));
      vec3 m = r1 + r2;
      float len = Hypot(m.x, m.z);
      m /= len;
      // Stretches the corner shift so that both shifted pieces keep the full distance: at a right
      // angle the dot product is 0.707 and the factor 1.414. The floor of 0.3 limits the spike at
      // a sharp corner to 3.33 times off.
      r = m / std::max(0.3f, m.x * r2.x + m.z * r2.z);
    }
    out.push_back(pts[i] + r * off);
  }
  return out;
}

// Splits long segments so no piece is longer than `step`; keeps every corner point.
std::vector<vec3> Densify(const std::vector<vec3>& pts, float step) {
  std::vector<vec3> out;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    // A piece of 20 with step 8 is cut into ceil(2.5) = 3 equal parts. The minimum of 1 keeps the
    // start point of a piece with zero length.
    int n = std::max(1, static_cast<int>(std::ceil(Flat(pts[i], pts[i + 1]) / step)));
    for (int k = 0; k < n; ++k) out.push_back(pts[i] + (pts[i + 1] - pts[i]) * (static_cast<float>(k) / n));
  }
  // Each piece adds only its start, so the very last point is still to be added.
  if (!pts.empty()) out.push_back(pts.back());
  return out;
}

// Skips a point within 5 cm of the last one kept, so lines that share an end join without a
// repeated point.
void Append(std::vector<vec3>& dst, const std::vector<vec3>& src) {
  for (auto p : src)
    if (dst.empty() || Flat(dst.back(), p) > 0.05f) dst.push_back(p);
}

// A smooth corner inside a junction from the end of one lane to the start of the next.
void Corner(std::vector<vec3>& dst, vec3 p, float h1, vec3 q, float h2) {
  // Below 20 degrees no points are added, and the straight piece between the two lanes serves as
  // the corner.
  float turn = YawDelta(h1, h2);
  if (std::fabs(turn) < 20.f) return;
  vec3 d1 = HeadingDir(h1), d2 = HeadingDir(h2);
  // Intersection of p + t d1 and q - u d2.
  float det = d1.x * (-d2.z) - d1.z * (-d2.x);
  // Halfway between the ends is the fallback for lanes that run nearly parallel, where the
  // intersection below would divide by almost zero.
  vec3 c = (p + q) * 0.5f;
  if (std::fabs(det) > 1e-4f) {
    vec3 w = q - p;
    float t = (w.x * (-d2.z) - w.z * (-d2.x)) / det;
    // The control point is where the two lane lines meet, so the curve leaves p along the first
    // heading and arrives at q along the second.
    c = p + d1 * t;
  }
  // Adds only the five inner points of the curve. p is already in dst, and the caller supplies q
  // with the next lane. The middle point, k = 3, is a quarter p, half c and a quarter q.
  for (int k = 1; k <= 5; ++k) {
    float t = static_cast<float>(k) / 6.f;
    vec3 b = p * ((1 - t) * (1 - t)) + c * (2 * (1 - t) * t) + q * (t * t);
    dst.push_back(b);
  }
}

// ---- the road graph ----

struct Graph {
  // Not owned: the town must outlive the graph and stay at the same address.
  const game::Town* town = nullptr;
  // Directed edge de = road index * 2 + dir (0: from -> to, 1: to -> from).
  std::vector<std::vector<vec3>> lanes;  // right-hand lane polyline per directed edge
  std::vector<float> laneLen;
  std::vector<int> fromNode, toNode;
  std::map<int, std::vector<int>> outgoing;  // node id -> directed edges leaving it

  int Road(int de) const { return de / 2; }
  // The two directions of a road have neighbouring numbers, so flipping the lowest bit swaps them:
  // road 7 owns edges 14 and 15.
  int Reverse(int de) const { return de ^ 1; }
  // Worked out once per edge in BuildGraph, because the path search asks for these headings at
  // each junction it looks at.
  std::vector<float> startYaw, endYaw;
  float StartYaw(int de) const { return startYaw[static_cast<size_t>(de)]; }
  float EndYaw(int de) const { return endYaw[static_cast<size_t>(de)]; }
  // Returns a copy of the road's centreline, turned to run in the edge's direction of travel.
  std::vector<vec3> Centre(int de) const {
    auto pts = town->roads[Road(de)].points;
    if (de & 1) std::reverse(pts.begin(), pts.end());
    return pts;
  }
};

// Pushes both directions of each road in turn, which is what makes edge number = road index * 2 +
// dir hold. All the per-edge lists must grow together here, or the same index would mean different
// edges.
Graph BuildGraph(const game::Town& town) {
  Graph g;
  g.town = &town;
  for (size_t r = 0; r < town.roads.size(); ++r) {
    const auto& road = town.roads[r];
    for (int dir = 0; dir < 2; ++dir) {
      auto pts = road.points;
      if (dir) std::reverse(pts.begin(), pts.end());
      // The points are already in travel order, so a positive offset gives the right-hand lane in
      // both directions.
      g.lanes.push_back(Offset(pts, kLaneOffset));
      g.laneLen.push_back(game::PolylineLength(g.lanes.back()));
      g.startYaw.push_back(HeadingAt(g.lanes.back(), 0.f));
      g.endYaw.push_back(HeadingAt(g.lanes.back(), g.laneLen.back()));
      g.fromNode.push_back(dir ? road.to : road.from);
      g.toNode.push_back(dir ? road.from : road.to);
      g.outgoing[g.fromNode.back()].push_back(static_cast<int>(g.lanes.size()) - 1);
    }
  }
  return g;
}

// The cost is added to lane lengths in FindPath, so it works as extra distance: a left turn counts
// like 22 m of driving and a right turn like 12 m.
float TurnCost(const Graph& g, int in, int out) {
  float d = YawDelta(g.EndYaw(in), g.StartYaw(out));
  if (std::fabs(d) < 20.f) return 0.f;
  return d > 0 ? 12.f : 22.f;  // right turns are the easy ones in right-hand traffic
}

// A place on the network: a directed edge and the distance along its lane.
struct LanePos {
  int de = 0;
  float s = 0.f;
};

// Cheapest chain of directed edges from a to b without U-turns, or nothing.
std::optional<std::vector<int>> FindPath(const Graph& g, LanePos a, LanePos b) {
  // Only a target more than 1 m ahead on the same lane is a direct drive. If it lies behind, the
  // search below has to go round and enter the same lane again.
  if (a.de == b.de && b.s > a.s + 1.f) return std::vector<int>{a.de};
  const size_t n = g.lanes.size();
  std::vector<float> dist(n, 1e18f);
  // -1 marks an edge that was never reached. dist holds the cost of arriving at the start of an
  // edge, without its own length.
  std::vector<int> prev(n, -1);
  using Item = std::pair<float, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> pq;
  // The search is seeded with the exits of the start lane, not with the lane itself, so that lane
  // can still be reached as a destination.
  float first = g.laneLen[a.de] - a.s;
  for (int out : g.outgoing.at(g.toNode[a.de])) {
    if (out == g.Reverse(a.de)) continue;
    float c = first + TurnCost(g, a.de, out);
    if (c < dist[out]) {
      dist[out] = c;
      prev[out] = -2;  // came straight from the start edge
      pq.push({c, out});
    }
  }
  while (!pq.empty()) {
    auto [c, de] = pq.top();
    pq.pop();
    // An edge can be queued several times as cheaper ways turn up; entries that cost more than the
    // best known are out of date.
    if (c > dist[de]) continue;
    // Costs are never negative, so the first time the target comes off the queue its cost is
    // final. The distance along the last lane is the same for each path and can be left out.
    if (de == b.de) break;
    float at = c + g.laneLen[de];
    for (int out : g.outgoing.at(g.toNode[de])) {
      if (out == g.Reverse(de)) continue;
      float nc = at + TurnCost(g, de, out);
      if (nc < dist[out]) {
        dist[out] = nc;
        prev[out] = de;
        pq.push({nc, out});
      }
    }
  }
  if (prev[b.de] == -1) return std::nullopt;
  std::vector<int> chain;
  // Follows prev back from the target and adds the start lane last. With start 4, prev[6] = 10 and
  // prev[10] = -2, it collects 6, 10, 4 and turns that into 4, 10, 6. The length check ends the
  // walk should the links ever form a ring.
  for (int de = b.de; de != -2; de = prev[de]) {
    chain.push_back(de);
    if (chain.size() > n + 2) return std::nullopt;
  }
  chain.push_back(a.de);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// Lane polyline of a chain, from a.s on its first edge to b.s on its last.
std::vector<vec3> ChainPolyline(const Graph& g, const std::vector<int>& chain, float s0, float s1) {
  std::vector<vec3> out;
  if (chain.size() == 1) {
    Append(out, SubPolyline(g.lanes[chain[0]], s0, s1));
    return out;
  }
  for (size_t i = 0; i < chain.size(); ++i) {
    int de = chain[i];
    // Lanes stop 7 m short of each junction they pass through, so a 100 m lane in the middle of a
    // chain contributes 7 to 93. The first and last lanes keep the caller's own cut at the outer
    // end.
    float a = i == 0 ? s0 : kJunctionClear;
    float b = i + 1 == chain.size() ? s1 : g.laneLen[de] - kJunctionClear;
    if (i > 0) {
      vec3 q = PointAt(g.lanes[de], a);
      // The curve starts at the last point placed so far, so it must be added before this lane's
      // own points.
      Corner(out, out.back(), g.EndYaw(chain[i - 1]), q, g.StartYaw(de));
    }
    Append(out, SubPolyline(g.lanes[de], a, b));
  }
  return out;
}

// Closed loop through a cycle of directed edges.
std::vector<vec3> LoopPolyline(const Graph& g, const std::vector<int>& cycle) {
  std::vector<vec3> out;
  for (size_t i = 0; i < cycle.size(); ++i) {
    int de = cycle[i];
    if (i > 0) Corner(out, out.back(), g.EndYaw(cycle[i - 1]), PointAt(g.lanes[de], kJunctionClear), g.StartYaw(de));
    Append(out, SubPolyline(g.lanes[de], kJunctionClear, g.laneLen[de] - kJunctionClear));
  }
  // Closes the ring with a curve back to the first lane. The first point is not repeated, so users
  // have to join the last point to the first themselves.
  Corner(out, out.back(), g.EndYaw(cycle.back()), out.front(), g.StartYaw(cycle.front()));
  return out;
}

// Faces of the road map with the block on the right: the loops traffic drives with right turns.
std::vector<std::vector<int>> BlockLoops(const Graph& g) {
  std::vector<std::vector<int>> loops;
  // Each directed edge is walked at most once over all starts, which keeps a loop from being found
  // again from another of its edges.
  std::vector<bool> used(g.lanes.size(), false);
  for (size_t start = 0; start < g.lanes.size(); ++start) {
    if (used[start]) continue;
    std::vector<int> cycle;
    int de = static_cast<int>(start);
    while (!used[de]) {
      used[de] = true;
      cycle.push_back(de);
      // Takes the sharpest right turn at each junction, which keeps the walk tight round the block
      // on its right.
      int best = -1;
      float bestTurn = -1e9f;
      for (int out : g.outgoing.at(g.toNode[de])) {
        if (out == g.Reverse(de)) continue;
        float t = YawDelta(g.EndYaw(de), g.StartYaw(out));
        if (t > bestTurn) {
          bestTurn = t;
          best = out;
        }
      }
      // A dead end, with no exit but the way back, ends the walk.
      if (best < 0) break;
      de = best;
    }
    // The walk ended somewhere other than where it began, so the cycle is not closed and is
    // dropped.
    if (de != static_cast<int>(start)) continue;
    // Keep loops turning right overall (the block faces); the town's outline turns left.
    float area = 0.f;
    std::vector<vec3> poly;
    for (int e : cycle) poly.push_back(g.lanes[e].front());
    for (size_t i = 0; i < poly.size(); ++i) {
      vec3 a = poly[i], b = poly[(i + 1) % poly.size()];
      // Twice the signed area, from the lane starts alone, since only the sign matters. Right
      // turns give a negative sum: (0,0), (0,10), (10,10), (10,0) adds up to -200.
      area += a.x * b.z - b.x * a.z;
    }
    if (area < 0) loops.push_back(cycle);
  }
  return loops;
}

// ---- the town ----

struct TownBuilder {
  game::Town t;
  Rng rng;
  explicit TownBuilder(std::uint64_t seed) : rng(seed) {}

  // Street positions, used for both x and z. Neighbours are 100 apart and the outline lies at 250
  // either side.
  static constexpr float kGrid[6] = {-250, -150, -50, 50, 150, 250};

  // Distance from a centreline to the outer edge of the pavement, used to keep buildings, parks
  // and trees off the street.
  float Keep() const { return t.road.halfWidth() + t.road.pavementWidth; }

  void Materials() {
    const char* names[7] = {"road", "junction", "bay", "crossing", "pavement", "grass", "park"};
    // The third value is 0 for the first four surfaces, 1 for the pavement and 2 for grass and
    // park, the same order as the road, pavement and ground names in the texture lists below.
    for (int i = 0; i < 7; ++i) t.materials.push_back({i, names[i], i <= 3 ? 0 : (i == 4 ? 1 : 2)});
    t.textures.normal = {"road_normal", "pavement_normal", "ground_normal"};
    t.textures.snow = {"road_snow", "pavement_snow", "ground_snow"};
    t.textures.county = {"road_county", "pavement_county", "ground_county"};
  }

  void Roads() {
    // A 6 x 6 grid of junctions, 100 m apart.
    struct E {
      // a and b are keys into pos, and pts runs from a to b. Swapping the ends therefore means
      // reversing the points as well.
      int a, b;
      std::string name;
      std::vector<vec3> pts;
    };
    // Column i gives x and row j gives z: id(3, 2) is 20 and stands at x = 50, z = -50.
    auto id = [](int i, int j) { return i * 6 + j; };
    std::map<int, vec3> pos;
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) pos[id(i, j)] = V(kGrid[i], kGrid[j]);
    const char* eastWest[6] = {"Mill Lane", "Station Road", "High Street", "Church Street", "Park Avenue", "North Road"};
    const char* northSouth[6] = {"West Way", "Elm Street", "Market Street", "School Lane", "Rail Street", "East Way"};
    std::vector<E> edges;
    for (int j = 0; j < 6; ++j)
      for (int i = 0; i + 1 < 6; ++i) {
        // Only three east-west roads cross the railway between x = 50 and x = 150.
        if (i == 3 && !(j == 0 || j == 2 || j == 4)) continue;
        edges.push_back({id(i, j), id(i + 1, j), eastWest[j], {pos[id(i, j)], pos[id(i + 1, j)]}});
      }
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j + 1 < 6; ++j) edges.push_back({id(i, j), id(i, j + 1), northSouth[i], {pos[id(i, j)], pos[id(i, j + 1)]}});

    // Counts from the edge list on each call, so the answer stays right while edges are being
    // removed and merged.
    auto degree = [&](int n) {
      int d = 0;
      for (const auto& e : edges) d += (e.a == n) + (e.b == n);
      return d;
    };
    // A few interior streets closed off to give T-junctions; never the railway roads or the outline.
    std::vector<size_t> candidates;
    for (size_t k = 0; k < edges.size(); ++k) {
      vec3 a = pos[edges[k].a], b = pos[edges[k].b];
      bool outline = (std::fabs(a.x) == 250 && a.x == b.x) || (std::fabs(a.z) == 250 && a.z == b.z);
      // Measured from the middle of the street: the streets along x = 50 and x = 150 are 50 away
      // and protected, and those between -50 and 50 are 100 away and may go.
      bool nearRail = std::fabs((a.x + b.x) * 0.5f - kRailX) < 60.f;
      // Protects the piece of Elm Street that is bent into an S further down.
      bool bend = std::fabs(a.x + 150) < 1 && std::fabs(b.x + 150) < 1 && a.z == -50;
      if (!outline && !nearRail && !bend) candidates.push_back(k);
    }
    // Only a street that is really removed counts towards the three. A refused pick still leaves
    // the candidate list, so the loop ends even if fewer than three can go.
    for (int removed = 0; removed < 3 && !candidates.empty();) {
      size_t pick = static_cast<size_t>(rng.Int(0, static_cast<int>(candidates.size()) - 1));
      size_t k = candidates[pick];
      candidates.erase(candidates.begin() + static_cast<long>(pick));
      if (degree(edges[k].a) < 4 || degree(edges[k].b) < 4) continue;  // keep every junction at 3 or more
      edges.erase(edges.begin() + static_cast<long>(k));
      // Erasing edge k moves the later ones down by one, so the remaining candidate indices have
      // to follow.
      for (auto& c : candidates)
        if (c > k) --c;
      ++removed;
    }
    // The S-bend of Elm Street through the middle of town.
    for (auto& e : edges) {
      vec3 a = pos[e.a], b = pos[e.b];
      if (a.x == -150 && b.x == -150 && a.z == -50 && b.z == 50) {
        e.pts.clear();
        for (int k = 0; k <= 12; ++k) {
          float s = static_cast<float>(k) / 12.f;
          // The sine is zero at both ends, so the street still meets its junctions, and it bulges
          // most in the middle: x = -150 + 9 = -141 at z = 0.
          e.pts.push_back(V(-150.f + 9.f * std::sin(kPi * s), -50.f + 100.f * s));
        }
      }
    }
    // Corners with only two roads become one curved road.
    for (bool merged = true; merged;) {
      // A merge changes both containers being walked, so each one breaks out of the inner loop and
      // starts over, until a full pass finds no junction with just two roads.
      merged = false;
      for (const auto& [n, p] : pos) {
        if (degree(n) != 2) continue;
        std::vector<size_t> at;
        for (size_t k = 0; k < edges.size(); ++k)
          if (edges[k].a == n || edges[k].b == n) at.push_back(k);
        // Copies, because both originals are erased before the merged road is added.
        E e1 = edges[at[0]], e2 = edges[at[1]];
        // Orient e1 to end at n and e2 to start at n.
        if (e1.a == n) {
          std::swap(e1.a, e1.b);
          std::reverse(e1.pts.begin(), e1.pts.end());
        }
        if (e2.b == n) {
          std::swap(e2.a, e2.b);
          std::reverse(e2.pts.begin(), e2.pts.end());
        }
        vec3 c = p;
        vec3 dA = e1.pts[e1.pts.size() - 2] - c, dB = e2.pts[1] - c;
        dA /= Hypot(dA.x, dA.z);
        dB /= Hypot(dB.x, dB.z);
        // The four corners of the outline get a radius of 40. The other two-road corners, where
        // North Road stops on either side of the railway, get 24.
        float radius = std::fabs(c.x) == 250 && std::fabs(c.z) == 250 ? 40.f : 24.f;
        // This centre suits streets that meet at a right angle. At corner (250, 250) with radius
        // 40 the arc runs between (250, 210) and (210, 250) round (210, 210).
        vec3 t1 = c + dA * radius, t2 = c + dB * radius, centre = c + dA * radius + dB * radius;
        E m{e1.a, e2.b, std::string(e1.name == e2.name ? e1.name : e1.name + " Bend"), {}};
        // Leaves out the corner point itself, and the second road skips it too, so the merged line
        // follows the arc and never touches the old corner.
        m.pts.assign(e1.pts.begin(), e1.pts.end() - 1);
        m.pts.push_back(t1);
        float a0 = std::atan2(t1.z - centre.z, t1.x - centre.x);
        float a1 = std::atan2(t2.z - centre.z, t2.x - centre.x);
        // Brought into the range of half a turn either way, so the arc takes the short way round.
        float da = a1 - a0;
        while (da > kPi) da -= 2 * kPi;
        while (da < -kPi) da += 2 * kPi;
        for (int k = 1; k < 8; ++k) {
          float a = a0 + da * static_cast<float>(k) / 8.f;
          m.pts.push_back(centre + V(std::cos(a) * radius, std::sin(a) * radius));
        }
        m.pts.push_back(t2);
        m.pts.insert(m.pts.end(), e2.pts.begin() + 1, e2.pts.end());
        // The higher index goes first; otherwise erasing the lower one would shift it.
        edges.erase(edges.begin() + static_cast<long>(std::max(at[0], at[1])));
        edges.erase(edges.begin() + static_cast<long>(std::min(at[0], at[1])));
        edges.push_back(m);
        pos.erase(n);
        merged = true;
        break;
      }
    }
    // Number nodes and roads in a fixed order.
    std::map<int, int> nodeId;
    for (const auto& [n, p] : pos) {
      int d = degree(n);
      // The map is walked in key order, so ids run from 0 in grid order without gaps and equal the
      // position in t.nodes.
      nodeId[n] = static_cast<int>(t.nodes.size());
      t.nodes.push_back({nodeId[n], p, d >= 4 ? "cross" : (d == 3 ? "tee" : "bend")});
    }
    // Merged roads were pushed to the end, so sorting by end nodes gives an order that does not
    // depend on how the list was edited.
    std::sort(edges.begin(), edges.end(), [&](const E& x, const E& y) {
      return std::make_pair(nodeId[x.a], nodeId[x.b]) < std::make_pair(nodeId[y.a], nodeId[y.b]);
    });
    for (const auto& e : edges) {
      game::Road r;
      // A road's id is its index in t.roads. The graph derives road indices from edge numbers and
      // compares them with road ids, so this must stay true.
      r.id = static_cast<int>(t.roads.size());
      r.name = e.name;
      r.from = nodeId[e.a];
      r.to = nodeId[e.b];
      for (auto p : e.pts) r.points.push_back(R(p));
      t.roads.push_back(r);
    }
  }

  void Rail() {
    t.rail.points = {V(kRailX, -420), V(kRailX, 420)};
    t.rail.corridor = 10.f;
    const float half = t.road.halfWidth();
    for (const auto& r : t.roads) {
      // A crossing needs a straight two-point road with constant z that spans the railway; the
      // curved roads have more points and drop out here. The grid leaves three, at z = -250, -50
      // and 150.
      if (r.points.size() != 2) continue;
      vec3 a = r.points[0], b = r.points[1];
      if (a.z != b.z || std::min(a.x, b.x) > kRailX || std::max(a.x, b.x) < kRailX) continue;
      game::LevelCrossingSite s;
      s.id = static_cast<int>(t.crossings.size());
      s.road = r.id;
      s.position = V(kRailX, a.z);
      // Half barriers: each closes the lane that arrives on its side of the track.
      s.gates[0] = {"gate_1", V(kRailX + 6.f, a.z + half + 0.6f), {0, 90, 0}, {0, 90, 290}, half + 0.4f};
      s.gates[1] = {"gate_2", V(kRailX - 6.f, a.z - half - 0.6f), {0, 270, 0}, {0, 270, 290}, half + 0.4f};
      t.crossings.push_back(s);
    }
  }

  // Clearance from a footprint to every road centreline and the railway.
  bool FootprintFree(vec3 c, vec3 size, float yaw, float keep) const {
    Box b{"", c, size, yaw};
    // Half the width and half the depth as ground vectors, used for the probe points and for the
    // extents further down.
    vec3 r = RightDir(yaw) * (size.x * 0.5f), f = HeadingDir(yaw) * (size.z * 0.5f);
    std::vector<vec3> probe{c, c + r + f, c + r - f, c - r + f, c - r - f, c + r, c - r, c + f, c - f};
    for (const auto& road : t.roads)
      for (size_t i = 0; i + 1 < road.points.size(); ++i) {
        // Tested both ways round: a road could pass through a wide footprint between the probe
        // points, and a corner could come too near a road whose sampled points lie further along.
        vec3 a = road.points[i], bb = road.points[i + 1];
        // Road points inside the footprint, or probe points too near the road.
        for (int k = 0; k <= 8; ++k)
          if (game::InsideFootprint(a + (bb - a) * (k / 8.f), c, size, yaw, keep)) return false;
      }
    (void)b;
    for (auto p : probe)
      if (game::NearestRoad(t, p).distance < keep) return false;
    float railHalf = t.rail.corridor * 0.5f + 1.f;
    if (std::fabs(c.x - kRailX) < std::fabs(r.x) + std::fabs(f.x) + railHalf) return false;
    // Keeps footprints 2 m inside the town's edge at 300.
    if (std::fabs(c.x) + std::fabs(r.x) + std::fabs(f.x) > 298.f || std::fabs(c.z) + std::fabs(r.z) + std::fabs(f.z) > 298.f)
      return false;
    for (const auto& o : t.buildings) {
      float ox = std::fabs(o.centre.x - c.x), oz = std::fabs(o.centre.z - c.z);
      // A building turned by 90 or 270 degrees swaps width and depth on the map. This holds for
      // right-angle yaws, the kind TownBuilder passes to Place.
      bool swapO = std::fmod(o.yaw, 180.f) != 0.f, swapC = std::fmod(yaw, 180.f) != 0.f;
      float ow = (swapO ? o.size.z : o.size.x) * 0.5f, od = (swapO ? o.size.x : o.size.z) * 0.5f;
      float cw = (swapC ? size.z : size.x) * 0.5f, cd = (swapC ? size.x : size.z) * 0.5f;
      // Buildings clash only if they come within 1 m of each other on both axes at once.
      if (ox < ow + cw + 1.f && oz < od + cd + 1.f) return false;
    }
    return true;
  }

  // Raised only after a building is accepted, so the ids run B001, B002 and on without gaps.
  int buildingCount = 0;
  bool Place(const std::string& kind, vec3 c, vec3 size, float yaw, const std::string& colour, const std::string& style,
             float keep) {
    // Rounded before the test, so the position that was checked is the one that is stored.
    c = R(c);
    if (!FootprintFree(c, size, yaw, keep)) return false;
    char id[16];
    std::snprintf(id, sizeof id, "B%03d", ++buildingCount);
    t.buildings.push_back({id, kind, c, R(size), yaw, colour, style});
    return true;
  }

  std::string Pick(const std::vector<std::string>& list) { return list[static_cast<size_t>(rng.Int(0, static_cast<int>(list.size()) - 1))]; }

  // Rows of buildings facing the four streets round a block.
  void FillFrontage(const game::Block& b, const std::string& kind) {
    const float keep = Keep() + 1.5f;
    struct Spec {
      float wMin, wMax, dMin, dMax, hMin, hMax;
      std::vector<std::string> colours;
      std::string style;
    };
    // The numbers are the smallest and largest width, depth and height. Looking up a kind that is
    // not listed throws.
    static const std::map<std::string, Spec> kSpecs = {
        {"house", {9, 12, 9, 11, 6, 8, {"#c8553d", "#e9d8a6", "#f2f0e6", "#9b7e6b", "#b5c99a"}, "pitched"}},
        {"shop", {12, 18, 11, 14, 5, 7, {"#f4a259", "#5b8e7d", "#bc4b51", "#8cb369", "#e0c879"}, "flat"}},
        {"flats", {18, 24, 13, 16, 14, 24, {"#a3a3a3", "#d6ccc2", "#8d99ae", "#c9ada7"}, "flat"}},
    };
    const Spec& sp = kSpecs.at(kind);
    const float x0 = b.min.x, x1 = b.max.x, z0 = b.min.y, z1 = b.max.y;
    const float inset = keep + 0.5f;
    // South and north rows, then west and east.
    for (int side = 0; side < 4; ++side) {
      bool alongX = side < 2;
      float from = (alongX ? x0 : z0) + inset, to = (alongX ? x1 : z1) - inset;
      // A random start of up to 3 m keeps the rows from lining up from block to block.
      float cursor = from + rng.Range(0, 3);
      while (cursor < to) {
        float w = rng.Range(sp.wMin, sp.wMax), d = rng.Range(sp.dMin, sp.dMax), h = rng.Range(sp.hMin, sp.hMax);
        // The first building that does not fit ends this side; its three draws are already used.
        if (cursor + w > to) break;
        float mid = cursor + w * 0.5f;
        vec3 c;
        float yaw;
        if (side == 0) {
          // The row stands just inside the block's edge, half its own depth further in, and turns
          // its front to the street: 180 for the south row, 0 for the north, 270 for the west and
          // 90 for the east.
          c = V(mid, z0 + inset + d * 0.5f);
          yaw = 180.f;
        } else if (side == 1) {
          c = V(mid, z1 - inset - d * 0.5f);
          yaw = 0.f;
        } else if (side == 2) {
          c = V(x0 + inset + d * 0.5f, mid);
          yaw = 270.f;
        } else {
          c = V(x1 - inset - d * 0.5f, mid);
          yaw = 90.f;
        }
        // Size is across the frontage (x) and deep into the block (z), before the yaw.
        Place(kind, c, {std::round(w), std::round(h), std::round(d)}, yaw, Pick(sp.colours), sp.style, keep);
        // Moves on even if Place refused the spot, so a blocked place becomes a gap. Where two
        // rows meet at a corner, the row placed first wins because Place rejects overlaps.
        cursor += w + rng.Range(2.f, 6.f);
      }
    }
    // Back gardens get a few trees.
    for (int k = 0; k < 4; ++k) {
      // Drawn before the size test, so a narrow block by the railway uses the same two draws for a
      // point that is then thrown away.
      vec3 p = rng.Point(x0 + 30, x1 - 30, z0 + 30, z1 - 30);
      if (x1 - x0 > 60 && z1 - z0 > 60) AddTree(p);
    }
  }

  // The position is checked before anything is drawn, so a refused tree uses no random numbers.
  // The values in braces are evaluated from left to right, which fixes the order of the three
  // draws.
  bool AddTree(vec3 p) {
    p = R(p);
    if (game::NearestRoad(t, p).distance < Keep() + 1.f) return false;
    if (std::fabs(p.x - kRailX) < t.rail.corridor * 0.5f + 2.f) return false;
    for (const auto& b : t.buildings)
      if (game::InsideFootprint(p, b.centre, b.size, b.yaw, 2.5f)) return false;
    static const char* kinds[3] = {"oak", "birch", "pine"};
    t.trees.push_back({p, Round2(rng.Range(5, 11)), Round2(rng.Range(1.8f, 3.5f)), kinds[rng.Int(0, 2)]});
    return true;
  }

  void Blocks() {
    // The blocks between the grid streets; the ones by the railway are cut in two.
    std::vector<game::Block> blocks;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) {
        // The column from 50 to 150 becomes two strips, 50 to 95 and 105 to 150, leaving the 10 m
        // rail corridor free between them.
        if (i == 3) {
          blocks.push_back({0, {kGrid[3], kGrid[j]}, {kRailX - 5.f, kGrid[j + 1]}, ""});
          blocks.push_back({0, {kRailX + 5.f, kGrid[j]}, {kGrid[4], kGrid[j + 1]}, ""});
        } else {
          blocks.push_back({0, {kGrid[i], kGrid[j]}, {kGrid[i + 1], kGrid[j + 1]}, ""});
        }
      }
    // Finds the block that holds a point strictly inside it; a point on a street falls back to the
    // first block. In a block, min.y and max.y are z values. The reference stays good because the
    // list no longer grows.
    auto at = [&](float x, float z) -> game::Block& {
      for (auto& b : blocks)
        if (x > b.min.x && x < b.max.x && z > b.min.y && z < b.max.y) return b;
      return blocks.front();
    };
    at(0, 100).use = "school";
    at(-100, -100).use = "church";
    at(0, -100).use = "park";
    at(200, 100).use = "park";
    at(200, -200).use = "fuel";
    for (auto p : {V(-100, 0), V(0, 0), V(0, 200), V(-100, 200)}) at(p.x, p.z).use = "shops";
    for (auto p : {V(-200, 0), V(-100, 100), V(200, 0)}) at(p.x, p.z).use = "flats";
    for (auto& b : blocks) {
      // The uses set by hand above stay; only the remaining blocks are decided here.
      if (!b.use.empty()) continue;
      if (b.max.x - b.min.x < 60) {
        b.use = "houses";
        continue;
      }
      // Works out at 70 percent houses and 15 percent each for flats and shops. The second draw
      // happens only if the first one fails.
      b.use = rng.Chance(0.7) ? "houses" : (rng.Chance(0.5) ? "flats" : "shops");
    }
    for (size_t k = 0; k < blocks.size(); ++k) blocks[k].id = static_cast<int>(k);
    t.blocks = blocks;

    const float keep = Keep() + 1.5f;
    for (const auto& b : t.blocks) {
      vec3 mid = V((b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f);
      if (b.use == "school") {
        Place("school", mid + V(0, 12), {50, 9, 22}, 0.f, "#d9a441", "flat", keep);
        Place("gym", mid + V(-26, -22), {20, 8, 16}, 0.f, "#c0b283", "flat", keep);
        for (int k = 0; k < 10; ++k) AddTree(mid + rng.Point(-40, 40, -38, -28));
      } else if (b.use == "church") {
        // The church goes in before the houses, so the rows leave out the places that would
        // overlap it.
        Place("church", mid + V(8, 0), {16, 13, 32}, 0.f, "#cfc6b8", "pitched", keep);
        Place("church_tower", mid + V(8, -20), {7, 28, 7}, 0.f, "#bfb5a5", "tower", keep);
        for (int k = 0; k < 14; ++k) AddTree(mid + rng.Point(-38, -12, -38, 38));
        FillFrontage(b, "house");
      } else if (b.use == "park") {
        // The blocks are walked from west to east, so the park at x = 0 gets the first name and
        // the one at x = 200 the second.
        std::string name = t.parks.empty() ? "Central Park" : "Riverside Green";
        t.parks.push_back({name, R(mid), {b.max.x - b.min.x - 2 * Keep(), b.max.y - b.min.y - 2 * Keep()}, "park"});
        for (int k = 0; k < 45; ++k) AddTree(mid + rng.Point(-38, 38, -38, 38));
      } else if (b.use == "fuel") {
        Place("fuel_station", mid + V(0, 28), {18, 5, 10}, 0.f, "#e63946", "canopy", keep);
        Place("kiosk", mid + V(0, 12), {12, 4, 8}, 0.f, "#f1faee", "flat", keep);
        FillFrontage(b, "house");
      } else {
        FillFrontage(b, b.use == "shops" ? "shop" : (b.use == "flats" ? "flats" : "house"));
      }
    }
    // Countryside round the outline road.
    for (int k = 0; k < 80; ++k) {
      // Trees stand 266 to 296 from the centre, outside the outline road at 250; s runs along the
      // chosen side. AddTree may refuse a spot, so fewer than 80 can result.
      float s = rng.Range(-290, 290), o = rng.Range(266, 296);
      int side = rng.Int(0, 3);
      vec3 p = side == 0 ? V(s, -o) : side == 1 ? V(s, o) : side == 2 ? V(-o, s) : V(o, s);
      AddTree(p);
    }
  }

  void StreetFurniture() {
    const float half = t.road.halfWidth();
    // Puts the posts 0.3 m inside the outer edge of the pavement.
    const float lampOffset = half + t.road.pavementWidth - 0.3f;
    for (const auto& r : t.roads) {
      float len = game::PolylineLength(r.points);
      for (int side = -1; side <= 1; side += 2) {
        auto edge = Offset(r.points, lampOffset * static_cast<float>(side));
        // On a road exactly 100 m long this gives lamps at 16 and 50; the next step, 84, is
        // already at the limit.
        for (float s = 16.f; s < len - 16.f; s += 34.f) {
          vec3 p = PointAt(edge, s);
          if (game::DistanceToNearestNode(t, p) < 14.f) continue;
          if (std::fabs(p.x - kRailX) < 12.f) continue;
          float yaw = HeadingAt(r.points, s) + (side > 0 ? 270.f : 90.f);  // the arm reaches over the road
          t.lamps.push_back({R(p), NormalizeYaw(std::round(yaw)), 6.f});
        }
      }
    }
    // Parked cars in lay-bys along the shopping streets.
    static const char* colours[6] = {"#1d3557", "#e63946", "#f1faee", "#2a9d8f", "#264653", "#ffb703"};
    for (const auto& r : t.roads) {
      if (r.name != "High Street" && r.name != "Market Street" && r.name != "Park Avenue") continue;
      // The draw is made only for straight streets, since the first test cuts the condition short.
      if (r.points.size() != 2 || !rng.Chance(0.6)) continue;
      float len = game::PolylineLength(r.points);
      int side = rng.Chance(0.5) ? 1 : -1;
      auto kerb = Offset(r.points, (half + 1.0f) * static_cast<float>(side));
      // Cars on the left side face the other way, in line with the lane next to them.
      float yaw = HeadingAt(r.points, 0) + (side > 0 ? 0.f : 180.f);
      // On a 100 m street the slots are 30, 36, 60 and 66, and each is filled three times in four.
      for (float s = 30.f; s < len - 30.f; s += 6.f) {
        if (s > 40.f && s < 60.f) continue;  // a gap in the middle
        if (!rng.Chance(0.75)) continue;
        vec3 p = PointAt(kerb, s);
        if (std::fabs(p.x - kRailX) < 20.f) continue;
        t.parkedCars.push_back({R(p), NormalizeYaw(yaw), {1.8f, 1.5f, 4.3f}, colours[rng.Int(0, 5)]});
      }
    }
  }

  // The steps share one random stream and build on each other: crossings and buildings need the
  // finished roads, and trees are tested against the buildings already placed. The seed is only
  // recorded here; the generator got its own in the constructor.
  game::Town Build(std::uint64_t seed) {
    t.name = "Millbrook";
    t.seed = seed;
    t.extentMin = {-300, -300};
    t.extentMax = {300, 300};
    Materials();
    Roads();
    Rail();
    Blocks();
    StreetFurniture();
    return t;
  }
};

// ---- levels ----

struct Targets {
  // What a level aims for. Try compares a route with length, turns and crossings to score it; the
  // other values steer how much gets placed.
  float length = 0;
  int turns = 0;
  int signals = 0;
  int crossings = 0;
  int obstacles = 0;
  int traffic = 0;
  int carsPerRoute = 1;
  int vias = 0;
};

Targets TargetsFor(int n) {
  Targets tg;
  float T = game::LevelTimeSeconds(n);
  // Whole-number division raises the count in steps: levels 1 to 5 give 1, level 6 gives 2 and
  // level 30 gives 8. The second limit keeps turns within a tenth of the level's time.
  tg.turns = std::min(1 + (n - 1) * 7 / 29, static_cast<int>(0.1f * T / game::kTurnSeconds));
  // None before level 3, then one more every seven levels: 1 at level 3, 2 at level 10 and 4 at
  // level 30, under the same kind of time limit.
  tg.signals = n < 3 ? 0 : std::min(1 + (n - 3) / 7, static_cast<int>(0.1f * T / game::kSignalSeconds));
  tg.crossings = (n >= 5 && T >= 150.f) ? 1 : 0;
  // The seconds left for plain driving: 66 percent of the level's time minus boarding, turns,
  // signals and crossings.
  float spare = 0.66f * T - game::kBoardingSeconds - game::kTurnSeconds * static_cast<float>(tg.turns) -
                game::kSignalSeconds * static_cast<float>(tg.signals) -
                game::kCrossingSeconds * static_cast<float>(tg.crossings);
  // Grows from 260 at level 1 by 22 a level to 898 at level 30, unless the spare time at careful
  // speed allows less.
  tg.length = std::min(260.f + 22.f * static_cast<float>(n - 1), spare * game::kCarefulSpeed);
  // From 2 at level 1 to 26 at level 30. Obstacles may place fewer if it runs out of tries.
  tg.obstacles = 2 + (n * 4) / 5;
  tg.traffic = std::min(4, 1 + n / 8);
  tg.carsPerRoute = n < 5 ? 1 : (n < 10 ? 2 : 3);
  tg.vias = n >= 20 ? 2 : (n >= 10 ? 1 : 0);
  return tg;
}

struct Candidate {
  LanePos start, pickup, dropoff;
  std::vector<LanePos> vias;
  std::vector<int> chain1, chain2;  // start -> pick-up, pick-up -> drop-off (edges of the whole way)
  std::vector<vec3> leg1, leg2;
  float length = 0;
  int turns = 0;
  std::vector<int> sites;           // level crossings passed, in order
  // Lower is better. A route 10 percent off the wished length and one turn off scores 0.3 + 0.25 =
  // 0.55; too few crossings adds 0.6.
  float score = 1e9f;
};

struct LevelBuilder {
  // Town and graph are only referenced, so both must outlive the builder.
  const game::Town& town;
  const Graph& g;
  std::vector<std::vector<int>> loops;
  Rng rng;
  LevelBuilder(const game::Town& t, const Graph& gr, std::uint64_t seed) : town(t), g(gr), loops(BlockLoops(gr)), rng(seed) {}

  float half() const { return town.road.halfWidth(); }

  // A bay needs a straight road, 32 m to either end of the lane, 40 m to the railway and 28 m to
  // any parked car. The end distances are tested again here because RandomSpot rounds to whole
  // metres and can slip just past its limit.
  bool BaySpotOk(const LanePos& p) const {
    const auto& road = town.roads[g.Road(p.de)];
    if (road.curved()) return false;
    if (p.s < 32.f || p.s > g.laneLen[p.de] - 32.f) return false;
    vec3 c = PointAt(g.lanes[p.de], p.s);
    if (std::fabs(c.x - kRailX) < 40.f) return false;
    for (const auto& car : town.parkedCars)
      if (Flat(car.position, c) < 28.f) return false;
    return true;
  }

  LanePos RandomSpot(bool straightOnly, float clear) {
    // Draws until a lane fits, so the town must have at least one that is long enough: with clear
    // at 32 that means 68 m.
    for (;;) {
      int de = rng.Int(0, static_cast<int>(g.lanes.size()) - 1);
      if (straightOnly && town.roads[g.Road(de)].curved()) continue;
      float len = g.laneLen[de];
      if (len < 2 * clear + 4) continue;
      return {de, std::round(rng.Range(clear, len - clear))};
    }
  }

  // Bus centre in a bay: the lane point moved toward the kerb.
  vec3 BayCentre(const LanePos& p) const {
    vec3 c = PointAt(g.lanes[p.de], p.s);
    return c + RightDir(HeadingAt(g.lanes[p.de], p.s)) * (kBayOffset - kLaneOffset);
  }

  std::vector<int> SitesOn(const std::vector<vec3>& pts) const {
    std::vector<int> sites;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      vec3 a = pts[i], b = pts[i + 1];
      // A piece crosses the track only if its ends lie on opposite sides, which makes the product
      // negative. The z where it crosses is then matched to a site within 8 m, and each site is
      // listed once.
      if ((a.x - kRailX) * (b.x - kRailX) >= 0) continue;
      float t = (kRailX - a.x) / (b.x - a.x);
      float z = a.z + (b.z - a.z) * t;
      for (const auto& s : town.crossings)
        if (std::fabs(s.position.z - z) < 8.f && std::find(sites.begin(), sites.end(), s.id) == sites.end())
          sites.push_back(s.id);
    }
    return sites;
  }

  // Makes one random route or gives up. All three spots are drawn before the first test, and the
  // cheap tests come before the path searches because most of the work lies there.
  std::optional<Candidate> Try(int n, const Targets& tg) {
    Candidate c;
    c.pickup = RandomSpot(true, 32.f);
    c.dropoff = RandomSpot(true, 32.f);
    c.start = RandomSpot(false, 18.f);
    if (!BaySpotOk(c.pickup) || !BaySpotOk(c.dropoff)) return std::nullopt;
    // Cheap distance tests before any path search.
    vec3 pp = PointAt(g.lanes[c.pickup.de], c.pickup.s), dp = PointAt(g.lanes[c.dropoff.de], c.dropoff.s);
    vec3 sp = PointAt(g.lanes[c.start.de], c.start.s);
    // For a wished length of 500 the bays must be 60 to 375 apart in a straight line and the start
    // at most 250 from the pick-up.
    if (Flat(pp, dp) > 0.75f * tg.length || Flat(pp, dp) < 60.f || Flat(sp, pp) > 0.5f * tg.length) return std::nullopt;
    if (g.Road(c.pickup.de) == g.Road(c.dropoff.de)) return std::nullopt;
    // The level's number of detours is an upper limit; a route may draw none. Without detours no
    // draw is made.
    int vias = tg.vias > 0 ? rng.Int(0, tg.vias) : 0;
    for (int k = 0; k < vias; ++k) c.vias.push_back(RandomSpot(false, 20.f));
    // Start -> pick-up.
    auto p1 = FindPath(g, c.start, c.pickup);
    if (!p1) return std::nullopt;
    c.chain1 = *p1;
    c.leg1 = ChainPolyline(g, c.chain1, c.start.s, c.pickup.s);
    // Pick-up -> (detours) -> drop-off.
    std::vector<LanePos> stops{c.pickup};
    for (auto v : c.vias) stops.push_back(v);
    stops.push_back(c.dropoff);
    std::vector<int> chain{c.pickup.de};
    for (size_t k = 0; k + 1 < stops.size(); ++k) {
      auto p = FindPath(g, stops[k], stops[k + 1]);
      if (!p) return std::nullopt;
      // Each part begins on the lane where the one before ended, so its first edge is skipped to
      // avoid listing that lane twice.
      chain.insert(chain.end(), p->begin() + 1, p->end());
      if (p->size() == 1 && k > 0) return std::nullopt;  // a detour on the same street adds nothing
    }
    for (size_t k = 1; k < chain.size(); ++k)
      if (chain[k] == g.Reverse(chain[k - 1])) return std::nullopt;
    c.chain2 = chain;
    c.leg2 = ChainPolyline(g, c.chain2, c.pickup.s, c.dropoff.s);
    // Move the bay ends of the legs to the kerb-side bay line.
    c.leg1.back() = BayCentre(c.pickup);
    c.leg2.front() = BayCentre(c.pickup);
    c.leg2.back() = BayCentre(c.dropoff);
    float l1 = game::PolylineLength(c.leg1), l2 = game::PolylineLength(c.leg2);
    c.length = l1 + l2;
    // The way to the pick-up must be at least 50 long and no more than half of the whole drive.
    if (l1 < 50.f || l1 > 0.5f * c.length) return std::nullopt;
    std::vector<vec3> all = c.leg1;
    Append(all, c.leg2);
    c.turns = game::CountTurns(all);
    c.sites = SitesOn(all);
    // A rough time in seconds, without signals. Routes that would use more than 68 percent of the
    // level's time are dropped before anything is placed.
    float estimate = c.length / game::kCarefulSpeed + game::kTurnSeconds * static_cast<float>(c.turns) +
                     game::kCrossingSeconds * static_cast<float>(c.sites.size()) + game::kBoardingSeconds;
    float T = game::LevelTimeSeconds(n);
    if (estimate > 0.68f * T) return std::nullopt;
    // Closeness to the level's wishes.
    c.score = 3.f * std::fabs(c.length - tg.length) / tg.length + 0.25f * static_cast<float>(std::abs(c.turns - tg.turns)) +
              (static_cast<int>(c.sites.size()) < tg.crossings ? 0.6f : 0.f) +
              0.5f * static_cast<float>(std::max(0, static_cast<int>(c.sites.size()) - std::max(1, tg.crossings)));
    return c;
  }

  // ---- placing the level's objects ----

  game::Volume MakeVolume(const char* name, const char* component, const char* bay, vec3 centre, float yaw) {
    game::Volume v;
    v.name = name;
    v.component = component;
    v.bay = bay;
    // The box is 3 high, so raising the centre by 1.5 stands it on the ground.
    v.centre = R(centre + vec3{0, 1.5f, 0});
    v.size = {3.0f, 3.0f, 3.0f};
    v.yaw = Round2(yaw);
    return v;
  }

  void Bay(game::LevelData& L, const LanePos& p, bool pickup) {
    vec3 c = BayCentre(p);
    float h = HeadingAt(g.lanes[p.de], p.s);
    vec3 f = HeadingDir(h);
    const char* bay = pickup ? "pickup" : "dropoff";
    // The two volumes lie 11 m apart along the lane, one ahead of the bay centre and one behind
    // it.
    L.volumes.push_back(MakeVolume(pickup ? "Trigger1" : "Trigger3", "ParkingTrigger", bay, c + f * 5.5f, h));
    L.volumes.push_back(MakeVolume(pickup ? "Trigger2" : "Trigger4", "ParkingTrigger2", bay, c - f * 5.5f, h));
  }

  void Children(game::LevelData& L, const LanePos& p) {
    vec3 c = BayCentre(p);
    float h = HeadingAt(g.lanes[p.de], p.s);
    // Group frame on the pavement, turned so that its +X points at the bus.
    L.pickup.name = "PickUpGroup";
    // The group stands 3 m to the right of the bay centre, which is 5 m from the centreline.
    // Turning the frame by half a circle points its +X to the left of the lane, back at the bus.
    L.pickup.frame = {R(c + RightDir(h) * (5.0f - kBayOffset)), NormalizeYaw(h + 180.f)};
    const float along[4] = {-3.6f, -1.2f, 1.2f, 3.6f};
    for (int i = 0; i < 4; ++i) {
      game::Figure fig;
      fig.name = "PickUpChar" + std::to_string(i + 1);
      fig.tag = "char" + std::to_string(i + 1);
      // The frame faces against the direction of travel, so the distance along the bus changes
      // sign. The random part moves a child up to 0.4 m further from the bus.
      fig.local = R({-rng.Range(0.f, 0.4f), 0.f, -along[i]});
      fig.localYaw = 90.f;  // facing the bus
      L.pickup.figures.push_back(fig);
    }
    L.pickup.figures.push_back({"BusStop", "bustop", R({-0.8f, 0.f, -8.5f}), 0.f});
  }

  // Tries 4 base directions, 3 tilts and 11 figure yaws, simulates the walk for each combination
  // and keeps the one whose path stays furthest from the roads. Returns false when none works, and
  // the candidate route is then given up.
  bool DropFigures(game::LevelData& L, const LanePos& p) {
    vec3 c = BayCentre(p);
    float h = HeadingAt(g.lanes[p.de], p.s);
    vec3 door = c + HeadingDir(h) * 3.5f + RightDir(h) * (5.0f - kBayOffset);
    // Where the five stand, relative to the door: along the bus, and across from the kerb.
    const float along[5] = {0.3f, -0.5f, 1.1f, 0.3f, -1.3f};
    const float across[5] = {-0.6f, 0.f, 0.f, 0.6f, -0.6f};
    game::DropRow row = game::DropRowFor(L.number);
    std::vector<const game::Building*> nearBuildings;
    // Collects buildings once, with a generous reach. A walk must end within 16 m of the door, so
    // distant buildings need no test.
    for (const auto& b : town.buildings)
      if (Flat(b.centre, door) < 30.f + 0.5f * std::max(b.size.x, b.size.z)) nearBuildings.push_back(&b);
    float bestScore = -1e9f;
    std::optional<game::FigureGroup> best;
    for (float base : {0.f, 90.f, 180.f, 270.f})
      for (float tilt : {0.f, 25.f, -25.f}) {
        float yaw = NormalizeYaw(h + base + tilt);
        for (float localYaw = 30.f; localYaw < 360.f; localYaw += 30.f) {
          // The yaw test must give the same answer 6 degrees either side, so a small deviation in
          // heading does not flip it.
          auto robust = [&](float y) {
            bool a = game::DropRowPasses(row.test, NormalizeYaw(y - 6.f));
            bool b = game::DropRowPasses(row.test, NormalizeYaw(y));
            bool c2 = game::DropRowPasses(row.test, NormalizeYaw(y + 6.f));
            return a == b && b == c2;
          };
          if (!robust(yaw) || !robust(yaw + localYaw)) continue;
          game::FigureGroup grp;
          grp.name = "DropGroup";
          grp.frame = {R(door), Round2(yaw)};
          for (int i = 0; i < 5; ++i) {
            vec3 w = door + HeadingDir(h) * along[i] + RightDir(h) * across[i];
            vec3 d = w - door;
            // The five stand at fixed places in the world, whatever yaw the group frame has.
            // Projecting the offset onto the frame's right and forward directions gives the
            // matching local position.
            vec3 local{d.x * RightDir(yaw).x + d.z * RightDir(yaw).z, 0.f, d.x * HeadingDir(yaw).x + d.z * HeadingDir(yaw).z};
            grp.figures.push_back({"dropChar" + std::to_string(i + 1), "", R(local), localYaw});
          }
          // A bare level with just the number and the figures is enough for the walk simulation
          // here.
          game::LevelData probe;
          probe.number = L.number;
          probe.drop = grp;
          bool ok = true;
          float score = 1e9f;
          // The walk must work at both step sizes, so a result that depends on one particular step
          // is not accepted.
          for (float step : {0.27f, 0.22f}) {
            auto w = game::SimulateDropWalk(probe, step);
            if (!w.switches) {
              ok = false;
              break;
            }
            for (const auto* path : {&w.path, &w.pathSecond})
              for (auto q : *path) {
                if (!ok) break;
                auto hit = game::NearestRoad(town, q);
                // Path points must stay half a metre outside the carriageway, clear of buildings
                // and parked cars.
                if (hit.distance < half() + 0.5f) ok = false;
                for (const auto* b : nearBuildings)
                  if (game::InsideFootprint(q, b->centre, b->size, b->yaw, 0.5f)) ok = false;
                for (const auto& car : town.parkedCars)
                  if (game::InsideFootprint(q, car.position, car.size, car.yaw, 0.3f)) ok = false;
                score = std::min(score, hit.distance);
              }
            if (Flat(w.path.back(), door) > 16.f) ok = false;
          }
          // A new layout must win by more than 5 cm, so near ties keep the one found first.
          if (ok && score > bestScore + 0.05f) {
            bestScore = score;
            best = grp;
          }
        }
      }
    if (!best) return false;
    L.drop = *best;
    return true;
  }

  void Cameras(game::LevelData& L, const LanePos& pick, const LanePos& drop) {
    auto look = [](vec3 from, vec3 to) {
      vec3 d = to - from;
      // From 6.5 up, looking at a point 1 up and about 17.7 away on the ground, as bayView does,
      // the pitch comes out near 17 degrees.
      float pitch = std::atan2(-d.y, Hypot(d.x, d.z)) * 180.f / kPi;  // positive looks down
      return vec3{Round2(pitch), Round2(YawOf(d)), 0.f};
    };
    auto bayView = [&](const LanePos& p, const char* name, const char* purpose) {
      vec3 c = BayCentre(p);
      float h = HeadingAt(g.lanes[p.de], p.s);
      // Ahead of the bay, above the far lane, looking back at the kerb where people walk.
      vec3 pos = c + HeadingDir(h) * 16.f - RightDir(h) * 5.5f + vec3{0, 6.5f, 0};
      vec3 at = c + RightDir(h) * 2.f + vec3{0, 1.f, 0};
      L.cameras.push_back({name, "world", R(pos), look(pos, at), purpose});
    };
    bayView(pick, "CamLocation1", "pick-up bay: children walking to the bus");
    bayView(drop, "CamLocation2", "drop-off bay: the pair leaving the bus");
    BusCameras(L);
  }

  // Poses relative to the bus, which is why no route is needed and the free ride can share them.
  static void BusCameras(game::LevelData& L) {
    L.cameras.push_back({"CamLocation3", "bus", {-0.55f, 2.4f, 4.3f}, {6.f, 0.f, 0.f}, "cockpit, driver's seat"});
    L.cameras.push_back({"CamLocation4", "bus", {-9.5f, 3.f, 1.f}, {10.f, 90.f, 0.f}, "left side view; height from the chase camera"});
    L.cameras.push_back({"CamLocation5", "bus", {8.f, 3.f, 12.f}, {10.f, 213.69f, 0.f}, "front right view; height from the chase camera"});
  }

  // Nodes the route passes, with the roads it uses there.
  std::map<int, std::set<int>> RouteNodes(const Candidate& c) {
    // For each junction the route drives through, collects the roads it enters and leaves by. The
    // ends of each chain are not junctions passed and do not appear.
    std::map<int, std::set<int>> used;
    auto walk = [&](const std::vector<int>& chain) {
      for (size_t k = 0; k + 1 < chain.size(); ++k) {
        int node = g.toNode[chain[k]];
        used[node].insert(g.Road(chain[k]));
        used[node].insert(g.Road(chain[k + 1]));
      }
    };
    walk(c.chain1);
    walk(c.chain2);
    return used;
  }

  void Signals(game::LevelData& L, const Candidate& c, int want, const std::vector<vec3>& route) {
    struct Pass {
      int in, out;
    };
    std::vector<Pass> passes;
    auto collect = [&](const std::vector<int>& chain) {
      for (size_t k = 0; k + 1 < chain.size(); ++k) passes.push_back({chain[k], chain[k + 1]});
    };
    collect(c.chain1);
    collect(c.chain2);
    std::set<int> nodes;
    // Signals keep 26 m from the bays, the bus's start and the crossing triggers, so the start
    // position and the crossings must be in the level before this runs.
    std::vector<vec3> avoid{BayCentre(c.pickup), BayCentre(c.dropoff), L.busPos.position};
    for (const auto& x : L.crossings) avoid.push_back(x.trigger.centre);
    int placed = 0;
    // Evenly spread picks first, then every other junction in route order.
    std::vector<size_t> order;
    // Aims at the middle of equal shares: 9 junctions and 3 signals give picks 1, 4 and 7. Try
    // refuses routes with both bays on one road, so there is at least one junction to pick from.
    if (want > 0)
      for (int k = 0; k < want; ++k) order.push_back(static_cast<size_t>((2 * k + 1) * static_cast<int>(passes.size()) / (2 * want)));
    for (size_t k = 0; k < passes.size(); ++k)
      if (std::find(order.begin(), order.end(), k) == order.end()) order.push_back(k);
    for (size_t k : order) {
      if (placed >= want) break;
      const Pass& p = passes[k];
      int node = g.toNode[p.in];
      // One signal per junction, and only where at least three roads leave.
      if (nodes.count(node) || g.outgoing.at(node).size() < 3) continue;
      const auto& lane = g.lanes[p.in];
      float len = g.laneLen[p.in];
      // Leaves room for the approach volume, whose centre is 20 m before the lane's end.
      if (len < 45.f) continue;
      float h = HeadingAt(lane, len - 20.f);
      vec3 approach = PointAt(lane, len - 20.f);
      bool clash = false;
      for (auto a : avoid)
        if (Flat(a, approach) < 26.f) clash = true;
      if (clash) continue;
      game::Signal s;
      s.name = "Signal" + std::to_string(placed + 1);
      s.node = node;
      s.approachRoad = g.Road(p.in);
      s.approachYaw = Round2(h);
      vec3 nodePos = town.node(node)->position;
      vec3 hIn = HeadingDir(h);
      // The head stands before the junction at the right-hand side of the road and is turned round
      // to face the arriving bus.
      s.head = {R(nodePos - hIn * (half() + 2.f) + RightDir(h) * (half() + 1.0f)), Round2(NormalizeYaw(h + 180.f))};
      s.approach = {"SignalApproach" + std::to_string(placed + 1), R(approach + vec3{0, 1.5f, 0}), {3.5f, 3.f, 8.f}, Round2(h)};
      // A thin wall across the lane, 9.5 m before its end and so 10.5 m beyond the centre of the
      // approach.
      s.blockers = {"SignalBlock" + std::to_string(placed + 1), R(PointAt(lane, len - 9.5f) + vec3{0, 0.75f, 0}),
                    {3.5f, 1.5f, 0.4f}, Round2(h)};
      L.signals.push_back(s);
      nodes.insert(node);
      avoid.push_back(approach);
      ++placed;
    }
    (void)route;
  }

  void Crossings(game::LevelData& L, const std::vector<vec3>& route, const std::vector<int>& sites) {
    for (int site : sites) {
      const auto& s = town.crossings[static_cast<size_t>(site)];
      // Where the route first meets the track at this site, and 28 m before it.
      float acc = 0.f, at = -1.f;
      for (size_t i = 0; i + 1 < route.size() && at < 0; ++i) {
        vec3 a = route[i], b = route[i + 1];
        if ((a.x - kRailX) * (b.x - kRailX) < 0) {
          float t = (kRailX - a.x) / (b.x - a.x);
          // Distance along the route to the track, and not just along this piece. Setting it also
          // ends the loop, so only the first passage at this site gets a trigger.
          if (std::fabs(a.z + (b.z - a.z) * t - s.position.z) < 8.f) at = acc + Flat(a, b) * t;
        }
        acc += Flat(a, b);
      }
      if (at < 0) continue;
      // A track met at 150 puts the trigger at 122; one met within the first 28 m puts it at the
      // start of the route.
      float trig = std::max(0.f, at - 28.f);
      vec3 p = PointAt(route, trig);
      float h = HeadingAt(route, trig);
      game::Crossing x;
      x.name = "Crossing" + std::to_string(L.crossings.size() + 1);
      x.site = site;
      x.trigger = {"CrossingTrigger" + std::to_string(L.crossings.size() + 1), R(p + vec3{0, 1.5f, 0}), {3.5f, 3.f, 6.f}, Round2(h)};
      x.gates = s.gates;
      x.railFrom = s.position + V(0, -60);
      x.railTo = s.position + V(0, 60);
      // The train starts 220 before the road and heads along +z, well outside the stretch from -60
      // to 60 marked just above.
      x.trainStart = {s.position + V(0, -220), 0.f};
      L.crossings.push_back(x);
    }
  }

  // Closed loops round blocks, in the right-hand lane, `perRoute` cars on each, spread along it.
  void Traffic(game::LevelData& L, const std::set<int>& routeRoads, int want, bool spreadOut, int perRoute) {
    // With spreadOut every loop is a candidate; otherwise only loops that share a road with the
    // route.
    std::vector<size_t> order;
    for (size_t k = 0; k < loops.size(); ++k) {
      bool touches = false;
      for (int de : loops[k]) touches |= routeRoads.count(g.Road(de)) > 0;
      if (touches || spreadOut) order.push_back(k);
    }
    // A seeded shuffle.
    for (size_t k = order.size(); k > 1; --k) std::swap(order[k - 1], order[static_cast<size_t>(rng.Int(0, static_cast<int>(k) - 1))]);
    // The cars' own draws come from a stream of their own, so the rest of the level stays as it was.
    Rng cars(rng.s ^ 0x7AF1C0DEull);
    static const char* kColours[] = {"#b3262e", "#1f4e9c", "#e8e8e8", "#2b2b2b", "#2f7d3a", "#9aa3ad",
                                     "#7a1f5c", "#d96a1c", "#3d8fb8", "#6b4a2b", "#c9b27c", "#44546a"};
    // The bus's footprint at its start, enlarged further down to keep cars away from it.
    const game::Box bus{"bus", L.busPos.position, {game::kBusWidth, 3.f, game::kBusLength}, L.busPos.yaw};
    std::set<int> usedRoads;
    int carNo = 0;
    for (size_t k : order) {
      if (static_cast<int>(L.traffic.size()) >= want) break;
      const auto& cycle = loops[k];
      bool overlap = false;
      for (int de : cycle) overlap |= usedRoads.count(g.Road(de)) > 0;
      // Loops that share a road are refused even though they would drive in opposite lanes, so
      // each road carries at most one loop.
      if (overlap) continue;
      auto poly = LoopPolyline(g, cycle);
      auto pts = Densify(poly, 15.f);
      // The route is marked closed, so a last point close to the first would only make a tiny
      // extra piece.
      if (pts.size() > 1 && Flat(pts.front(), pts.back()) < 5.f) pts.pop_back();
      game::TrafficRoute tr;
      int idx = static_cast<int>(L.traffic.size()) + 1;
      tr.folder = "Waypoints_AI_" + std::to_string(idx);
      tr.prefix = "Waypoint";
      tr.closed = true;
      for (auto p : pts) {
        // Town speed on the straight, slower on the way into a junction, slowest through it (the
        // limit holds from a waypoint to the next, and a car only brakes 10 km/h over it).
        float toNode = game::DistanceToNearestNode(town, p);
        // The tests run from far to near, so the nearest one wins: 10 m from a junction gives 12,
        // not 25. By the railway the limit can only go down.
        int speed = 35;
        if (toNode < 34.f) speed = 25;
        if (toNode < 16.f) speed = 12;
        if (std::fabs(p.x - kRailX) < 20.f) speed = std::min(speed, 20);
        tr.waypoints.push_back({R(p), speed, false});
      }
      const int n = static_cast<int>(tr.waypoints.size());
      // Round the corners the waypoints stand close and a car may pass one wide: there each also
      // moves the car on when it drives through it.
      for (int i = 0; i < n; ++i) {
        // The index wraps round, so the first and last waypoints of the loop have neighbours on
        // both sides too.
        vec3 a = pts[static_cast<size_t>((i + n - 1) % n)], b = pts[static_cast<size_t>(i)], c = pts[static_cast<size_t>((i + 1) % n)];
        float turn = std::fabs(YawDelta(game::YawOf(b - a), game::YawOf(c - b)));
        if (turn > 10.f) tr.waypoints[static_cast<size_t>(i)].trigger = true;
      }
      int first = rng.Int(1, n - 1);
      // Start points spread evenly round the loop from the first, each moved on until it is clear of
      // the bus's start (and what it drives into first) and of the cars already placed.
      std::vector<float> along(static_cast<size_t>(n), 0.f);
      for (int i = 1; i < n; ++i)
        along[static_cast<size_t>(i)] = along[static_cast<size_t>(i - 1)] + Flat(pts[static_cast<size_t>(i - 1)], pts[static_cast<size_t>(i)]);
      // The full way round, including the closing piece from the last waypoint to the first.
      const float lap = along.back() + Flat(pts.back(), pts.front());
      // At most one car for each 45 m, but at least one: a lap of 80 allows 1, and a lap of 400
      // allows 8 before perRoute limits it.
      const int count = std::min(perRoute, std::max(1, static_cast<int>(lap / 45.f)));
      std::vector<int> taken;
      for (int c = 0; c < count; ++c) {
        // With a lap of 360, three cars and a first start at 300, the wished places are 300, 60
        // and 180.
        float wantAlong = std::fmod(along[static_cast<size_t>(first)] + lap * static_cast<float>(c) / static_cast<float>(count), lap);
        int at = 0;
        for (int i = 0; i < n; ++i)
          if (along[static_cast<size_t>(i)] <= wantAlong + 0.01f) at = i;
        int placed = -1;
        // Tries the wished waypoint and then each one after it, once round the loop. If none is
        // clear the car is left out.
        for (int step = 0; step < n && placed < 0; ++step) {
          int i = (at + step) % n;
          vec3 p = pts[static_cast<size_t>(i)];
          game::Box zone = bus;
          // Adds 3 m on each side and 12 m at each end of the bus; the test below adds a further
          // margin of 3.
          zone.size += vec3{6.f, 0.f, 24.f};
          if (game::InsideFootprint(p, zone.centre, zone.size, zone.yaw, 3.f)) continue;
          bool close = false;
          for (int t : taken) {
            float d = std::fabs(along[static_cast<size_t>(t)] - along[static_cast<size_t>(i)]);
            // Uses the shorter way round: on a lap of 360, cars at 350 and 10 are 20 apart and so
            // too close.
            if (std::min(d, lap - d) < 30.f) close = true;
          }
          if (!close) placed = i;
        }
        if (placed < 0) continue;
        taken.push_back(placed);
        game::TrafficCar car;
        car.name = "TrafficCar" + std::to_string(++carNo);
        car.tag = "AI_" + std::to_string(cars.Int(1, 5));
        car.startWaypoint = placed;
        // AI_5 has a fixed colour and draws none, so the tag must be drawn first.
        car.colour = car.tag == "AI_5" ? "#f2c200" : kColours[cars.Int(0, 11)];
        tr.cars.push_back(car);
      }
      L.traffic.push_back(tr);
      for (int de : cycle) usedRoads.insert(g.Road(de));
    }
  }

  // Harder levels: oncoming traffic on the longest straight street between the bays, a car that
  // drives down the other lane toward the bus and leaves the level at the street's end, where an
  // `AIDisableandEnable` volume switches it off.
  void OncomingTraffic(game::LevelData& L, const Candidate& c) {
    if (L.number < 12) return;
    int best = -1;
    // Also the minimum: a street of 90 or less is never chosen.
    float bestLen = 90.f;
    for (int de : c.chain2) {
      int opp = g.Reverse(de);
      if (town.roads[static_cast<size_t>(g.Road(de))].curved()) continue;
      bool used = false;
      for (const auto& t : L.traffic)
        for (const auto& w : t.waypoints) used |= game::NearestRoad(town, w.position).road == g.Road(de);
      if (used || g.laneLen[static_cast<size_t>(opp)] <= bestLen) continue;
      bestLen = g.laneLen[static_cast<size_t>(opp)];
      best = opp;
    }
    if (best < 0) return;
    const auto& lane = g.lanes[static_cast<size_t>(best)];
    // Cuts 14 m off the beginning and 22 m off the end, which keeps the car's whole run away from
    // the junctions.
    auto pts = Densify(SubPolyline(lane, 14.f, bestLen - 22.f), 15.f);
    if (pts.size() < 4) return;
    Rng cars(rng.s ^ 0x0C0FFEE5ull);
    game::TrafficRoute tr;
    const int idx = static_cast<int>(L.traffic.size()) + 1;
    tr.folder = "Waypoints_AI_" + std::to_string(idx);
    tr.prefix = "Waypoint";
    tr.closed = false;
    for (auto p : pts) tr.waypoints.push_back({R(p), game::DistanceToNearestNode(town, p) < 34.f ? 25 : 35, false});
    int carNo = 0;
    // Continues the numbering where the loops left off, so car names stay unique in the level.
    for (const auto& t : L.traffic) carNo += static_cast<int>(t.cars.size());
    game::TrafficCar car;
    car.name = "TrafficCar" + std::to_string(carNo + 1);
    car.tag = "AI_" + std::to_string(cars.Int(1, 5));
    car.startWaypoint = 0;
    car.colour = car.tag == "AI_5" ? "#f2c200" : "#5a6e2c";
    tr.cars.push_back(car);
    vec3 end = pts.back();
    // Measured half a metre before the end, so the heading comes from the last piece of the run.
    float h = HeadingAt(pts, game::PolylineLength(pts) - 0.5f);
    L.trafficRemovals.push_back({"TrafficRemoval1", R(end + vec3{0, 1.5f, 0}), {3.5f, 3.f, 3.f}, Round2(h)});
    L.traffic.push_back(tr);
  }

  // Loops the bus only meets after the pick-up: their cars wait out of the way until the bus drives
  // out of the pick-up bay, where an `AIEnable` volume lets them go.
  void TrafficReleases(game::LevelData& L, const Candidate& c) {
    if (L.number < 8 || L.route.points.size() < 3) return;
    std::set<int> leg1;
    for (int de : c.chain1) leg1.insert(g.Road(de));
    size_t pick = static_cast<size_t>(L.route.pickupIndex);
    // The part of the route from the pick-up bay onwards; the release volume sits 16 m along it.
    std::vector<vec3> after(L.route.points.begin() + static_cast<long>(pick), L.route.points.end());
    if (game::PolylineLength(after) < 40.f) return;
    vec3 at = PointAt(after, 16.f);
    float h = HeadingAt(after, 16.f);
    game::TrafficRelease rel;
    rel.trigger = {"TrafficRelease1", R(at + vec3{0, 1.5f, 0}), {3.5f, 3.f, 4.f}, Round2(h)};
    for (const auto& t : L.traffic) {
      bool early = false;
      // A loop that touches a road of the first leg is met before the pick-up, so its cars are not
      // held back.
      for (const auto& w : t.waypoints) early |= leg1.count(game::NearestRoad(town, w.position).road) > 0;
      if (early) continue;
      bool clear = true;
      for (const auto& car : t.cars)
        if (Flat(t.waypoints[static_cast<size_t>(car.startWaypoint)].position, at) < 40.f) clear = false;
      if (!clear) continue;
      for (const auto& car : t.cars) rel.cars.push_back(car.name);
    }
    // A volume with no cars to release would have no use, so it is not added.
    if (!rel.cars.empty()) L.trafficReleases.push_back(rel);
  }

  // Closes each side road at the junctions the route passes, 11 m in from the junction, unless the
  // route or traffic uses it. A road between two such junctions gets a block at either end.
  void Roadblocks(game::LevelData& L, const Candidate& c, const std::set<int>& trafficRoads) {
    std::set<int> routeRoads;
    for (int de : c.chain1) routeRoads.insert(g.Road(de));
    for (int de : c.chain2) routeRoads.insert(g.Road(de));
    auto nodes = RouteNodes(c);
    for (const auto& [node, used] : nodes) {
      for (int out : g.outgoing.at(node)) {
        int road = g.Road(out);
        if (routeRoads.count(road) || trafficRoads.count(road)) continue;
        const auto centre = g.Centre(out);
        vec3 p = PointAt(centre, 11.f);
        float h = HeadingAt(centre, 11.f);
        game::Prop b;
        b.kind = "roadblock";
        b.tag = "obstacle";
        b.position = R(p + vec3{0, 0.55f, 0});
        b.size = {7.4f, 1.1f, 0.6f};
        b.yaw = Round2(h);
        b.road = road;
        b.node = node;
        L.barriers.push_back(b);
      }
    }
  }

  void Obstacles(game::LevelData& L, const Candidate& c, int want, const std::vector<vec3>& route,
                 const std::set<int>& trafficRoads) {
    (void)c;
    float len = game::PolylineLength(route);
    // Obstacles stay 14 m from the bay volumes, signal approaches and crossing triggers, so those
    // must all be placed before this runs.
    std::vector<vec3> keepAway;
    for (const auto& v : L.volumes) keepAway.push_back(v.centre);
    for (const auto& s : L.signals) keepAway.push_back(s.approach.centre);
    for (const auto& x : L.crossings) keepAway.push_back(x.trigger.centre);
    struct Kind {
      const char* name;
      vec3 size;
    };
    const Kind kinds[3] = {{"cone", {0.4f, 0.7f, 0.4f}}, {"bin", {0.6f, 1.1f, 0.6f}}, {"barrier", {0.5f, 1.0f, 2.0f}}};
    int tries = 0;
    // Limited to 400 tries, so a crowded route ends with fewer obstacles and does not loop for
    // ever.
    while (static_cast<int>(L.obstacles.size()) < want && tries++ < 400) {
      float s = rng.Range(25.f, len - 25.f);
      vec3 p = PointAt(route, s);
      float h = HeadingAt(route, s);
      // Far enough from junctions that a long bus has straightened up after a turn before it passes.
      if (game::DistanceToNearestNode(town, p) < 22.f || std::fabs(p.x - kRailX) < 16.f) continue;
      bool near = false;
      for (auto k : keepAway)
        if (Flat(k, p) < 14.f) near = true;
      for (const auto& o : L.obstacles)
        if (Flat(o.position, p) < 7.f) near = true;
      if (near) continue;
      // Barriers, the last kind, come in from level 8; earlier levels draw only cones and bins.
      const Kind& k = kinds[rng.Int(0, L.number >= 8 ? 2 : 1)];
      // Kerb side, or the centre line on harder levels where no traffic comes the other way.
      auto hit = game::NearestRoad(town, p);
      // The width test lets only the cone, at 0.4, stand on the centre side. The draw happens only
      // from level 10 on, since the level is tested first.
      bool centreSide = L.number >= 10 && rng.Chance(0.4) && !trafficRoads.count(hit.road) && k.size.x < 0.5f;
      // Leaves 0.85 between the side of a bus on the route line and the near side of the obstacle.
      float off = game::kBusWidth * 0.5f + 0.85f + k.size.x * 0.5f;
      vec3 q = p + RightDir(h) * (centreSide ? -off : off);
      if (std::fabs(hit.offset) > half()) continue;
      // Tested against the whole route and not just this spot, since the route may bend or come
      // back along the same street.
      if (game::FootprintClearance(route, {k.name, q, k.size, h}) < game::kBusWidth * 0.5f + 0.45f) continue;
      // Out of the traffic's way too: a car passes with room to spare.
      bool inTraffic = false;
      for (const auto& t : L.traffic) {
        std::vector<vec3> loop;
        for (const auto& w : t.waypoints) loop.push_back(w.position);
        // Adds the closing piece of a loop, which the waypoint list itself does not contain.
        if (t.closed && !loop.empty()) loop.push_back(loop.front());
        if (game::FootprintClearance(loop, {k.name, q, k.size, h}) < 1.5f) inTraffic = true;
      }
      if (inTraffic) continue;
      game::Prop o;
      o.kind = k.name;
      o.tag = "obstacle";
      o.position = R(q + vec3{0, k.size.y * 0.5f, 0});
      o.size = k.size;
      o.yaw = Round2(h);
      L.obstacles.push_back(o);
    }
  }

  // Turns a candidate into a full level, or nothing if no drop-off walk works or validation
  // complains. The order matters: signals look at crossings, traffic looks at the start position,
  // and obstacles look at all of these.
  std::optional<game::LevelData> Assemble(int n, const Candidate& c, const Targets& tg) {
    game::LevelData L;
    L.number = n;
    char buf[32];
    std::snprintf(buf, sizeof buf, "Level%02d", n);
    L.root = buf;
    std::snprintf(buf, sizeof buf, "LevelObjs%02d", n);
    L.objsRoot = buf;
    L.busPos = {R(PointAt(g.lanes[c.start.de], c.start.s)), Round2(HeadingAt(g.lanes[c.start.de], c.start.s))};
    Bay(L, c.pickup, true);
    Bay(L, c.dropoff, false);
    Children(L, c.pickup);
    if (!DropFigures(L, c.dropoff)) {
      if (std::getenv("LEVELGEN_DEBUG")) std::fprintf(stderr, "  level %d candidate: no drop-off walk\n", n);
      return std::nullopt;
    }
    Cameras(L, c.pickup, c.dropoff);
    // Route points: denser for the arrows, exact at the bays.
    auto leg1 = Densify(c.leg1, 8.f);
    auto leg2 = Densify(c.leg2, 8.f);
    // The first route point is replaced by the stored start position, so the two agree exactly.
    leg1.front() = L.busPos.position;
    for (auto p : leg1) L.route.points.push_back(R(p));
    // The index of the last point of the first leg. The second leg is added from its second point,
    // because its first is the same bay.
    L.route.pickupIndex = static_cast<int>(L.route.points.size()) - 1;
    for (size_t i = 1; i < leg2.size(); ++i) L.route.points.push_back(R(leg2[i]));
    Crossings(L, L.route.points, c.sites);
    // Signals while the time allows.
    int signals = tg.signals;
    // Signals are stored in the order they were picked, so the loop below gives up the last pick
    // first until the time margin reaches 0.32.
    Signals(L, c, signals, L.route.points);
    while (!L.signals.empty() && EstimateTime(L).margin < 0.32f) L.signals.pop_back();
    std::set<int> routeRoads;
    for (int de : c.chain1) routeRoads.insert(g.Road(de));
    for (int de : c.chain2) routeRoads.insert(g.Road(de));
    Traffic(L, routeRoads, tg.traffic, false, tg.carsPerRoute);
    OncomingTraffic(L, c);
    TrafficReleases(L, c);
    // Collected after the oncoming car is added, so its street counts as a traffic road for
    // roadblocks and obstacles too.
    std::set<int> trafficRoads;
    for (const auto& t : L.traffic)
      for (const auto& w : t.waypoints) trafficRoads.insert(game::NearestRoad(town, w.position).road);
    Roadblocks(L, c, trafficRoads);
    Obstacles(L, c, tg.obstacles, L.route.points, trafficRoads);
    // Worked out again now that everything is placed; the earlier estimates only served to trim
    // the signals.
    L.budget = game::EstimateTime(L);
    auto problems = game::ValidateLevel(town, L);
    if (std::getenv("LEVELGEN_DEBUG"))
      for (const auto& p : problems) std::fprintf(stderr, "  level %d candidate: %s\n", n, p.c_str());
    if (!problems.empty()) return std::nullopt;
    return L;
  }

  // Collects up to the given number of routes in at most 40 times as many tries, then assembles
  // the 60 best in turn until one passes. Failed attempts use random numbers too, so they affect
  // the level that succeeds.
  game::LevelData Level(int n, std::vector<std::string>& notes, int candidates) {
    Targets tg = TargetsFor(n);
    std::vector<Candidate> pool;
    for (int k = 0; k < candidates * 40 && static_cast<int>(pool.size()) < candidates; ++k)
      if (auto c = Try(n, tg)) pool.push_back(std::move(*c));
    // A stable sort keeps equal scores in the order they were drawn, so the result does not depend
    // on the sorting method.
    std::stable_sort(pool.begin(), pool.end(), [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
    for (size_t k = 0; k < pool.size() && k < 60; ++k)
      if (auto L = Assemble(n, pool[k], tg)) return *L;
    // Failure is reported as a note, and a level with nothing but its number is returned, so the
    // list of levels stays complete.
    notes.push_back("level " + std::to_string(n) + ": no candidate passed the checks");
    game::LevelData empty;
    empty.number = n;
    return empty;
  }

  game::LevelData FreeRide() {
    game::LevelData L;
    L.number = 0;
    L.freeRide = true;
    L.root = "FreeRide";
    L.objsRoot = "FreeRideObjs";
    // Start on School Lane heading north, by the school.
    int bestDe = 0;
    float bestD = 1e9f;
    for (size_t de = 0; de < g.lanes.size(); ++de) {
      vec3 mid = PointAt(g.lanes[de], g.laneLen[de] * 0.5f);
      float d = Flat(mid, V(50, 100));
      // Accepts straight lanes whose yaw at the start is below 45 and picks the one whose middle
      // is nearest to (50, 100).
      if (!town.roads[g.Road(static_cast<int>(de))].curved() && d < bestD && g.StartYaw(static_cast<int>(de)) < 45.f) {
        bestD = d;
        bestDe = static_cast<int>(de);
      }
    }
    float s = g.laneLen[bestDe] * 0.35f;
    L.busPos = {R(PointAt(g.lanes[bestDe], s)), Round2(HeadingAt(g.lanes[bestDe], s))};
    vec3 c = L.busPos.position;
    float h = L.busPos.yaw;
    L.cameras.push_back({"CamLocation1", "world", R(c + HeadingDir(h) * 20.f + vec3{0, 8, 0}), {20.f, Round2(NormalizeYaw(h + 180.f)), 0.f}, "unused in the free ride"});
    L.cameras.push_back({"CamLocation2", "world", R(c - HeadingDir(h) * 20.f + vec3{0, 8, 0}), {20.f, Round2(h), 0.f}, "unused in the free ride"});
    BusCameras(L);
    // No route roads are needed, because spreadOut admits every loop. The bus position must be set
    // before this, as the cars keep clear of it.
    Traffic(L, {}, 6, true, 4);
    // Signals on one approach of each central crossroads, and every level crossing armed once.
    int k = 0;
    for (const auto& node : town.nodes) {
      // Of the grid junctions this admits those at x = -50 and 50 with z from -150 to 150,
      // provided at least four roads meet there.
      if (node.kind != "cross" || std::fabs(node.position.x) > 60.f || std::fabs(node.position.z) > 160.f) continue;
      for (int in = 0; in < static_cast<int>(g.lanes.size()); ++in) {
        if (g.toNode[in] != node.id || g.laneLen[in] < 45.f) continue;
        float hh = HeadingAt(g.lanes[in], g.laneLen[in] - 20.f);
        if (std::fabs(YawDelta(hh, 0.f)) > 10.f) continue;  // the northbound approach
        ++k;
        game::Signal sg;
        sg.name = "Signal" + std::to_string(k);
        sg.node = node.id;
        sg.approachRoad = g.Road(in);
        sg.approachYaw = Round2(hh);
        sg.head = {R(node.position - HeadingDir(hh) * (half() + 2.f) + RightDir(hh) * (half() + 1.f)), Round2(NormalizeYaw(hh + 180.f))};
        sg.approach = {"SignalApproach" + std::to_string(k), R(PointAt(g.lanes[in], g.laneLen[in] - 20.f) + vec3{0, 1.5f, 0}), {3.5f, 3.f, 8.f}, Round2(hh)};
        sg.blockers = {"SignalBlock" + std::to_string(k), R(PointAt(g.lanes[in], g.laneLen[in] - 9.5f) + vec3{0, 0.75f, 0}), {3.5f, 1.5f, 0.4f}, Round2(hh)};
        L.signals.push_back(sg);
      }
    }
    for (const auto& site : town.crossings) {
      // The eastbound lane of the crossing road, 28 m before the track.
      const auto& road = town.roads[static_cast<size_t>(site.road)];
      // Edge 2 * road runs as the points are stored and the next one runs back, so this picks
      // whichever heads towards +x.
      int de = road.points.front().x < road.points.back().x ? site.road * 2 : site.road * 2 + 1;
      // The road is straight, so the x distance from the lane's start is also the distance along
      // it: from x = 50 the track is 50 away and the trigger sits at 22, which is x = 72.
      float along = std::fabs(kRailX - g.lanes[de].front().x) - 28.f;
      game::Crossing x;
      x.name = "Crossing" + std::to_string(L.crossings.size() + 1);
      x.site = site.id;
      x.trigger = {"CrossingTrigger" + std::to_string(L.crossings.size() + 1), R(PointAt(g.lanes[de], along) + vec3{0, 1.5f, 0}), {3.5f, 3.f, 6.f}, 90.f};
      x.gates = site.gates;
      x.railFrom = site.position + V(0, -60);
      x.railTo = site.position + V(0, 60);
      x.trainStart = {site.position + V(0, -220), 0.f};
      L.crossings.push_back(x);
    }
    L.budget = game::EstimateTime(L);
    return L;
  }
};

}  // namespace

Output Generate(const Options& options) {
  Output out;
  TownBuilder tb(options.seed);
  out.town = tb.Build(options.seed);
  // Problems with the town are only noted; the levels are still generated.
  for (const auto& p : game::ValidateTown(out.town)) out.notes.push_back("town: " + p);
  // The graph points into out.town, so the town must not be replaced or moved while the builders
  // are in use.
  Graph g = BuildGraph(out.town);
  for (int n = 1; n <= 30; ++n) {
    // Each level has a seed of its own, so more or fewer draws in one level leave the others
    // unchanged.
    LevelBuilder lb(out.town, g, options.seed * 1000003ull + static_cast<std::uint64_t>(n));
    out.levels.push_back(lb.Level(n, out.notes, options.candidatesPerLevel));
  }
  LevelBuilder fb(out.town, g, options.seed * 1000003ull + 999ull);
  out.freeRide = fb.FreeRide();
  return out;
}

// Returns pairs of relative path and text; nothing is written to disk here.
std::vector<std::pair<std::string, std::string>> RenderFiles(const Output& out) {
  std::vector<std::pair<std::string, std::string>> files;
  files.emplace_back("town/town.json", game::DumpJson(game::TownToJson(out.town)));
  game::Json index;
  index["format"] = "busgame-level-index";
  index["version"] = 1;
  index["seed"] = out.town.seed;
  index["town"] = "town/town.json";
  game::Json levels = game::Json::array();
  game::Json roots = game::Json::array();
  for (const auto& L : out.levels) {
    char name[32];
    // Two digits with a leading zero, so level 7 becomes level07.json.
    std::snprintf(name, sizeof name, "level%02d.json", L.number);
    files.emplace_back(std::string("levels/") + name, game::DumpJson(game::LevelToJson(L)));
    levels.push_back(game::Json{{"level", L.number}, {"file", name}, {"root", L.root}, {"objsRoot", L.objsRoot},
                                {"time", L.budget.levelTime}, {"routeLength", std::round(L.budget.routeLength)},
                                {"margin", std::round(L.budget.margin * 100.f) / 100.f}});
    // Added in level order, so level n sits at entry n - 1.
    roots.push_back(L.root);
  }
  // The level set-up activates entry n - 1 only for n up to the array size minus one,
  // so level 30 needs a 31st entry; it stays empty and is never shown.
  roots.push_back("LevelSpare");
  index["levels"] = levels;
  index["levelsArray"] = roots;
  index["freeRide"] = game::Json{{"file", "freeride.json"}, {"root", out.freeRide.root}, {"time", game::kFreeRideSeconds}};
  files.emplace_back("levels/freeride.json", game::DumpJson(game::LevelToJson(out.freeRide)));
  files.emplace_back("levels/index.json", game::DumpJson(index));
  return files;
}

}  // namespace levelgen
