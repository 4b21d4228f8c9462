// Geometry the generator and the checks share: headings, nearest roads, paths, the drop-off walk
// and the time a level needs.
#include <algorithm>
#include <cmath>

#include "game/world/LevelData.h"
#include "game/world/LevelMath.h"

namespace game {
using namespace levelmath;

// ---- geometry ----

glm::vec3 HeadingDir(float yaw) { return {std::sin(yaw * kDeg), 0.f, std::cos(yaw * kDeg)}; }
glm::vec3 RightDir(float yaw) { return {std::cos(yaw * kDeg), 0.f, -std::sin(yaw * kDeg)}; }
// The result lies in 0 up to but not including 360, the range the drop-off tests and YawDelta rely
// on. fmod keeps the sign of its input, so -90 stays -90 and needs a full turn added to become
// 270.
float NormalizeYaw(float yaw) {
  float y = std::fmod(yaw, 360.f);
  if (y < 0) y += 360.f;
  // A tiny negative yaw plus 360 rounds to exactly 360 in float; this brings it back to 0.
  if (y >= 360.f) y -= 360.f;
  return y;
}
// x goes first because yaw is measured from +Z toward +X: (1, 0, 0) gives 90.
float YawOf(glm::vec3 d) { return NormalizeYaw(std::atan2(d.x, d.z) / kDeg); }

namespace {

// Measures road `r` against the nearest found so far: `best` changes only where `r` comes strictly
// nearer, so roads that cannot do so may be left out without changing the answer.
void MeasureRoad(const Road& r, glm::vec3 p, RoadHit& best, const Road*& bestRoad) {
  // Length of the segments already passed, so that a hit's along counts from the road's first
  // point.
  float along = 0.f;
  for (size_t i = 0; i + 1 < r.points.size(); ++i) {
    glm::vec3 a = r.points[i], b = r.points[i + 1];
    glm::vec2 ab{b.x - a.x, b.z - a.z}, ap{p.x - a.x, p.z - a.z};
    float len2 = ab.x * ab.x + ab.y * ab.y;
    float len = std::sqrt(len2);
    // The clamp keeps the closest point on the segment when p lies beyond an end; a zero-length
    // segment counts as its start point instead of dividing by zero.
    float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.f, 1.f) : 0.f;
    glm::vec2 c{a.x + ab.x * t - p.x, a.z + ab.y * t - p.z};
    float d = Hypot(c.x, c.y);
    // Strictly nearer, so on a tie the earlier road or segment stays; both searches visit the
    // roads in list order and therefore agree.
    if (d < best.distance) {
      best.road = r.id;
      best.distance = d;
      // Offset is measured from the segment's endless line and can be smaller than distance. For a
      // road from (0, 0) to (0, 10) in x, z and a point at (3, 14), the closest point is the end:
      // distance 5, offset 3, along 10.
      glm::vec3 tan = len > 0 ? glm::vec3{ab.x / len, 0.f, ab.y / len} : glm::vec3{0, 0, 1};
      best.tangent = tan;
      // Right of the direction (tx, tz) is (tz, -tx).
      best.offset = ap.x * tan.z - ap.y * tan.x;
      best.along = along + t * len;
      bestRoad = &r;
    }
    along += len;
  }
}

// The distance to the nearer end, measured on the winning road only.
void FinishHit(RoadHit& best, const Road* bestRoad) {
  // At 80 m along a 100 m road this gives 20. Without a winning road toNode keeps its huge
  // default.
  if (bestRoad) best.toNode = std::min(best.along, PolylineLength(bestRoad->points) - best.along);
}

}  // namespace

// Roads with fewer than two points have no segment to measure and cannot win; if no road can, the
// hit keeps road -1.
RoadHit NearestRoad(const Town& town, glm::vec3 p) {
  RoadHit best;
  const Road* bestRoad = nullptr;
  for (const auto& r : town.roads) MeasureRoad(r, p, best, bestRoad);
  FinishHit(best, bestRoad);
  return best;
}

// Bounds are matched to roads by index and the town is held by reference, so it must outlive the
// finder and keep its road list as it is.
RoadFinder::RoadFinder(const Town& town) : town_(town) {
  bounds_.reserve(town.roads.size());
  for (const Road& r : town.roads) {
    // Starts inside out so that the first point sets all four sides. A road without points stays
    // that way and Nearest passes over it.
    glm::vec4 b{1e30f, 1e30f, -1e30f, -1e30f};
    for (const glm::vec3& q : r.points) b = {std::min(b.x, q.x), std::min(b.y, q.z), std::max(b.z, q.x), std::max(b.w, q.z)};
    bounds_.push_back(b);
  }
}

