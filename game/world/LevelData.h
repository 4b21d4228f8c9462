#pragma once
// The town and the career levels as data: what assets/town/town.json and assets/levels/*.json hold,
// how they are read and written, and the checks that keep every level playable.
//
// Frame: left-handed, Y up, +Z north, +X east, metres, degrees. A yaw h faces (sin h, 0, cos h);
// the right-hand side of a heading is (cos h, 0, -sin h). Traffic keeps to the right.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

namespace game {

using Json = nlohmann::ordered_json;

// ---- Shared measures ---------------------------------------------------------------------------

struct RoadSpec {
  float laneWidth = 3.5f;
  int lanes = 2;
  float pavementWidth = 3.0f;
  float halfWidth() const { return laneWidth * static_cast<float>(lanes) * 0.5f; }
};

// The player's bus as the checks see it.
inline constexpr float kBusLength = 11.0f;
inline constexpr float kBusWidth = 2.6f;
// A careful driver: speed value 30 is 10 m/s.
inline constexpr float kCarefulSpeed = 10.0f;
// Children boarding at the pick-up plus the drop-off walk until the result screen.
inline constexpr float kBoardingSeconds = 18.0f;
inline constexpr float kTurnSeconds = 2.0f;     // slowing down for and out of each turn
inline constexpr float kSignalSeconds = 5.0f;   // a full red phase
inline constexpr float kCrossingSeconds = 15.0f;  // a full train run with the barriers down
inline constexpr float kRequiredMargin = 0.30f;   // share of the level time left at the end
inline constexpr float kFreeRideSeconds = 500.0f;

// Seconds a career level gets (level 1..30); the free ride has kFreeRideSeconds; 0 for others.
float LevelTimeSeconds(int level);

// ---- Town --------------------------------------------------------------------------------------

struct TownMaterial {
  int slot = 0;          // index into the level set-up's material list (0..6)
  std::string name;      // "road", "junction", ...
  int texture = 0;       // which texture of a set it takes (0, 1 or 2)
};

struct TextureSets {
  std::array<std::string, 3> normal, snow, county;
};

struct RoadNode {
  int id = 0;
  glm::vec3 position{0.f};
  std::string kind;  // "cross", "tee", "bend"
};

struct Road {
  int id = 0;
  std::string name;
  int from = 0, to = 0;            // node ids; points run from `from` to `to`
  std::vector<glm::vec3> points;   // centreline, first and last on the nodes
  std::string material = "road";
  bool curved() const { return points.size() > 2; }
};

struct Block {
  int id = 0;
  glm::vec2 min{0.f}, max{0.f};  // x, z
  std::string use;               // "houses", "shops", "flats", "park", "school", "church", "fuel", "rail"
};

struct Building {
  std::string id;
  std::string kind;       // "house", "shop", "flats", "school", "church", "fuel_station", "kiosk", ...
  glm::vec3 centre{0.f};  // on the ground
  glm::vec3 size{0.f};    // x width, y height, z depth, before the yaw
  float yaw = 0.f;
  std::string colour;     // "#rrggbb"
  std::string style;      // "pitched", "flat", "tower", "canopy"
};

struct Park {
  std::string name;
  glm::vec3 centre{0.f};
  glm::vec2 size{0.f};
  std::string material = "park";
};

struct Tree {
  glm::vec3 position{0.f};
  float height = 6.f;
  float radius = 2.f;
  std::string kind;  // "oak", "birch", "pine"
};

struct Lamp {
  glm::vec3 position{0.f};
  float yaw = 0.f;  // the arm reaches toward the road
  float height = 6.f;
};

struct ParkedCar {
  glm::vec3 position{0.f};
  float yaw = 0.f;
  glm::vec3 size{1.8f, 1.5f, 4.3f};
  std::string colour;
};

struct Gate {
  std::string name;          // "gate_1", "gate_2"
  glm::vec3 position{0.f};   // pivot
  glm::vec3 downEuler{0.f};  // barrier across the lane
  glm::vec3 openEuler{0.f};  // barrier raised
  float armLength = 4.f;     // the arm runs along the gate's local +X
};
// How long the modelled barrier arm ("BarrierArm" in signals.gltf) is from its hub; a gate of
// another length stretches it.
constexpr float kModelledBarrierArmLength = 3.9f;

struct LevelCrossingSite {
  int id = 0;
  int road = 0;
  glm::vec3 position{0.f};  // where the rail meets the road centreline
  std::array<Gate, 2> gates;
};

struct RailLine {
  std::vector<glm::vec3> points;  // trains run along world +Z
  float corridor = 10.f;          // fenced width kept free of buildings
};

struct Town {
  std::string name;
  unsigned long long seed = 0;
  glm::vec2 extentMin{0.f}, extentMax{0.f};
  RoadSpec road;
  std::vector<TownMaterial> materials;
  TextureSets textures;
  std::vector<RoadNode> nodes;
  std::vector<Road> roads;
  std::vector<Block> blocks;
  std::vector<Building> buildings;
  std::vector<Park> parks;
  std::vector<Tree> trees;
  std::vector<Lamp> lamps;
  std::vector<ParkedCar> parkedCars;
  RailLine rail;
  std::vector<LevelCrossingSite> crossings;

