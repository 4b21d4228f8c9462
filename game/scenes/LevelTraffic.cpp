/*
 * Builds a level's AI traffic out of its data: routes of waypoint markers, the cars that drive
 * them, and the trigger boxes that release or remove cars. BuildLevelTraffic runs the whole job,
 * making each route's waypoints before its cars and all cars before the release triggers, which
 * look cars up by name. BuildTrafficCar assembles one car, taking its look from a model file or,
 * failing that, from generated boxes and cylinders. One set of per-kind dimensions feeds the body,
 * wheels, suspension and engine, so these stay in step. Objects whose components need settings are
 * built inactive and switched on last.
 */
#include "game/scenes/LevelTraffic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>

#include "engine/audio/SoundBank.h"
#include "engine/core/Assets.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "game/world/NightLamps.h"
#include "game/traffic/AIDriverController.h"
#include "game/traffic/AIDriverMotor.h"
#include "game/traffic/AIMotorMapping.h"
#include "game/traffic/AIRespawnController.h"
#include "game/traffic/AIWaypoint.h"
#include "game/traffic/AIWaypointEditor.h"
#include "game/traffic/SetStartPosition.h"
#include "game/world/WorldProps.h"

namespace game {
using namespace engine;

// The name is looked up once and kept. BuildTrafficCar tests for a negative result and then leaves
// the car on its default layer.
int TrafficLayer() {
  static const int layer = LayerMask::NameToLayer("Traffic");
  return layer;
}

// Traffic is in the mask, so cars see one another as well as the player's side. It also means a
// car's rays must start outside its own box.
int TrafficRayLayers() { return LayerMask::GetMask({"Default", "CarCollider", "Traffic"}); }

// Values run wheel radius, clearance, front axle, rear axle, track, mass. Axles are measured in
// from the ends of the car: a hatchback 4 m long has them at 1.25 and -1.3, a wheelbase of 2.55 m.
// Kinds not named here, saloon and taxi among them, get the last line.
TrafficCarShape TrafficShapeOf(const CarKind& k) {
  const std::string n = k.name;
  if (n == "van") return {0.36f, 0.34f, k.length * 0.5f - 0.95f, -k.length * 0.5f + 1.0f, k.width - 0.3f, 1900.f};
  if (n == "pickup") return {0.39f, 0.38f, k.length * 0.5f - 1.0f, -k.length * 0.5f + 1.05f, k.width - 0.3f, 1800.f};
  if (n == "hatchback") return {0.3f, 0.28f, k.length * 0.5f - 0.75f, -k.length * 0.5f + 0.7f, k.width - 0.28f, 1100.f};
  return {0.32f, 0.3f, k.length * 0.5f - 0.9f, -k.length * 0.5f + 0.85f, k.width - 0.3f, 1300.f};
}

// A van gives car_van.gltf. The file may be absent, in which case BuildTrafficCar falls back to
// generated shapes.
std::string TrafficCarModelFile(const CarKind& k) { return std::string("car_") + k.name + ".gltf"; }
std::string TrafficCarModelPath(const CarKind& k) { return Assets::DataPath("models/" + TrafficCarModelFile(k)); }

namespace {

// Accepts exactly "#RRGGBB"; any other text gives the fallback. "#ff8000" becomes 1, 0.502, 0.
Color Hex(const std::string& s, Color fallback) {
  if (s.size() != 7 || s[0] != '#') return fallback;
  // Checking the digits first matters: std::stoi throws on text with no digits and stops quietly
  // at a bad second one.
  for (size_t i = 1; i < 7; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return fallback;
  auto h = [&](size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.f; };
  return {h(1), h(3), h(5)};
}

using Shape = TrafficCarShape;

// The body of a kind of car from boxes, in the car's frame (origin on the road, +Z forward).
std::shared_ptr<Mesh> BodyMesh(const CarKind& k, const Shape& s, Color paint) {
  MeshBuilder b;
  const float W = k.width, L = k.length, H = k.height, y0 = s.clearance;
  const Color glass{0.14f, 0.19f, 0.25f}, trim{0.12f, 0.12f, 0.13f}, lamp{1.f, 0.97f, 0.85f}, tail{0.75f, 0.06f, 0.05f};
  // Boxes are placed by their centre, so a part that rests on height h sits at h plus half its own
  // height.
  auto box = [&](Vector3 c, Vector3 size, Color col) { b.Add(*Mesh::Box(size), c, Quat::identity(), Vec::one, col); };
  const std::string n = k.name;
  // The top of the lower body, from which the lamps are hung further down. Each body style must
  // leave it matching the boxes it made, or the lamps drift off the bodywork.
  float lowerTop = y0 + 0.55f;
  if (n == "van") {
    box({0, y0 + (H - y0) * 0.5f, 0}, {W, H - y0, L}, paint);
    box({0, H - 0.5f, L * 0.5f - 0.02f}, {W - 0.16f, 0.62f, 0.06f}, glass);
    for (float x : {-1.f, 1.f}) box({x * (W * 0.5f + 0.01f), H - 0.52f, L * 0.5f - 0.75f}, {0.04f, 0.55f, 1.05f}, glass);
    lowerTop = y0 + 0.6f;
  } else if (n == "pickup") {
    // The cab is 2 m long and starts 0.85 m behind the nose. With L = 5 its centre is at 0.65 and
    // its back at -0.35.
    const float cab = 2.0f, cabZ = L * 0.5f - 0.85f - cab * 0.5f;
    box({0, y0 + 0.35f, 0}, {W, 0.7f, L}, paint);
    box({0, y0 + 0.7f + (H - y0 - 0.7f) * 0.5f, cabZ}, {W - 0.06f, H - y0 - 0.7f, cab}, paint);
    box({0, H - 0.38f, cabZ + cab * 0.5f + 0.01f}, {W - 0.2f, 0.45f, 0.04f}, glass);
    for (float x : {-1.f, 1.f}) box({x * (W * 0.5f - 0.02f), H - 0.38f, cabZ}, {0.04f, 0.42f, cab - 0.4f}, glass);
    // A hard-top over the load bed, a shade lower than the cab.
    const float bedLen = L * 0.5f + cabZ - cab * 0.5f, bedZ = -L * 0.5f + bedLen * 0.5f;
    // The bed runs from the tail to the back of the cab, for L = 5 from -2.5 to -0.35, and the box
    // is 5 cm shorter. Its top works out at H - 0.15.
    box({0, y0 + 0.7f + (H - y0 - 0.85f) * 0.5f, bedZ}, {W - 0.1f, H - y0 - 0.85f, bedLen - 0.05f}, Color(paint.r * 0.85f, paint.g * 0.85f, paint.b * 0.85f));
    box({0, H - 0.5f, bedZ}, {W - 0.06f, 0.28f, bedLen - 0.6f}, glass);
    // Bull bar and grille.
    box({0, y0 + 0.35f, L * 0.5f + 0.03f}, {W - 0.3f, 0.45f, 0.06f}, trim);
    lowerTop = y0 + 0.7f;
  } else {
    // Saloon, hatchback and taxi: a lower body and a glass cabin with a painted roof.
    const bool hatch = n == "hatchback";
    // A hatchback's cabin is longer and set further back. On a saloon with L = 4.5 the cabin spans
    // -1.305 to 0.945, leaving a longer bonnet than boot.
    const float cabLen = hatch ? L * 0.62f : L * 0.5f;
    const float cabZ = hatch ? -L * 0.12f : -L * 0.04f;
    const float cabH = H - lowerTop;
    box({0, y0 + 0.275f, 0}, {W, 0.55f, L}, paint);
    // The glass stops at nine tenths of the cabin height and the 8 cm roof slab covers the rest.
    // With a cabin 0.6 m high the two overlap by 2 cm, so no gap shows.
    box({0, lowerTop + cabH * 0.45f, cabZ}, {W - 0.14f, cabH * 0.9f, cabLen}, glass);
    box({0, H - 0.04f, cabZ}, {W - 0.12f, 0.08f, cabLen - 0.14f}, paint);
    // End pillars are 2 cm wider than the glass but end 1 cm short of it fore and aft, so paint
    // shows at the sides while windscreen and rear window stay glass.
    for (float z : {-1.f, 1.f}) box({0, lowerTop + cabH * 0.45f, cabZ + z * (cabLen * 0.5f - 0.05f)}, {W - 0.12f, cabH * 0.9f, 0.08f}, paint);
    box({0, lowerTop + cabH * 0.45f, cabZ}, {W - 0.1f, cabH * 0.9f, 0.08f}, paint);  // middle pillar
    if (n == "taxi") {
      box({0, H + 0.12f, cabZ}, {0.7f, 0.18f, 0.3f}, {0.97f, 0.97f, 0.92f});
      // Slightly larger than the sign it wraps, so the band stands 1 cm proud instead of sharing
      // its faces.
      box({0, H + 0.12f, cabZ}, {0.72f, 0.06f, 0.32f}, trim);
      for (float x : {-1.f, 1.f}) box({x * (W * 0.5f + 0.005f), y0 + 0.32f, 0}, {0.02f, 0.12f, L * 0.8f}, trim);
    }
  }
  // Bumpers, lamps, number plates.
  box({0, y0 + 0.12f, L * 0.5f + 0.04f}, {W, 0.2f, 0.1f}, trim);
  box({0, y0 + 0.12f, -L * 0.5f - 0.04f}, {W, 0.2f, 0.1f}, trim);
  for (float x : {-1.f, 1.f}) {
    box({x * (W * 0.5f - 0.28f), lowerTop - 0.18f, L * 0.5f + 0.01f}, {0.34f, 0.14f, 0.04f}, lamp);
    box({x * (W * 0.5f - 0.22f), lowerTop - 0.16f, -L * 0.5f - 0.01f}, {0.26f, 0.16f, 0.04f}, tail);
  }
  box({0, y0 + 0.3f, -L * 0.5f - 0.02f}, {0.5f, 0.12f, 0.03f}, {0.95f, 0.85f, 0.2f});
  return b.Build(std::string("traffic_") + k.name);
}

// Cars with equal wheels share one mesh. The cache holds weak pointers, so a mesh is freed with
// its last user and rebuilt when next asked for.
std::shared_ptr<Mesh> WheelMesh(float radius) {
  static std::map<int, std::weak_ptr<Mesh>> cache;
  // Keyed by whole centimetres, 0.32 giving 32. Adding 0.5 rounds, where plain truncation could
  // drop a value that float arithmetic left just under. Radii that round alike get whichever mesh
  // was built first.
  int key = static_cast<int>(radius * 100.f + 0.5f);
  if (auto m = cache[key].lock()) return m;
  MeshBuilder b;
  // A quarter turn about Z lays the cylinders' axis across the car. The hub is 2 cm wider than the
  // tyre so it shows on both faces.
  Quaternion axle = Quat::Euler(0.f, 0.f, 90.f);
  b.Add(*Mesh::Cylinder(radius, 0.22f, 14), Vec::zero, axle, Vec::one, {0.07f, 0.07f, 0.07f});
  b.Add(*Mesh::Cylinder(radius * 0.55f, 0.24f, 10), Vec::zero, axle, Vec::one, {0.7f, 0.7f, 0.72f});
  auto m = b.Build("traffic_wheel");
  cache[key] = m;
  return m;
}

// One mesh serves all waypoints while any of them holds it.
std::shared_ptr<Mesh> MarkerMesh() {
  static std::weak_ptr<Mesh> cached;
  if (auto m = cached.lock()) return m;
  // The volume a waypoint's trigger takes: the lane's width, a car's height, a short stretch along.
  auto m = Mesh::Box({3.4f, 3.f, 3.f});
  // Lifts the box by half its height, so its origin is at the bottom and a marker placed on the
  // road stands from 0 to 3 m above it.
  for (Vector3& v : m->vertices) v.y += 1.5f;
  cached = m;
  return m;
}

// The model's parts hung from the car itself, the body painted; the four wheels in FL, FR, RL, RR
// order. False (and nothing placed) when the model is missing or lacks one of those parts.
bool PlaceModel(const std::string& path, GameObject* root, Color paint, Transform* wheels[4]) {
  static const char* const kWheels[4] = {"WheelModelFL", "WheelModelFR", "WheelModelRL", "WheelModelRR"};
  // All required parts are checked before anything is instantiated, so a failure leaves the root
  // untouched for the fallback body.
  auto model = Model::Shared(path);
  if (!model || model->Find("Body") < 0) return false;
  for (const char* w : kWheels)
    if (model->Find(w) < 0) return false;
  GameObject* placed = model->Instantiate(root->transform());
  if (!placed) return false;
  // A copy of the list, since reparenting changes the original during the loop. The wrapper may be
  // destroyed only once its children have moved out, or they would go with it.
  std::vector<Transform*> kids = placed->transform()->children();
  for (Transform* k : kids) k->SetParent(root->transform(), false);
  GameObject::Destroy(placed);
  Transform* body = root->transform()->Find("Body");
  if (auto* r = body ? body->gameObject()->GetComponent<MeshRenderer>() : nullptr)
    for (auto& m : r->materials) m->color = paint;
  // A wheel that comes back null is not fatal: BuildTrafficCar makes a cylinder for it.
  for (int i = 0; i < 4; ++i) wheels[i] = root->transform()->Find(kWheels[i]);
  // From afar, a coarse copy of each piece but the lamps, which light up after dark and stay.
  const Bounds whole = model->ComputeBounds();
  const float length = 2.f * std::max(whole.extents.x, whole.extents.z);
  // The car is still inactive at this point, so inactive renderers have to be included.
  for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(true)) {
    const std::string& name = r->gameObject()->name;
    // rfind from position 0 is a prefix test, so it catches both left and right lamps.
    if (!r->mesh || name.rfind("HeadLamp", 0) == 0 || name.rfind("RearLamp", 0) == 0) continue;
    r->standInCell = 0.12f;
    r->farCell = 0.4f;
    // The size of the whole car, not of the part, so a wheel carries the same figure as the body.
    r->detailSize = length;
  }
  // Head and tail lamps on after dark.
  std::vector<NightLamps::Glow> glows;
  // Lamps are looked for under Body. Each is optional, and the glow component is added only if at
  // least one was found.
  for (const char* n : {"HeadLampL", "HeadLampR", "RearLampL", "RearLampR"}) {
    Transform* lamp = body ? body->Find(n) : nullptr;
    auto* r = lamp ? lamp->gameObject()->GetComponent<MeshRenderer>() : nullptr;
    if (!r || r->materials.empty()) continue;
    const bool head = n[0] == 'H';
    glows.push_back({r->materials[0], head ? Color(0.95f, 0.9f, 0.72f) : Color(0.75f, 0.04f, 0.03f)});
  }
  if (!glows.empty()) root->AddComponent<NightLamps>()->glows = std::move(glows);
  return true;
}

}  // namespace

GameObject* BuildTrafficCar(const TrafficCar& car, const TrafficRoute& route, Transform* parent,
                            const std::shared_ptr<Material>& plain) {
  const CarKind& k = CarKindForTag(car.tag);
  const Shape s = TrafficShapeOf(k);
  GameObject* root = GameObject::Create(car.name.empty() ? "TrafficCar" : car.name, parent);
  // Kept inactive until every component has its settings and references, so none starts up half
  // configured.
  root->SetActive(false);
  // Taken from the resolved kind, so the tag agrees with the body and dimensions used.
  root->tag = k.tag;
  if (TrafficLayer() >= 0) root->layer = TrafficLayer();
  // Where the scene puts it: on its start waypoint, facing the next one.
  const size_t n = route.waypoints.size();
  if (n > 0) {
    // An index out of range is pulled to the nearest end: 7 on a route of five becomes 4, whose
    // next waypoint wraps round to 0.
    size_t i = static_cast<size_t>(std::clamp(car.startWaypoint, 0, static_cast<int>(n) - 1));
    Vector3 a = route.waypoints[i].position, b = route.waypoints[(i + 1) % n].position;
    root->transform()->set_position(a);
    // On a route with a single waypoint both points coincide and there is no direction to face, so
    // the rotation is left alone.
    if (glm::length(b - a) > 0.01f) root->transform()->set_rotation(Quat::LookRotation(Vec::Normalized(b - a)));
  }

  Color paint = Hex(car.colour, {0.7f, 0.1f, 0.1f});
  // The kind's model when it has the parts the car needs: its body takes the car's colour.
  Transform* modelWheels[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!PlaceModel(TrafficCarModelPath(k), root, paint, modelWheels)) {
    GameObject* body = GameObject::Create("Body", root->transform());
    body->AddComponent<MeshRenderer>(BodyMesh(k, s, paint), plain);
  }

  auto* rb = root->AddComponent<Rigidbody>();
  rb->mass = s.mass;
  // Air, tyres and engine together: a car that lets off the throttle slows down noticeably, which is
  // how it comes down to a junction's limit (only the braking rays put the brakes on).
  rb->drag = 0.15f;
  rb->angularDrag = 0.2f;
  // One box on the car itself (removal volumes and waypoints tell cars by it), kept above the wheels'
  // rays as the bus's are.
  auto* box = root->AddComponent<BoxCollider>();
  // With a radius of 0.32 the box starts at 0.68; a car 1.45 m high then gets a box 0.77 m tall
  // centred at 1.065, its top level with the roof.
  const float bottom = s.radius * 2.f + 0.04f;
  box->set_size({k.width, k.height - bottom, k.length + 0.1f});
  box->set_center({0.f, bottom + (k.height - bottom) * 0.5f, 0.f});

  GameObject* com = GameObject::Create("COM", root->transform());
  // A low centre of mass, 0.5 m up on a saloon, keeps the car from tipping in bends. The motor
  // receives it below.
  com->transform()->set_localPosition({0.f, s.clearance + 0.2f, 0.f});

  struct Mount {
    const char* collider;
    const char* model;
    float x, z;
  };
  // The order must match the wheel names in PlaceModel and the indices handed to the motor.
  const Mount mounts[4] = {{"WheelFL", "WheelModelFL", -s.track * 0.5f, s.frontAxle},
                           {"WheelFR", "WheelModelFR", s.track * 0.5f, s.frontAxle},
                           {"WheelRL", "WheelModelRL", -s.track * 0.5f, s.rearAxle},
                           {"WheelRR", "WheelModelRR", s.track * 0.5f, s.rearAxle}};
  const float travel = 0.2f, target = 0.5f;
  WheelCollider* wheels[4];
  Transform* models[4];
  for (int i = 0; i < 4; ++i) {
    GameObject* wg = GameObject::Create(mounts[i].collider, root->transform());
    // Mounted above the wheel centre by the part of the travel used at rest. For a saloon that is
    // 0.32 + 0.2 * 0.5 = 0.42, so a wheel hanging 0.1 m down just touches the road.
    wg->transform()->set_localPosition({mounts[i].x, s.radius + travel * target, mounts[i].z});
    auto* wc = wg->AddComponent<WheelCollider>();
    wc->radius = s.radius;
    wc->suspensionDistance = travel;
    // Spring and damper grow with mass, so a heavy van and a light hatchback ride much alike.
    wc->suspensionSpring.spring = s.mass * 30.f;
    wc->suspensionSpring.damper = s.mass * 3.2f;
    wc->suspensionSpring.targetPosition = target;
    wc->mass = 18.f;
    wc->sidewaysFriction.stiffness = 1.1f;
    wc->forwardFriction.asymptoteValue = 0.75f;
    wheels[i] = wc;
    Transform* model = modelWheels[i];
    if (!model) {
      model = GameObject::Create(mounts[i].model, root->transform())->transform();
      model->gameObject()->AddComponent<MeshRenderer>(WheelMesh(s.radius), plain);
    }
    // Applies to model wheels too, so what is seen lines up with the colliders whatever the
    // model's own axle positions.
    model->set_localPosition({mounts[i].x, s.radius, mounts[i].z});
    models[i] = model;
  }

  // The sensor origin in front of the bumper at the height of a bus's side, a car's body and the
  // blockers of signals and crossings.
  GameObject* view = GameObject::Create("ViewPoint", root->transform());
  // The car's box ends 0.05 m beyond its nominal length and this point lies 0.35 m beyond, so rays
  // start clear of the car itself.
  view->transform()->set_localPosition({0.f, 1.3f, k.length * 0.5f + 0.35f});
  GameObject* front = GameObject::Create("ViewPointCollider", root->transform());
  front->transform()->set_localPosition(view->transform()->localPosition() + Vector3(0.f, 0.1f, 0.f));

  auto* motor = root->AddComponent<AIDriverMotor>();
  motor->maxSpeed = 150.f;
  // Within what the front tyres can put down, so the wheels do not spin up or lock.
  motor->torque = s.mass * 0.36f;
  // About twice the drive torque: a 1300 kg saloon gets 468 to pull and 975 to brake.
  motor->brakeTorque = s.mass * 0.75f;
  motor->maxSteerAngle = 30.f;
  motor->motorSound = SoundBank::Get("engine");
  motor->soundVolume = 0.35f;
  motor->centerOfMass = com->transform();
  motor->flWheel = models[0];
  motor->frWheel = models[1];
  motor->rlWheel = models[2];
  motor->rrWheel = models[3];
  motor->flWheelCollider = wheels[0];
  motor->frWheelCollider = wheels[1];
  motor->rlWheelCollider = wheels[2];
  motor->rrWheelCollider = wheels[3];

  auto* mapping = root->AddComponent<AIMotorMapping>();
  mapping->flWheelMesh = models[0];
  mapping->frWheelMesh = models[1];

  auto* editor = root->AddComponent<AIWaypointEditor>();
  // The same folder and prefix name the waypoint objects in BuildLevelTraffic; change the naming
  // in both places together.
  editor->folderName = route.folder;
  editor->preName = route.prefix;

  auto* driver = root->AddComponent<AIDriverController>();
  driver->viewPoint = view->transform();
  driver->useObstacleAvoidance = false;
  driver->driveMode = route.closed ? AIDriverController::DriveMode::Laps : AIDriverController::DriveMode::OneWay;
  driver->hsSteerAngle = 12.f;
  driver->steeringSpeed = 120.f;
  driver->m_sqrDistanceToWpNoOa = 9.f;
  // Short rays: long enough to stop from town speeds, short enough not to catch the oncoming lane.
  driver->tightRayDistance = 16;
  driver->visibleLayers = TrafficRayLayers();
  driver->visibleLayers2 = TrafficRayLayers();

  auto* respawn = root->AddComponent<AIRespawnController>();
  respawn->heightOffset = 0.3f;

  auto* start = root->AddComponent<SetStartPosition>();
  start->startWaypoint = car.startWaypoint;
  start->heightOffset = 0;

  // Comes last, when motor, driver and start position are all wired.
  root->SetActive(true);
  return root;
}

// Returns the cars in route order. Release triggers refer to them by pointer.
std::vector<GameObject*> BuildLevelTraffic(const LevelData& level, Transform* parent,
                                           const std::shared_ptr<Material>& plain) {
  std::vector<GameObject*> cars;
  // If two cars share a name, the later one wins here, though both are in the returned list.
  std::map<std::string, GameObject*> byName;
  auto marker = MarkerMesh();
  for (const TrafficRoute& route : level.traffic) {
    GameObject* folder = GameObject::Create(route.folder, parent);
    const size_t n = route.waypoints.size();
    for (size_t i = 0; i < n; ++i) {
      const Waypoint& w = route.waypoints[i];
      // Names count from 1, so the first waypoint of prefix "P" is "P_1".
      GameObject* g = GameObject::Create(route.prefix + "_" + std::to_string(i + 1), folder->transform());
      g->SetActive(false);
      g->transform()->set_position(w.position);
      // The last waypoint faces the first, on open routes too. An empty route never enters the
      // loop, so the modulo cannot divide by zero.
      Vector3 next = route.waypoints[(i + 1) % n].position;
      if (glm::length(next - w.position) > 0.01f) g->transform()->set_rotation(Quat::LookRotation(Vec::Normalized(next - w.position)));
      g->AddComponent<MeshRenderer>(marker, plain);
      auto* wp = g->AddComponent<AIWaypoint>();
      wp->speed = w.speed;
      wp->useTrigger = w.trigger;
      g->SetActive(true);
    }
    for (const TrafficCar& car : route.cars) {
      GameObject* g = BuildTrafficCar(car, route, parent, plain);
      cars.push_back(g);
      byName[car.name] = g;
    }
  }
  int k = 0;
  for (const TrafficRelease& r : level.trafficReleases) {
    // The counter moves only for unnamed triggers, so generated names run without gaps.
    GameObject* g = GameObject::Create(r.trigger.name.empty() ? "TrafficRelease" + std::to_string(++k) : r.trigger.name, parent);
    g->SetActive(false);
    g->transform()->set_position(r.trigger.centre);
    g->transform()->set_rotation(Quat::Euler(0.f, r.trigger.yaw, 0.f));
    auto* box = g->AddComponent<BoxCollider>();
    box->set_size(r.trigger.size);
    box->set_isTrigger(true);
    auto* en = g->AddComponent<AIEnable>();
    // Names that match no car are skipped, so a release may end up with fewer cars than the level
    // lists.
    for (const std::string& name : r.cars)
      if (auto it = byName.find(name); it != byName.end()) en->AI.push_back(it->second);
    g->SetActive(true);
  }
  // Removal volumes number their generated names from 1 again.
  k = 0;
  for (const Box& b : level.trafficRemovals) {
    GameObject* g = GameObject::Create(b.name.empty() ? "TrafficRemoval" + std::to_string(++k) : b.name, parent);
    g->transform()->set_position(b.centre);
    g->transform()->set_rotation(Quat::Euler(0.f, b.yaw, 0.f));
    auto* box = g->AddComponent<BoxCollider>();
    box->set_size(b.size);
    box->set_isTrigger(true);
    // Added after the box is fully set up. It takes no settings here, so this object needs no
    // inactive phase.
    g->AddComponent<AIDisableandEnable>();
  }
  return cars;
}

}  // namespace game