RoadHit RoadFinder::Nearest(glm::vec3 p) const {
  RoadHit best;
  const Road* bestRoad = nullptr;
  for (size_t i = 0; i < town_.roads.size(); ++i) {
    // Every point of a road lies within its bounds, so none is nearer to p than they are; a road
    // whose bounds lie farther than the nearest found (with a millimetre for rounding) is passed.
    const glm::vec4& b = bounds_[i];
    // Each is 0 while p lies between the two sides; with sides at x 10 and 50, a point at x 4
    // gives dx 6 and one at x 60 gives 10.
    const float dx = std::max({b.x - p.x, 0.f, p.x - b.z}), dz = std::max({b.y - p.z, 0.f, p.z - b.w});
    const float reach = best.distance + 1e-3f;
    if (dx > reach || dz > reach || dx * dx + dz * dz > reach * reach) continue;
    MeasureRoad(town_.roads[i], p, best, bestRoad);
  }
  FinishHit(best, bestRoad);
  return best;
}

// Ground distance; a town without nodes gives 1e9.
float DistanceToNearestNode(const Town& town, glm::vec3 p) {
  float best = 1e9f;
  for (const auto& n : town.nodes) best = std::min(best, Flat(n.position, p));
  return best;
}

float PolylineLength(const std::vector<glm::vec3>& pts) {
  float s = 0.f;
  for (size_t i = 0; i + 1 < pts.size(); ++i) s += Flat(pts[i], pts[i + 1]);
  return s;
}

// Walks the segments with carry as the distance since the last sample, so spacing runs on across
// corners. With segments of 4 m and 6 m and a step of 2.5, the first yields 2.5 and carries 1.5;
// the second starts at 1.0, which is 5 m along the path. The result is 0, 2.5, 5, 7.5 and 10.
std::vector<glm::vec3> Resample(const std::vector<glm::vec3>& pts, float step) {
  std::vector<glm::vec3> out;
  if (pts.empty()) return out;
  // A path far longer than any town (broken data) is sampled more coarsely rather than into
  // millions of points; distances are summed in double so that long segments still advance.
  constexpr double kMaxPoints = 1e6;
  const double total = PolylineLength(pts);
  double stride = step;
  // Written as a negation so that NaN is caught along with zero and negative steps, which would
  // never advance the loop below.
  if (!(stride > 0.0)) return {pts.front(), pts.back()};
  if (total / stride > kMaxPoints) stride = total / kMaxPoints;
  out.push_back(pts.front());
  double carry = 0.0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    glm::vec3 a = pts[i], b = pts[i + 1];
    const double len = Flat(a, b);
    // A sample due exactly on a corner was left over by the strict comparison of the segment
    // before; here s is then 0 and the corner is added once.
    double s = stride - carry;
    while (s < len) {
      out.push_back(a + (b - a) * static_cast<float>(s / len));
      s += stride;
    }
    carry = len - (s - stride);
  }
  // The last point usually falls between samples; the millimetre check avoids doubling it when it
  // does not.
  if (Flat(out.back(), pts.back()) > 1e-3f) out.push_back(pts.back());
  return out;
}

// Projects the offset from the centre onto the box's own right and forward axes. Height is ignored
// and the edge counts as inside.
bool InsideFootprint(glm::vec3 p, glm::vec3 centre, glm::vec3 size, float yaw, float grow) {
  glm::vec3 d = p - centre;
  glm::vec3 r = RightDir(yaw), f = HeadingDir(yaw);
  float x = d.x * r.x + d.z * r.z;
  float z = d.x * f.x + d.z * f.z;
  return std::fabs(x) <= size.x * 0.5f + grow && std::fabs(z) <= size.z * 0.5f + grow;
}