  const RoadNode* node(int id) const;
  const Road* roadById(int id) const;
};

// ---- Level -------------------------------------------------------------------------------------

struct Pose {
  glm::vec3 position{0.f};
  float yaw = 0.f;
};

// A box standing on its centre; size is x across, y up, z along the yaw.
struct Box {
  std::string name;
  glm::vec3 centre{0.f};
  glm::vec3 size{0.f};
  float yaw = 0.f;
};

struct Volume : Box {
  std::string component;  // "ParkingTrigger" or "ParkingTrigger2"
  std::string bay;        // "pickup" or "dropoff"
};

struct Figure {
  std::string name;
  std::string tag;             // "char1".."char4", "bustop", or empty
  glm::vec3 local{0.f};        // in the group's frame
  float localYaw = 0.f;
};

// A parent frame with figures in it: the walks move the figures' local positions.
struct FigureGroup {
  std::string name;
  Pose frame;
  std::vector<Figure> figures;
};

struct CameraAnchor {
  std::string name;           // "CamLocation1".."CamLocation5"
  std::string frame;          // "world", or "bus" (a child of the bus)
  glm::vec3 position{0.f};
  glm::vec3 euler{0.f};       // pitch, yaw, roll
  std::string purpose;
};

struct Prop {
  std::string kind;           // "cone", "barrier", "bin", "roadblock"
  std::string tag = "obstacle";
  glm::vec3 position{0.f};
  glm::vec3 size{0.f};
  float yaw = 0.f;
  int road = -1;              // for roadblocks: the closed side street
  int node = -1;              // and the junction it leaves
};

struct Signal {
  std::string name;
  int node = -1;              // junction the signal guards
  int approachRoad = -1;      // road the guarded traffic arrives on
  float approachYaw = 0.f;    // heading of that traffic
  Pose head;                  // lamp post, facing the arriving traffic
  Box approach;               // trigger volume: the bus entering it turns the light red
  Box blockers;               // across the lane, solid only while red
};

struct Crossing {
  std::string name;
  int site = -1;              // index into Town::crossings
  Box trigger;                // the bus entering it drops the barriers
  std::array<Gate, 2> gates;
  glm::vec3 railFrom{0.f}, railTo{0.f};
  Pose trainStart;
};

struct Waypoint {
  glm::vec3 position{0.f};
  int speed = 40;             // km/h from this waypoint on
  bool trigger = false;       // also moves its cars on when they drive through it (round corners)
};

// A traffic car on a route. Its tag names its kind: "AI_1" saloon, "AI_2" hatchback, "AI_3" van,
// "AI_4" pick-up, "AI_5" taxi.
struct TrafficCar {
  std::string name;           // object name, unique in the level
  std::string tag;            // "AI_1".."AI_5"
  int startWaypoint = 0;      // index into the route's waypoints (0-based)
  std::string colour;         // body colour "#rrggbb"
};

struct TrafficRoute {
  std::string folder;         // waypoint root object name
  std::string prefix;         // waypoints are prefix_1, prefix_2, ...
  bool closed = true;         // laps; an open route ends braked at its last waypoint
  std::vector<Waypoint> waypoints;
  std::vector<TrafficCar> cars;
};

// Traffic held back until the bus drives into the trigger (`AIEnable`).
struct TrafficRelease {
  Box trigger;
  std::vector<std::string> cars;  // TrafficCar names
};

// The size of each kind of traffic car, for the checks and the scene.
struct CarKind {
  const char* tag;
  const char* name;
  float length, width, height;
};
const std::vector<CarKind>& CarKinds();
// The kind a tag names; the saloon for an unknown tag.
const CarKind& CarKindForTag(const std::string& tag);

struct Route {
  std::vector<glm::vec3> points;  // bus centre path: start, pick-up bay, drop-off bay
  int pickupIndex = 0;            // index of the point where the bus stands in the pick-up bay
};

struct TimeBudget {
  float levelTime = 0.f;
  float routeLength = 0.f;
  int turns = 0, signals = 0, crossings = 0;
  float driveSeconds = 0.f;
  float waitSeconds = 0.f;
  float boardingSeconds = 0.f;
  float estimate = 0.f;
  float margin = 0.f;  // (levelTime - estimate) / levelTime
};

struct DropRow {
  int first = 1, second = 2, tested = 1;  // dropChar numbers
  int test = 0;                           // see DropRowPasses
  float step = 0.0375f;
  int operation = 1;                      // DropCharRotation_1.._3
  float delay = 1.5f;
};

struct LevelData {
  int number = 0;          // 1..30; 0 for the free ride
  bool freeRide = false;
  std::string root;        // `Levels` entry (or the free-ride object)
  std::string objsRoot;    // `LevelObjs` entry
  Pose busPos;
  std::vector<Volume> volumes;
  FigureGroup pickup;      // the waiting children and the stop marker
  FigureGroup drop;        // dropChar1..dropChar5
  std::vector<CameraAnchor> cameras;
  std::vector<Prop> obstacles;
  std::vector<Prop> barriers;
  std::vector<Signal> signals;
  std::vector<Crossing> crossings;
  std::vector<TrafficRoute> traffic;
  std::vector<TrafficRelease> trafficReleases;  // `AIEnable` volumes
  std::vector<Box> trafficRemovals;             // `AIDisableandEnable` volumes
  Route route;
  TimeBudget budget;
};

// ---- Reading and writing -----------------------------------------------------------------------

inline constexpr size_t kMaxDataFileBytes = 8u << 20;
inline constexpr size_t kMaxArrayEntries = 20000;
// Largest number, single or in an array, the reader takes: 10,000 km, far beyond any town.
inline constexpr double kMaxCoordinate = 1e7;

template <class T>
struct Loaded {
  std::optional<T> value;
  std::string error;  // empty when value is set
  explicit operator bool() const { return value.has_value(); }
};

Loaded<Town> LoadTown(const std::string& path);
Loaded<LevelData> LoadLevel(const std::string& path);
// `source` names the text in error messages.
Loaded<Town> ParseTown(std::string_view text, const std::string& source = "town");
Loaded<LevelData> ParseLevel(std::string_view text, const std::string& source = "level");

Json TownToJson(const Town& town);
Json LevelToJson(const LevelData& level);
// Pretty-printed, two-space indent, trailing newline.
std::string DumpJson(const Json& j);

// ---- Geometry the generator and the checks share ------------------------------------------------

glm::vec3 HeadingDir(float yaw);
glm::vec3 RightDir(float yaw);
float YawOf(glm::vec3 dir);        // 0..360
float NormalizeYaw(float yaw);     // 0..360

struct RoadHit {
  int road = -1;
  float distance = 1e9f;   // to the centreline
  float offset = 0.f;      // signed: positive right of the road's from->to direction
  float along = 0.f;       // metres from the road's `from` end
  glm::vec3 tangent{0.f, 0.f, 1.f};
  float toNode = 1e9f;     // distance from the closest point to the nearer road end
};
RoadHit NearestRoad(const Town& town, glm::vec3 p);
// The same answers as NearestRoad for many points of one town in a row (the checks ask thousands),
// without measuring the roads whose bounds lie farther than the nearest found. The town must not
// change while the finder is in use.
class RoadFinder {
 public:
  explicit RoadFinder(const Town& town);
  RoadHit Nearest(glm::vec3 p) const;

