// The checks a town and a level must pass before the game offers them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "game/world/LevelData.h"
#include "game/world/LevelMath.h"

namespace game {
using namespace levelmath;

// ---- checks ----

namespace {

// The arguments reach snprintf as doubles, so a format may hold floating conversions and no %d or
// %s. Unused arguments are ignored, and text past 255 characters is cut off.
std::string Fmt(const char* fmt, double a = 0, double b = 0, double c = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

// Height is left out: a point at x 12, z -3.5 prints as "(12.0, -3.5)", whatever its y.
std::string At(glm::vec3 p) { return Fmt("(%.1f, %.1f)", p.x, p.z); }

// Box footprint corners on the ground.
std::array<glm::vec3, 4> Corners(const Box& b) {
  // size.x runs across the heading and size.z along it. The corners come out right-front,
  // right-rear, left-front, left-rear, which is not the order round the box; code that walks the
  // sides has to reorder them.
  glm::vec3 r = RightDir(b.yaw) * (b.size.x * 0.5f), f = HeadingDir(b.yaw) * (b.size.z * 0.5f);
  return {b.centre + r + f, b.centre + r - f, b.centre - r + f, b.centre - r - f};
}

bool SegmentHitsFootprint(glm::vec3 a, glm::vec3 b, glm::vec3 centre, glm::vec3 size, float yaw, float grow) {
  float len = Flat(a, b);
  // Samples lie at most 0.25 m apart and include both ends: 0.6 m gives n = 3, a sample each 0.2
  // m. At least one step keeps a segment of no length from dividing by zero.
  int n = std::max(1, static_cast<int>(std::ceil(len / 0.25f)));
  for (int i = 0; i <= n; ++i)
    if (InsideFootprint(a + (b - a) * (static_cast<float>(i) / n), centre, size, yaw, grow)) return true;
  return false;
}

// Distance from a point to the segment a-b on the ground.
float DistanceToSegment(glm::vec3 a, glm::vec3 b, glm::vec3 p) {
  // These are ground vectors, so their y holds the world's z.
  glm::vec2 ab{b.x - a.x, b.z - a.z}, ap{p.x - a.x, p.z - a.z};
  float len2 = ab.x * ab.x + ab.y * ab.y;
  // The clamp keeps the nearest point on the segment, and a segment of no length uses a. With a
  // (0, 0), b (10, 0) and p (12, 3), t is 1.2 cut to 1, so the distance is measured from b: about
  // 3.6.
  float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.f, 1.f) : 0.f;
  return Hypot(a.x + ab.x * t - p.x, a.z + ab.y * t - p.z);
}

// Distance from a point to a polyline on the ground.
float DistanceToPolyline(const std::vector<glm::vec3>& pts, glm::vec3 p, size_t first = 0, size_t last = ~size_t(0)) {
  float best = 1e9f;
  // The default `last` is the greatest size_t and is cut to the last index here. An empty list
  // gets 0, the loop does not run and the result stays 1e9, which reads as "nowhere near".
  last = std::min(last, pts.size() ? pts.size() - 1 : 0);
  for (size_t i = first; i < last; ++i) best = std::min(best, DistanceToSegment(pts[i], pts[i + 1], p));
  if (pts.size() == 1) best = Flat(pts[0], p);
  return best;
}

// The offset is turned into the box's own axes and the half sizes taken off; a negative value
// means within the box on that axis and counts as 0. For a box 2 wide and 6 long, a point 3 to the
// right and 1 ahead gives x = 2, z = -2, so 2 m. Inside, the result is 0.
float PointToFootprint(glm::vec3 p, const Box& b) {
  glm::vec3 d = p - b.centre;
  glm::vec3 r = RightDir(b.yaw), f = HeadingDir(b.yaw);
  float x = std::fabs(d.x * r.x + d.z * r.z) - b.size.x * 0.5f;
  float z = std::fabs(d.x * f.x + d.z * f.z) - b.size.z * 0.5f;
  return Hypot(std::max(x, 0.f), std::max(z, 0.f));
}

// Two segments cross when the ends of each lie on opposite sides of the other. Segments on one
// line give zeros throughout and count as not crossing; BoxToPolyline still finds such contact
// through its point and corner distances.
bool SegmentsCross(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
  auto cross = [](glm::vec3 o, glm::vec3 p, glm::vec3 q) { return (p.x - o.x) * (q.z - o.z) - (p.z - o.z) * (q.x - o.x); };
  float d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// Ground distance from a footprint to a polyline (between points first..last); 0 when they touch.
float BoxToPolyline(const std::vector<glm::vec3>& pts, const Box& b, size_t first = 0, size_t last = ~size_t(0)) {
  // With no path nothing can be near it, so callers that compare with a minimum distance report
  // nothing.
  if (pts.empty()) return 1e9f;
  last = std::min(last, pts.size() - 1);
  auto c = Corners(b);
  // The last two corners are swapped so that neighbours in the ring share a side. In the order
  // Corners gives, two of the four "sides" would be diagonals.
  const std::array<glm::vec3, 4> ring{c[0], c[1], c[3], c[2]};
  // The loop below measures the end point of each segment, so the starting point is measured here.
  // This also gives an answer when first and last are the same point.
  float best = PointToFootprint(pts[std::min(first, last)], b);
  for (size_t i = first; i < last; ++i) {
    glm::vec3 p = pts[i], q = pts[i + 1];
    best = std::min(best, PointToFootprint(q, b));
    // A path straight through the box needs this test of its own, because its points and the
    // corners can all be metres apart: crossing the middle of a 2 by 6 box leaves the corners 3 m
    // from the path.
    for (size_t k = 0; k < 4; ++k)
      if (SegmentsCross(p, q, ring[k], ring[(k + 1) % 4])) return 0.f;
    // When a segment and a box do not cross, their closest approach is at an end of the segment or
    // at a corner of the box, so these two measurements are enough.
    for (auto corner : c) best = std::min(best, DistanceToPolyline(pts, corner, i, i + 1));
  }
  return best;
}

// Within this distance of a node the rules for staying on the carriageway and in lane are relaxed,
// since vehicles turn across the lanes there.
float JunctionRadius(const Town& t) { return t.road.halfWidth() + 4.0f; }

// The ground bounds of a polyline: least x, least z, greatest x, greatest z.
glm::vec4 GroundBounds(const std::vector<glm::vec3>& pts) {
  // The bounds start inside out, so the first point sets all four. An empty path leaves them so,
  // and FartherThan then answers true for a box of ordinary coordinates.
  glm::vec4 b{1e30f, 1e30f, -1e30f, -1e30f};
  for (const glm::vec3& q : pts) b = {std::min(b.x, q.x), std::min(b.y, q.z), std::max(b.z, q.x), std::max(b.w, q.z)};
  return b;
}

// A footprint lies farther than `d` from everything within `bounds` (a millimetre kept for rounding):
// then no distance measured between it and a path inside them comes under `d`.
bool FartherThan(const Box& box, const glm::vec4& bounds, float d) {
  // The distance from the box's centre to the bounds on this axis, 0 while the centre lies between
  // them. In `bounds`, y and w hold the least and greatest z.
  const float dx = std::max({bounds.x - box.centre.x, 0.f, box.centre.x - bounds.z});
  const float dz = std::max({bounds.y - box.centre.z, 0.f, box.centre.z - bounds.w});
  // Half the diagonal covers the box at any yaw. A 6 by 8 footprint reaches 5 m from its centre,
  // so with d = 4 the centre must be more than 9.001 m from the bounds.
  const float reach = d + 0.5f * Hypot(box.size.x, box.size.z) + 1e-3f;
  return dx > reach || dz > reach || dx * dx + dz * dz > reach * reach;
}

}  // namespace

// The distance runs from the path's line, not from the side of a vehicle on it, so a caller has to
// allow for half the vehicle's width. It is 0 on contact and 1e9 for an empty path.
float FootprintClearance(const std::vector<glm::vec3>& path, const Box& box) { return BoxToPolyline(path, box); }

// Problems are gathered rather than stopping at the first, so one run shows what there is to mend.
// An empty result means the town passed.
std::vector<std::string> ValidateTown(const Town& town) {
  std::vector<std::string> problems;
  if (town.materials.size() != 7) problems.push_back("the town needs seven theme materials");
  for (size_t i = 0; i < town.materials.size(); ++i) {
    const auto& m = town.materials[i];
    // Slots 0 to 3 take texture 0, slot 4 takes 1 and the later ones 2. The slot must also equal
    // the material's index, so the order of the list matters.
    int want = m.slot <= 3 ? 0 : (m.slot == 4 ? 1 : 2);
    if (m.slot != static_cast<int>(i) || m.texture != want)
      problems.push_back("material '" + m.name + "' does not take the texture its slot gets");
  }
  for (const auto* set : {&town.textures.normal, &town.textures.snow, &town.textures.county})
    for (const auto& name : *set)
      if (name.empty()) problems.push_back("a texture set has an empty name");
  for (const auto& r : town.roads) {
    const RoadNode* a = town.node(r.from);
    const RoadNode* b = town.node(r.to);
    if (!a || !b) {
      problems.push_back("road " + std::to_string(r.id) + " ends at a missing node");
      continue;
    }
    // Direction counts: the first point belongs to `from` and the last to `to`, each within a
    // centimetre on the ground.
    if (Flat(a->position, r.points.front()) > 0.01f || Flat(b->position, r.points.back()) > 0.01f)
      problems.push_back("road " + std::to_string(r.id) + " does not start and end on its nodes");
  }
  // Measured from a road's centre line, this reaches the outer edge of the pavement.
  const float keep = town.road.halfWidth() + town.road.pavementWidth;
  std::vector<glm::vec4> roadBounds;
  // One entry per road, in the same order as town.roads; the loop below uses one index for both.
  for (const auto& r : town.roads) roadBounds.push_back(GroundBounds(r.points));
  for (const auto& bld : town.buildings) {
    Box b{bld.id, bld.centre, bld.size, bld.yaw};
    for (size_t i = 0; i < town.roads.size(); ++i) {
      const Road& r = town.roads[i];
      // This quick test skips just those pairs whose exact distance could not come under `keep`,
      // so it saves time without changing the result.
      if (FartherThan(b, roadBounds[i], keep)) continue;
      if (BoxToPolyline(r.points, b) < keep) {
        problems.push_back("building " + bld.id + " stands on road or pavement of road " + std::to_string(r.id));
        // One message per building is enough, even when it stands on several roads.
        break;
      }
    }
  }
  return problems;
}

namespace {

// A car's footprint where it starts: on its start waypoint, facing the next one.
Box CarStartBox(const TrafficRoute& t, const TrafficCar& c) {
  // The route must have at least one waypoint, or the clamp and the remainder below have no valid
  // range. TrafficChecks turns away routes with fewer than three before it comes here.
  const size_t n = t.waypoints.size();
  const size_t i = static_cast<size_t>(std::clamp(c.startWaypoint, 0, static_cast<int>(n) - 1));
  // The next index wraps round: on a route of four waypoints, a car starting at 3 faces waypoint
  // 0.
  glm::vec3 a = t.waypoints[i].position, b = t.waypoints[(i + 1) % n].position;
  const CarKind& k = CarKindForTag(c.tag);
  return Box{c.name, a, {k.width, k.height, k.length}, YawOf(b - a)};
}

// `drivable` takes a ground point and answers whether a vehicle may be there; `add` takes one
// message. ValidateLevel passes its own lambdas, so traffic is held to the same road rule as the
// bus route.
template <class Drivable, class Add>
void TrafficChecks(const Town& town, const RoadFinder& roads, const LevelData& level, const Drivable& drivable,
                   const Add& add) {
  // Here `half` is half a lane, the distance from the centre line to the middle of the right-hand
  // lane. In ValidateLevel the same name means half the road.
  const float half = town.road.laneWidth * 0.5f;
  // Names and starting boxes are kept across all routes, so a clash between cars of different
  // routes is found too. The release checks at the end need the filled map.
  std::map<std::string, int> names;
  std::vector<Box> starts;
  const Box bus{"bus", level.busPos.position, {kBusWidth, 3.f, kBusLength}, level.busPos.yaw};
  for (const auto& t : level.traffic) {
    // The cars of a route skipped here never enter `names`, so a release that holds one of them
    // back is reported as well.
    if (t.waypoints.size() < 3) {
      add("traffic route " + t.folder + " has fewer than three waypoints");
      continue;
    }
    std::vector<glm::vec3> loop;
    for (const auto& w : t.waypoints) loop.push_back(w.position);
    if (t.closed) {
      // A lap closes where it began: the last waypoint is no further from the first than the others are apart.
      float longest = 0.f;
      // The closing leg is not in this maximum. With legs of 20, 30 and 10 m the lap may close
      // over up to 45 m; the floor of 1 m keeps very short legs from making the limit too tight.
      for (size_t i = 0; i + 1 < loop.size(); ++i) longest = std::max(longest, Flat(loop[i], loop[i + 1]));
      if (Flat(loop.back(), loop.front()) > std::max(longest, 1.f) * 1.5f)
        add("traffic route " + t.folder + " is a lap that does not close");
      // Added after the closing distance is measured, so that the road, lane and clearance checks
      // below cover the closing leg as well.
      loop.push_back(loop.front());
    }
    for (auto p : Resample(loop, 1.f))
      if (!drivable(p)) {
        add("traffic route " + t.folder + " leaves the road at " + At(p));
        break;
      }
    // Keeping right: along each straight stretch the route runs in the lane to the right of its heading.
    for (size_t i = 0; i + 1 < loop.size(); ++i) {
      glm::vec3 a = loop[i], b = loop[i + 1], m = (a + b) * 0.5f;
      if (Flat(a, b) < 0.5f) continue;
      RoadHit hit = roads.Nearest(m);
      // Near a node the route may be turning between lanes, so a leg whose middle is within 14 m
      // of one is not judged.
      if (hit.road < 0 || hit.toNode < 14.f) continue;
      glm::vec3 dir = (b - a) / Flat(a, b);
      // This is the cosine of the angle between leg and road. Under 0.9, about 26 degrees, the leg
      // is crossing the road rather than following it and says nothing about lanes.
      float along = dir.x * hit.tangent.x + dir.z * hit.tangent.z;
      if (std::fabs(along) < 0.9f) continue;
      // The offset is positive to the right of the road's own direction, so it changes sign for a
      // leg running the other way. With 3 m lanes, an offset of -1.5 driven against the road
      // becomes 1.5, the middle of the permitted 0.5 to 2.5.
      float right = along > 0.f ? hit.offset : -hit.offset;
      if (right < half - 1.f || right > half + 1.f) {
        add("traffic route " + t.folder + " is not in the right-hand lane at " + At(m));
        break;
      }
    }
    for (const auto& bar : level.barriers) {
      Box b{bar.kind, bar.position, bar.size, bar.yaw};
      if (BoxToPolyline(loop, b) < 1.0f) {
        add("traffic route " + t.folder + " runs into the roadblock at " + At(bar.position));
        break;
      }
    }
    for (const auto& o : level.obstacles) {
      Box b{o.kind, o.position, o.size, o.yaw};
      if (BoxToPolyline(loop, b) < 1.3f) {
        add("traffic route " + t.folder + " passes too close to the " + o.kind + " at " + At(o.position));
        break;
      }
    }
    if (t.cars.empty()) add("traffic route " + t.folder + " has no car");
    // Cars of one route start well apart along it.
    std::vector<int> at;
    for (const auto& c : t.cars) {
      // Comparing with exactly 2 gives one message for a name, however many more cars share it.
      if (++names[c.name] == 2) add("traffic car name " + c.name + " is used twice");
      bool kind = false;
      for (const CarKind& k : CarKinds()) kind = kind || c.tag == k.tag;
      if (!kind) add("traffic car " + c.name + " has the tag \"" + c.tag + "\", not one of AI_1..AI_5");
      // The name is already counted, so releases still know this car. It takes no part in the
      // position and gap checks, which index by waypoint.
      if (c.startWaypoint < 0 || c.startWaypoint >= static_cast<int>(t.waypoints.size())) {
        add("traffic car " + c.name + " starts at a missing waypoint");
        continue;
      }
      at.push_back(c.startWaypoint);
      Box box = CarStartBox(t, c);
      // Not in or just before the bus where it starts, nor on top of another car.
      Box busZone = bus;
      // The box grows about its centre, so 12 m of length adds 6 m before the bus and 6 m behind
      // it, and 1 m of width adds half a metre to each side.
      busZone.size += glm::vec3(1.f, 0.f, 12.f);  // the bus's lane, and the road it drives into first
      bool inBus = false;
      for (auto corner : Corners(box)) inBus = inBus || InsideFootprint(corner, busZone.centre, busZone.size, busZone.yaw);
      // Catches a car whose corners all fall outside the zone while its middle is within it.
      if (InsideFootprint(box.centre, busZone.centre, busZone.size, busZone.yaw)) inBus = true;
      if (inBus) add("traffic car " + c.name + " starts inside or right by the bus at " + At(box.centre));
      // Half of both lengths plus 2 m, whatever way the cars face: two cars of 4 m need their
      // centres 6 m apart.
      for (const Box& other : starts)
        if (Flat(other.centre, box.centre) < (other.size.z + box.size.z) * 0.5f + 2.f)
          add("traffic car " + c.name + " starts on top of " + other.name);
      starts.push_back(box);
    }
    // Sorted by waypoint, so that neighbours in the list are neighbours along the route.
    std::sort(at.begin(), at.end());
    std::vector<float> along(t.waypoints.size(), 0.f);
    for (size_t i = 1; i < t.waypoints.size(); ++i)
      along[i] = along[i - 1] + Flat(t.waypoints[i - 1].position, t.waypoints[i].position);
    const float lap = along.back() + (t.closed ? Flat(t.waypoints.back().position, t.waypoints.front().position) : 0.f);
    for (size_t i = 0; i < at.size(); ++i) {
      // On a lap the last car's gap runs over the end to the first car. With a lap of 100 m and
      // cars at 10 and 90, the gaps are 80 and 20, and the second is reported. A lone car, or the
      // last on an open route, has nothing ahead and gets 1e9.
      float gap = i + 1 < at.size() ? along[static_cast<size_t>(at[i + 1])] - along[static_cast<size_t>(at[i])]
                                    : (t.closed && at.size() > 1 ? lap - along[static_cast<size_t>(at[i])] +
                                                                        along[static_cast<size_t>(at[0])]
                                                                  : 1e9f);
      if (gap < 25.f) add("traffic route " + t.folder + " starts two cars less than 25 m apart");
    }
  }
  for (const auto& r : level.trafficReleases) {
    if (!drivable(r.trigger.centre)) add("traffic release " + r.trigger.name + " has its trigger off the road");
    for (const auto& n : r.cars)
      if (!names.count(n)) add("traffic release " + r.trigger.name + " holds back the unknown car " + n);
  }
  for (const auto& b : level.trafficRemovals)
    if (!drivable(b.centre)) add("traffic removal " + b.name + " is off the road");
}

}  // namespace

// A free ride skips the bays, route, children, drop-off walk and time budget; the start point,
// cameras, signals, crossings and traffic are checked for both kinds of level.
std::vector<std::string> ValidateLevel(const Town& town, const LevelData& level) {
  std::vector<std::string> problems;
  auto add = [&](const std::string& s) { problems.push_back(s); };
  const float half = town.road.halfWidth();
  const float busHalf = kBusWidth * 0.5f;
  const RoadFinder roads(town);

  // Names and tags the game looks up: each exactly once.
  std::map<std::string, int> names, tags;
  // Volumes, cameras and figures share one map, so a figure named like a camera anchor counts as a
  // duplicate.
  for (const auto& v : level.volumes) ++names[v.name];
  for (const auto& c : level.cameras) ++names[c.name];
  for (const auto& f : level.pickup.figures) {
    ++names[f.name];
    if (!f.tag.empty()) ++tags[f.tag];
  }
  for (const auto& f : level.drop.figures) {
    ++names[f.name];
    if (!f.tag.empty()) ++tags[f.tag];
  }
  auto once = [&](std::map<std::string, int>& m, const std::string& key, const char* what) {
    // Asking count first keeps operator[] from adding an entry of 0, which a later count would
    // take for a name that exists.
    int n = m.count(key) ? m[key] : 0;
    if (n == 0) add(std::string("missing ") + what + " \"" + key + "\"");
    if (n > 1) add(std::string("duplicate ") + what + " \"" + key + "\" (" + std::to_string(n) + " times)");
  };
  auto never = [&](std::map<std::string, int>& m, const std::string& key, const char* what) {
    if (m.count(key)) add(std::string("the free ride must not carry ") + what + " \"" + key + "\"");
  };
  for (int i = 1; i <= 5; ++i) once(names, "CamLocation" + std::to_string(i), "camera anchor");
  if (level.freeRide) {
    for (int i = 1; i <= 4; ++i) never(names, "Trigger" + std::to_string(i), "stop volume");
    for (int i = 1; i <= 4; ++i) never(tags, "char" + std::to_string(i), "tag");
    never(tags, "bustop", "tag");
  } else {
    for (int i = 1; i <= 4; ++i) once(names, "Trigger" + std::to_string(i), "stop volume");
    for (int i = 1; i <= 4; ++i) once(tags, "char" + std::to_string(i), "tag");
    once(tags, "bustop", "tag");
    for (int i = 1; i <= 5; ++i) once(names, "dropChar" + std::to_string(i), "drop-off character");
  }
  // In a free ride this leaves no permitted volume at all: Trigger1 to Trigger4 were refused
  // above, and other names are refused here.
  for (const auto& v : level.volumes) {
    static const std::map<std::string, std::pair<std::string, std::string>> kWant = {
        {"Trigger1", {"ParkingTrigger", "pickup"}},
        {"Trigger2", {"ParkingTrigger2", "pickup"}},
        {"Trigger3", {"ParkingTrigger", "dropoff"}},
        {"Trigger4", {"ParkingTrigger2", "dropoff"}}};
    auto it = kWant.find(v.name);
    if (it == kWant.end()) {
      add("volume \"" + v.name + "\" is not a stop volume name");
    } else if (v.component != it->second.first || v.bay != it->second.second) {
      add("volume \"" + v.name + "\" must carry " + it->second.first + " in the " + it->second.second + " bay");
    }
  }

  // The start point lies on a road, in the right-hand lane.
  {
    RoadHit h = roads.Nearest(level.busPos.position);
    if (h.distance > half - busHalf + 0.1f) add("the start point " + At(level.busPos.position) + " is off the road");
  }

  // Roads and junctions: a bus centre point is drivable when the bus body stays on the carriageway,
  // or inside a junction's mouth.
  // (The nearest road and junction of p, when already known, are given rather than measured again.)
  auto drivableAt = [&](const RoadHit& h, float toJunction) {
    // The bus's centre may be as far from the centre line as half the road less half the bus, plus
    // 15 cm. For a road 8 m wide and a bus 2.5 m wide that is 2.9 m.
    return h.distance <= half - busHalf + 0.15f || toJunction <= JunctionRadius(town);
  };
  // The same rule as drivableAt, but the distance to a junction is measured only when the road
  // test fails. Change the two together.
  auto drivable = [&](glm::vec3 p) {
    RoadHit h = roads.Nearest(p);
    if (h.distance <= half - busHalf + 0.15f) return true;
    return DistanceToNearestNode(town, p) <= JunctionRadius(town);
  };

  if (!level.freeRide) {
    // ---- bays ----
    auto vol = [&](const std::string& n) -> const Volume* {
      for (const auto& v : level.volumes)
        if (v.name == n) return &v;
      return nullptr;
    };
    auto checkBay = [&](const char* frontName, const char* rearName, const char* bayName) {
      const Volume* f = vol(frontName);
      const Volume* r = vol(rearName);
      // A missing volume was already reported by `once`, and nothing can be measured without both.
      if (!f || !r) return;
      for (const Volume* v : {f, r}) {
        if (v->size.x < kBusWidth + 0.2f)
          add(std::string(v->name.c_str()) + Fmt(" is %.2f m wide; the bus needs %.2f", v->size.x, kBusWidth + 0.2f));
        if (v->size.y < 2.5f) add(v->name + Fmt(" is %.2f m high; the bus needs 2.5", v->size.y));
        if (v->size.z < 1.0f) add(v->name + Fmt(" is only %.2f m long", v->size.z));
        for (auto c : Corners(*v)) {
          RoadHit h = roads.Nearest(c);
          float travel = std::fabs(YawDelta(YawOf(h.tangent), v->yaw));
          // A bay facing against its road has travel near 180, so an offset of -2 becomes 2: on
          // the right as the bus sees it.
          float side = travel < 90.f ? h.offset : -h.offset;  // positive: right of the bay's heading
          if (h.distance > half + 0.05f || side < -0.05f) {
            add(v->name + " corner " + At(c) + " is not on the kerb side of the road");
            break;
          }
        }
        RoadHit hc = roads.Nearest(v->centre);
        float travel = std::fabs(YawDelta(YawOf(hc.tangent), v->yaw));
        // Folded so that a bay may face either way along the road: a travel of 178 degrees is 2
        // off.
        if (std::min(travel, 180.f - travel) > 5.f) add(v->name + " is not lined up with its road");
        if (hc.toNode < JunctionRadius(town) + 3.f) add(v->name + " sits in a junction");
      }
      if (std::fabs(YawDelta(f->yaw, r->yaw)) > 5.f) add(std::string(bayName) + " volumes point different ways");
      glm::vec3 fwd = HeadingDir(r->yaw);
      glm::vec3 d = f->centre - r->centre;
      // `along` is how far the front volume lies ahead of the rear one, `outer` the span between
      // their far edges and `inner` the gap between their near ones. At 8 m apart and 3 m long
      // each, outer is 11 and inner 5, which would suit a 10 m bus: it fits the span and bridges
      // the gap.
      float along = d.x * fwd.x + d.z * fwd.z;
      float lateral = std::fabs(d.x * fwd.z - d.z * fwd.x);
      float outer = along + 0.5f * (f->size.z + r->size.z);
      float inner = along - 0.5f * (f->size.z + r->size.z);
      if (along <= 0) add(std::string(bayName) + ": the front volume must lie ahead of the rear one");
      if (lateral > 0.5f) add(std::string(bayName) + " volumes are not in one lane");
      if (outer < kBusLength + 1.f)
        add(std::string(bayName) + Fmt(" spans %.1f m; an %.0f m bus needs %.0f m", outer, kBusLength, kBusLength + 1.f));
      // A negative gap means the volumes overlap.
      if (inner > kBusLength - 1.f || inner < 0.f)
        add(std::string(bayName) + Fmt(" volumes are %.1f m apart; the bus cannot touch both", inner));
    };
    checkBay("Trigger1", "Trigger2", "pick-up bay");
    checkBay("Trigger3", "Trigger4", "drop-off bay");

    // ---- route ----
    const auto& pts = level.route.points;
    if (pts.size() < 2) {
      add("the route has fewer than two points");
    } else {
      if (level.route.pickupIndex <= 0 || level.route.pickupIndex >= static_cast<int>(pts.size()) - 1)
        add("the route's pick-up index is outside the route");
      if (Flat(pts.front(), level.busPos.position) > 1.f) add("the route does not begin at the start point");
      auto bayCentre = [&](const char* a, const char* b) -> std::optional<glm::vec3> {
        const Volume* f = vol(a);
        const Volume* r = vol(b);
        if (!f || !r) return std::nullopt;
        return (f->centre + r->centre) * 0.5f;
      };
      auto pc = bayCentre("Trigger1", "Trigger2");
      auto dc = bayCentre("Trigger3", "Trigger4");
      // A wrong index was reported above; clamping it lets the remaining route checks run without
      // reading outside the points.
      size_t pi = static_cast<size_t>(std::clamp(level.route.pickupIndex, 0, static_cast<int>(pts.size()) - 1));
      if (pc && Flat(pts[pi], *pc) > 1.5f) add("the route's pick-up point is not in the pick-up bay");
      if (dc && Flat(pts.back(), *dc) > 1.5f) add("the route does not end in the drop-off bay");

      int offRoad = 0, wrongLane = 0, throughBuilding = 0;
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        glm::vec3 a = pts[i], b = pts[i + 1];
        float len = Flat(a, b);
        // Points that coincide give no direction, so there is no heading to compare with the
        // road's.
        if (len < 1e-4f) continue;
        // Every half metre; a segment kilometres long (never in a real level) is walked more coarsely.
        int n = std::clamp(static_cast<int>(std::ceil(len / 0.5f)), 1, 2000);
        float yaw = YawOf(b - a);
        for (int k = 0; k <= n; ++k) {
          glm::vec3 p = a + (b - a) * (static_cast<float>(k) / n);
          const RoadHit h = roads.Nearest(p);
          const float toJunction = DistanceToNearestNode(town, p);
          if (!drivableAt(h, toJunction)) {
            // The counters keep this to one message for the whole route, naming the first place. A
            // point off the road is not judged for its lane as well.
            if (offRoad++ == 0) add("route segment " + std::to_string(i) + " leaves the road at " + At(p));
            continue;
          }
          if (toJunction > JunctionRadius(town) + 3.f && h.distance <= half) {
            float travel = std::fabs(YawDelta(YawOf(h.tangent), yaw));
            float side = travel < 90.f ? h.offset : -h.offset;
            // The bus body must fit between the centre line and the kerb, with 25 cm to spare.
            // With half the road 4 m and half the bus 1.25 m, its centre may run from 1 to 3 m
            // right of the line.
            if (side < busHalf - 0.25f || side > half - busHalf + 0.25f) {
              if (wrongLane++ == 0) add("route segment " + std::to_string(i) + " is outside its lane at " + At(p));
            }
          }
        }
        // No corner is farther from a building's centre than half of size.x + size.z, so the 0.75
        // factor rules out distant buildings without missing one, before the slower sampling.
        for (const auto& bld : town.buildings)
          if (DistanceToSegment(a, b, bld.centre) < 0.75f * (bld.size.x + bld.size.z) &&
              SegmentHitsFootprint(a, b, bld.centre, bld.size, bld.yaw, 0.f)) {
            if (throughBuilding++ == 0)
              add("route segment " + std::to_string(i) + " passes through building " + bld.id);
          }
      }
      // Bays fire on touch, so the route may meet each bay only where it stops there. Driving to the
      // pick-up through the drop-off bay fails the level; coming back through the pick-up bay holds
      // the bus there for good; brushing either bay early stops the bus in the wrong place.
      std::vector<float> at(pts.size(), 0.f);
      for (size_t i = 1; i < pts.size(); ++i) at[i] = at[i - 1] + Flat(pts[i - 1], pts[i]);
      // Gives the last point at or before distance d, and 0 for a negative d. With points at 0, 30
      // and 50 m, d = 40 gives index 1.
      auto indexAt = [&](float d) {
        size_t i = 0;
        while (i + 1 < pts.size() && at[i + 1] <= d) ++i;
        return i;
      };
      const float total = at.back(), atPick = at[pi];
      auto touches = [&](const char* n, size_t from, size_t to) {
        const Volume* v = vol(n);
        // An empty range counts as not touching. The distance is from the path of the bus's
        // centre, so anything under half its width means its side would enter the volume.
        return v && from < to && BoxToPolyline(pts, *v, from, to) < busHalf - 0.05f;
      };
      for (const char* n : {"Trigger3", "Trigger4"}) {
        // The last 20 m are left out because the bus must enter the bay there. indexAt rounds down
        // to a point: with points at 0, 40, 70 and 100 m the check stops at 70, not 80.
        if (touches(n, 0, pi)) add(std::string("the way to the pick-up drives through ") + n);
        else if (touches(n, pi, indexAt(total - 20.f))) add(std::string("the route passes through ") + n + " before its end");
      }
      for (const char* n : {"Trigger1", "Trigger2"}) {
        if (touches(n, 0, indexAt(atPick - 20.f))) add(std::string("the route brushes ") + n + " before the pick-up");
        // Rounded up to the next point, so the bus has at least 15 m to leave the bay before
        // touching it counts.
        size_t after = indexAt(atPick + 15.f) + 1;
        if (touches(n, after, pts.size() - 1)) add(std::string("the way after the pick-up drives back through ") + n);
      }
      // Obstacles and roadblocks stay out of the bus's path.
      auto clearOf = [&](const Prop& p, const char* what) {
        Box b{p.kind, p.position, p.size, p.yaw};
        float d = BoxToPolyline(pts, b);
        if (d < busHalf + 0.3f) add(std::string(what) + " (" + p.kind + ") at " + At(p.position) + " blocks the route");
      };
      for (const auto& o : level.obstacles) clearOf(o, "obstacle");
      for (const auto& o : level.barriers) clearOf(o, "roadblock");
    }

    // ---- children: walk along their group's +X into the bus standing in the bay ----
    if (const Volume* f = vol("Trigger1"); f && vol("Trigger2")) {
      // The bus is taken to stand midway between its two volumes, facing as the front one does.
      glm::vec3 centre = (f->centre + vol("Trigger2")->centre) * 0.5f;
      glm::vec3 busSize{kBusWidth, 3.f, kBusLength};
      glm::vec3 dir = RightDir(level.pickup.frame.yaw);
      for (const auto& c : level.pickup.figures) {
        glm::vec3 p = GroupToWorld(level.pickup, c.local);
        if (c.tag == "bustop") {
          if (InsideFootprint(p, centre, busSize, f->yaw, 0.3f)) add("the bus stop marker stands in the bay");
          continue;
        }
        // The children must wait at least 20 cm beyond the edge of the carriageway.
        if (roads.Nearest(p).distance < half + 0.2f) add(c.name + " waits on the road");
        bool reached = false;
        for (float s = 0.f; s <= 5.f && !reached; s += 0.1f) {
          glm::vec3 q = p + dir * s;
          if (InsideFootprint(q, centre, busSize, f->yaw)) reached = true;
          for (const auto& bld : town.buildings)
            if (InsideFootprint(q, bld.centre, bld.size, bld.yaw)) {
              add(c.name + " walks into building " + bld.id);
              // Ends the walk by passing its 5 m limit. A child stopped by a building before the
              // bus also gets the message below, since `reached` is still false.
              s = 99.f;
              break;
            }
        }
        if (!reached) add(c.name + " (" + c.tag + ") does not walk into the bus within 5 m");
      }
    }

    // ---- drop-off walk by the level's row ----
    if (level.number >= 1 && level.number <= 30) {
      // The walk has to pass at both step sizes; the first one that fails ends the loop, so a
      // problem is not reported twice.
      for (float step : {0.27f, 0.22f}) {
        DropWalk w = SimulateDropWalk(level, step);
        if (w.path.empty()) break;  // a missing character was reported above
        if (!w.switches) {
          add("the drop-off pair does not change direction when its rotation resets");
          break;
        }
        bool bad = false;
        for (const auto* path : {&w.path, &w.pathSecond})
          for (auto p : *path) {
            if (roads.Nearest(p).distance < half + 0.2f) {
              add("a drop-off character walks onto the road at " + At(p));
              bad = true;
              break;
            }
            for (const auto& bld : town.buildings)
              if (Flat(p, bld.centre) < bld.size.x + bld.size.z && InsideFootprint(p, bld.centre, bld.size, bld.yaw)) {
                add("a drop-off character walks into building " + bld.id);
                bad = true;
                break;
              }
            if (bad) break;
          }
        if (bad) break;
      }
    }

    // ---- time ----
    TimeBudget b = EstimateTime(level);
    // The margin is a fraction and is turned into a percentage just for the message.
    if (b.margin < kRequiredMargin)
      add(Fmt("the level is too long for its time: %.0f s estimated of %.0f s leaves %.0f%%", b.estimate,
              b.levelTime, b.margin * 100.0));
    // After a change that moves the estimate by over 0.5 s, the margin by over 0.01 or the length
    // by over 1 m, the budget must be recorded again. The message shows the two estimates even
    // when another value differs.
    if (std::fabs(b.estimate - level.budget.estimate) > 0.5f || std::fabs(b.margin - level.budget.margin) > 0.01f ||
        std::fabs(b.routeLength - level.budget.routeLength) > 1.f)
      add(Fmt("the recorded time budget is stale (estimate %.1f s, recorded %.1f s)", b.estimate,
              level.budget.estimate));
  }

  // ---- cameras ----
  for (const auto& c : level.cameras) {
    if (c.frame != "world") continue;
    // The roof is taken to be at size.y, with the ground at height 0, so an anchor at least 1 m
    // above the roof is allowed. The footprint is widened by half a metre to keep cameras off the
    // walls.
    for (const auto& bld : town.buildings)
      if (InsideFootprint(c.position, bld.centre, bld.size, bld.yaw, 0.5f) && c.position.y < bld.size.y + 1.f) {
        add(c.name + " is inside building " + bld.id);
        break;
      }
  }

  // ---- signals and crossings on roads; traffic on lanes, clear of roadblocks ----
  for (const auto& s : level.signals)
    if (!drivable(s.approach.centre)) add("signal " + s.name + " has its approach volume off the road");
  for (const auto& c : level.crossings) {
    // `site` is an index into the town's own list of crossings, counted from 0.
    if (c.site < 0 || c.site >= static_cast<int>(town.crossings.size())) {
      add("crossing " + c.name + " names no level crossing of the town");
      continue;
    }
    if (!drivable(c.trigger.centre)) add("crossing " + c.name + " has its trigger off the road");
  }
  TrafficChecks(town, roads, level, drivable, add);
  return problems;
}

}  // namespace game