// Sums heading changes in the same direction into a run and counts the run when it closes. A 90
// degree bend sampled as six changes of 15 is one turn; a lane shift of 20 right and 20 left is
// none.
int CountTurns(const std::vector<glm::vec3>& pts) {
  auto s = Resample(pts, 2.5f);
  if (s.size() < 3) return 0;
  std::vector<float> headings;
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (Flat(s[i], s[i + 1]) > 0.05f) headings.push_back(YawOf(s[i + 1] - s[i]));
  int turns = 0;
  float run = 0.f;
  int quiet = 0;
  for (size_t i = 1; i < headings.size(); ++i) {
    float d = YawDelta(headings[i - 1], headings[i]);
    // Changes up to 1.5 degrees per 2.5 m sample pass as straight, so a curve with a radius beyond
    // about 95 m adds nothing to a run.
    if (std::fabs(d) > 1.5f) {
      // A swing to the other side closes the run, so a right bend straight into a left bend counts
      // as two turns instead of cancelling out.
      if (run != 0.f && ((run > 0) != (d > 0))) {
        if (std::fabs(run) >= 45.f) ++turns;
        run = 0.f;
      }
      run += d;
      quiet = 0;
    } else if (++quiet >= 3) {
      if (std::fabs(run) >= 45.f) ++turns;
      run = 0.f;
    }
  }
  // The path may end while still turning, so the open run is judged here as well.
  if (std::fabs(run) >= 45.f) ++turns;
  return turns;
}

// ---- the drop-off walk ----

namespace {
enum DropTest { kLess3Or300 = 0, kMore100 = 1, kLess100Or300 = 2, kLess5Or300 = 3, kMore270 = 4 };
}

// Expects a yaw already brought to 0..360. The two-sided tests accept a range across north:
// kLess3Or300 passes 2 and 301 but not 3 or 300.
bool DropRowPasses(int test, float yaw) {
  switch (test) {
    case kLess3Or300: return yaw < 3.f || yaw > 300.f;
    case kMore100: return yaw > 100.f;
    case kLess100Or300: return yaw < 100.f || yaw > 300.f;
    case kLess5Or300: return yaw < 5.f || yaw > 300.f;
    case kMore270: return yaw > 270.f;
    default: return false;
  }
}

DropRow DropRowFor(int level) {
  struct RowSpec {
    int pair;  // 0: 1+2, 1: 3+4, 2: 5+1
    int test;
    float step;
    int op;
    float delay;
  };
  static const RowSpec kRows[30] = {
      {0, kLess3Or300, 0.0375f, 1, 1.3f},   {1, kLess3Or300, 0.0375f, 2, 1.5f},   {2, kMore100, 0.0225f, 3, 1.2f},
      {0, kLess100Or300, 0.0375f, 1, 1.2f}, {1, kLess3Or300, 0.0375f, 2, 1.5f},   {2, kLess3Or300, 0.0375f, 3, 1.3f},
      {0, kLess3Or300, 0.0375f, 1, 1.5f},   {1, kMore100, 0.0375f, 2, 1.3f},      {2, kMore100, 0.0375f, 3, 1.5f},
      {0, kLess3Or300, 0.0375f, 1, 1.3f},   {1, kLess100Or300, 0.0375f, 2, 1.5f}, {2, kLess100Or300, 0.0375f, 3, 1.5f},
      {0, kLess100Or300, 0.0375f, 1, 1.5f}, {1, kMore100, 0.0375f, 2, 1.5f},      {2, kLess5Or300, 0.0375f, 3, 1.5f},
      {0, kLess5Or300, 0.0375f, 1, 1.5f},   {1, kMore100, 0.0375f, 2, 1.5f},      {2, kLess5Or300, 0.0375f, 3, 1.5f},
      {0, kMore100, 0.0375f, 1, 1.5f},      {1, kLess5Or300, 0.0375f, 2, 1.5f},   {2, kLess5Or300, 0.075f, 3, 1.5f},
      {0, kLess5Or300, 0.0375f, 1, 1.5f},   {1, kMore100, 0.0375f, 2, 1.5f},      {2, kMore270, 0.075f, 3, 1.5f},
      {0, kLess5Or300, 0.075f, 1, 1.5f},    {1, kLess5Or300, 0.075f, 2, 1.5f},    {2, kMore100, 0.075f, 3, 1.5f},
      {0, kMore100, 0.075f, 1, 1.5f},       {1, kLess5Or300, 0.075f, 2, 1.5f},    {2, kLess5Or300, 0.075f, 3, 1.5f},
  };
  DropRow row;
  // Other numbers, the free ride's 0 among them, get the default row instead of reading outside
  // the table.
  if (level < 1 || level > 30) return row;
  const RowSpec& s = kRows[level - 1];
  // Columns are first walker, second walker and tested figure. The third pair tests its second
  // walker, dropChar1.
  static const int kPairs[3][3] = {{1, 2, 1}, {3, 4, 3}, {5, 1, 1}};
  row.first = kPairs[s.pair][0];
  row.second = kPairs[s.pair][1];
  row.tested = kPairs[s.pair][2];
  row.test = s.test;
  row.step = s.step;
  row.operation = s.op;
  row.delay = s.delay;
  return row;
}