 private:
  const Town& town_;
  std::vector<glm::vec4> bounds_;  // per road: least x, least z, greatest x, greatest z
};
float DistanceToNearestNode(const Town& town, glm::vec3 p);
float PolylineLength(const std::vector<glm::vec3>& pts);
// Points every `step` metres along a polyline (first and last included).
std::vector<glm::vec3> Resample(const std::vector<glm::vec3>& pts, float step);
// A point lies inside a yawed box footprint grown by `grow`.
bool InsideFootprint(glm::vec3 p, glm::vec3 centre, glm::vec3 size, float yaw, float grow = 0.f);
// Ground distance from a box footprint to a path; 0 when they touch.
float FootprintClearance(const std::vector<glm::vec3>& path, const Box& box);
// Turns of a path: runs of heading change adding up to 45 degrees or more.
int CountTurns(const std::vector<glm::vec3>& pts);

// The drop-off walk table, row k for level k + 1.
DropRow DropRowFor(int level);
bool DropRowPasses(int test, float yaw);
// Where the walking pair ends up; `sideStep` is the sideways step per frame (0.27 or 0.22).
struct DropWalk {
  bool switches = false;              // the rotation reset changes the walk direction
  std::vector<glm::vec3> path;        // world positions of the first walker, one per frame
  std::vector<glm::vec3> pathSecond;  // the second walker
};
DropWalk SimulateDropWalk(const LevelData& level, float sideStep);

TimeBudget EstimateTime(const LevelData& level);

// ---- Checks ------------------------------------------------------------------------------------

// Every problem found, as readable lines; empty means the level is playable as placed.
std::vector<std::string> ValidateLevel(const Town& town, const LevelData& level);
std::vector<std::string> ValidateTown(const Town& town);

}  // namespace game