namespace {
const Figure* FindFigure(const FigureGroup& g, const std::string& name) {
  for (const auto& f : g.figures)
    if (f.name == name) return &f;
  return nullptr;
}
}  // namespace

// Replays the walk frame by frame. In level 1, with a frame yaw of 90 and a tested local yaw of
// 270, the sum wraps to 0 and passes, so the pair goes sideways for 26 frames; after the reset the
// yaw is 90, the test fails and they walk 40 frames forward, 1.5 m.
DropWalk SimulateDropWalk(const LevelData& level, float sideStep) {
  DropWalk out;
  DropRow row = DropRowFor(level.number);
  const Figure* a = FindFigure(level.drop, "dropChar" + std::to_string(row.first));
  const Figure* b = FindFigure(level.drop, "dropChar" + std::to_string(row.second));
  const Figure* t = FindFigure(level.drop, "dropChar" + std::to_string(row.tested));
  // Without all three figures there is no walk to replay, and both paths stay empty.
  if (!a || !b || !t) return out;
  glm::vec3 la = a->local, lb = b->local;
  float testedLocalYaw = t->localYaw;
  const int fps = 20;
  // Rounded, not cut, because a delay such as 1.3 has no exact float value and could otherwise
  // lose a frame.
  const int resetFrame = static_cast<int>(std::lround(row.delay * fps));
  const int endFrame = resetFrame + 2 * fps;
  bool firstPhase = false, secondPhase = false;
  for (int f = 0; f < endFrame; ++f) {
    if (f == resetFrame) testedLocalYaw = 0.f;
    bool side = DropRowPasses(row.test, NormalizeYaw(level.drop.frame.yaw + testedLocalYaw));
    (f < resetFrame ? firstPhase : secondPhase) = side;
    // Both walkers take the same step in the group's frame, so their spacing never changes.
    glm::vec3 d = side ? glm::vec3{sideStep, 0, 0} : glm::vec3{0, 0, row.step};
    la += d;
    lb += d;
    out.path.push_back(GroupToWorld(level.drop, la));
    out.pathSecond.push_back(GroupToWorld(level.drop, lb));
  }
  // The tested yaw changes only at the reset, so the last answer of each phase stands for the
  // whole phase.
  out.switches = firstPhase != secondPhase;
  return out;
}

// ---- time ----

TimeBudget EstimateTime(const LevelData& level) {
  // Assumes a stop at every signal and crossing the level lists. A 1200 m route with 4 turns, 2
  // signals and 1 crossing needs 128 s driving, 25 s waiting and 18 s boarding, 171 s in all; of
  // 300 s that leaves a margin of 0.43.
  TimeBudget b;
  b.levelTime = LevelTimeSeconds(level.freeRide ? 0 : level.number);
  b.routeLength = PolylineLength(level.route.points);
  b.turns = CountTurns(level.route.points);
  b.signals = static_cast<int>(level.signals.size());
  b.crossings = static_cast<int>(level.crossings.size());
  b.driveSeconds = b.routeLength / kCarefulSpeed + kTurnSeconds * static_cast<float>(b.turns);
  b.waitSeconds = kSignalSeconds * static_cast<float>(b.signals) + kCrossingSeconds * static_cast<float>(b.crossings);
  b.boardingSeconds = level.freeRide ? 0.f : kBoardingSeconds;
  b.estimate = b.driveSeconds + b.waitSeconds + b.boardingSeconds;
  // Negative when the estimate exceeds the level time.
  b.margin = b.levelTime > 0 ? (b.levelTime - b.estimate) / b.levelTime : 0.f;
  return b;
}

const std::vector<CarKind>& CarKinds() {
  static const std::vector<CarKind> kinds = {{"AI_1", "saloon", 4.6f, 1.8f, 1.45f},
                                             {"AI_2", "hatchback", 3.9f, 1.75f, 1.5f},
                                             {"AI_3", "van", 5.1f, 2.0f, 2.2f},
                                             {"AI_4", "pickup", 5.2f, 1.9f, 1.85f},
                                             {"AI_5", "taxi", 4.7f, 1.8f, 1.6f}};
  return kinds;
}

const CarKind& CarKindForTag(const std::string& tag) {
  for (const CarKind& k : CarKinds())
    if (tag == k.tag) return k;
  // Unknown tags get the first entry, so the saloon must stay at the head of the list.
  return CarKinds().front();
}

}  // namespace game
