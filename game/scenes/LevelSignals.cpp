// Traffic signals and railway crossings of a level, built from its data: lamp posts with lit lamps,
// the approach volumes, the blockers across the lane, the barriers with their lamps and the train.
#include <cmath>
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Input.h"
#include "engine/render/Light.h"
#include "engine/core/Assets.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/Texture.h"
#include "engine/ui/ScreenElements.h"
#include "game/scenes/LevelWorld.h"
#include "game/world/SignalOn.h"
#include "game/world/TrainMovement.h"

namespace game {
using namespace engine;

namespace {

const Color kRed{1.f, 0.12f, 0.08f}, kGreen{0.15f, 1.f, 0.35f}, kAmberOff{0.22f, 0.16f, 0.05f};
const Color kHousing{0.09f, 0.1f, 0.11f}, kPole{0.45f, 0.47f, 0.5f}, kDarkLens{0.13f, 0.12f, 0.12f};

GameObject* Place(const std::string& name, Transform* parent, Vector3 local, Quaternion rot = Quat::identity()) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->set_localPosition(local);
  g->transform()->set_localRotation(rot);
  return g;
}

// A part's mesh from one of the models under assets/models; null when it is not there.
std::shared_ptr<Mesh> ModelMesh(const std::string& file, const std::string& node) {
  auto model = Model::Shared(Assets::DataPath("models/" + file));
  const int n = model ? model->Find(node) : -1;
  return n < 0 ? nullptr : model->nodes[static_cast<size_t>(n)].mesh;
}

// Meshes shared by every signal and crossing of the scene.
struct Shapes {
  std::shared_ptr<Mesh> lens, halo, arrow;
};
const Shapes& SharedShapes() {
  static std::weak_ptr<Mesh> lens, halo, arrow;
  static Shapes s;
  s.lens = lens.lock();
  s.halo = halo.lock();
  s.arrow = arrow.lock();
  if (!s.lens) {
    MeshBuilder b;
    b.Add(*Mesh::Cylinder(0.19f, 0.04f, 20), Vec::zero, Quat::Euler(90.f, 0.f, 0.f), Vec::one, Color::white());
    lens = s.lens = b.Build("signal_lens");
  }
  if (!s.halo) {
    MeshBuilder b;
    b.Add(*Mesh::Cylinder(0.42f, 0.01f, 24), Vec::zero, Quat::Euler(90.f, 0.f, 0.f), Vec::one, Color::white());
    halo = s.halo = b.Build("signal_halo");
  }
  if (!s.arrow) {
    // A turn arrow pointing to the lamp's right.
    MeshBuilder b;
    b.Add(*Mesh::Box({0.24f, 0.07f, 0.04f}), Vector3(-0.03f, 0, 0), Quat::identity(), Vec::one, Color::white());
    b.Add(*Mesh::Box({0.14f, 0.06f, 0.04f}), Vector3(0.07f, 0.045f, 0), Quat::Euler(0.f, 0.f, 45.f), Vec::one, Color::white());
    b.Add(*Mesh::Box({0.14f, 0.06f, 0.04f}), Vector3(0.07f, -0.045f, 0), Quat::Euler(0.f, 0.f, -45.f), Vec::one, Color::white());
    arrow = s.arrow = b.Build("signal_arrow");
  }
  return s;
}

// A lit lamp: a bright lens, a soft halo and a small light, in `colour`, facing local +z. It is
// what the components switch on and off; the dark glass behind it stays.
GameObject* Lamp(const SignalKit& kit, const std::string& name, Transform* parent, Vector3 at, bool red,
                 bool arrow = false) {
  const Color colour = red ? kRed : kGreen;
  GameObject* g = Place(name, parent, at);
  const Shapes& s = SharedShapes();
  auto* r = g->AddComponent<MeshRenderer>(arrow ? s.arrow : s.lens, red ? kit.redLens : kit.greenLens);
  GameObject* halo = Place(name + "Halo", g->transform(), Vector3(0, 0, 0.03f));
  auto* hr = halo->AddComponent<MeshRenderer>(s.halo, red ? kit.redHalo : kit.greenHalo);
  // Away from the bus, a lamp's round lens and halo need fewer sides: coarse copies, judged by the
  // size of the head or post it lights (so it never goes out of sight before them).
  for (MeshRenderer* look : {r, hr}) {
    look->standInCell = 0.1f;
    look->farCell = 0.25f;
    look->detailSize = 2.5f;
  }
  GameObject* lightObj = Place(name + "Light", g->transform(), Vector3(0, 0, 0.5f));
  auto* light = lightObj->AddComponent<Light>(LightType::Point);
  light->color = colour;
  light->intensity = 0.9f;
  light->range = 4.5f;
  return g;
}

// A signal head: a black housing on a white-edged backplate with red, amber and green glass.
// Its lit red and green lamps are returned through `red` and `green`; a turn arrow beside it.
void SignalHead(const SignalKit& kit, Transform* parent, Vector3 at, const std::string& suffix, GameObject*& red,
                GameObject*& green, GameObject*& arrow) {
  GameObject* head = Place("SignalHead" + suffix, parent, at);
  // A little larger than life, so that it reads from the chase camera thirty metres back.
  head->transform()->set_localScale(Vector3(1.3f));
  MeshBuilder b;
  b.Add(*Mesh::Box({0.98f, 1.9f, 0.04f}), Vector3(0, 0, -0.2f), Quat::identity(), Vec::one, Color(0.92f, 0.92f, 0.92f));
  b.Add(*Mesh::Box({0.9f, 1.82f, 0.05f}), Vector3(0, 0, -0.17f), Quat::identity(), Vec::one, kHousing);
  b.Add(*Mesh::Box({0.56f, 1.56f, 0.34f}), Vec::zero, Quat::identity(), Vec::one, kHousing);
  const float ys[3] = {0.5f, 0.f, -0.5f};
  const Color glass[3] = {Color(0.25f, 0.05f, 0.04f), kAmberOff, Color(0.04f, 0.2f, 0.08f)};
  for (int i = 0; i < 3; ++i) {
    b.Add(*Mesh::Cylinder(0.2f, 0.03f, 20), Vector3(0, ys[i], 0.175f), Quat::Euler(90.f, 0.f, 0.f), Vec::one, glass[i]);
    // A visor over each lamp.
    b.Add(*Mesh::Box({0.46f, 0.03f, 0.22f}), Vector3(0, ys[i] + 0.22f, 0.28f), Quat::identity(), Vec::one, kHousing);
  }
  // The arrow lamp's box, to the right of the head as traffic sees it (local -x).
  b.Add(*Mesh::Box({0.42f, 0.42f, 0.3f}), Vector3(-0.55f, -0.5f, 0), Quat::identity(), Vec::one, kHousing);
  b.Add(*Mesh::Cylinder(0.17f, 0.03f, 20), Vector3(-0.55f, -0.5f, 0.155f), Quat::Euler(90.f, 0.f, 0.f), Vec::one, kDarkLens);
  auto modelled = ModelMesh("signals.gltf", "SignalHead");
  auto* r = head->AddComponent<MeshRenderer>(modelled ? modelled : b.Build("signal_head"), kit.plain);
  r->isStatic = true;
  r->standInCell = 0.1f;  // from afar, a coarse copy (its lamps are drawn apart and stay)
  r->farCell = 0.3f;      // and a coarser one where it is a speck
  red = Lamp(kit, "redLight" + suffix, head->transform(), Vector3(0, ys[0], 0.2f), true);
  green = Lamp(kit, "greenLight" + suffix, head->transform(), Vector3(0, ys[2], 0.2f), false);
  // Traffic looks along -z here, so its right is -x: the arrow points there.
  arrow = Lamp(kit, "greenArrow" + suffix, head->transform(), Vector3(-0.55f, -0.5f, 0.18f), false, true);
  arrow->transform()->set_localRotation(Quat::Euler(0.f, 180.f, 0.f));
}

void BuildSignal(const SignalKit& kit, const Signal& s, Transform* parent, GameObject* warning, int index) {
  GameObject* root = GameObject::Create(s.name.empty() ? "Signal" + std::to_string(index) : s.name, parent);
  // World frame under any parent (the free-ride world is moved to its start point).
  root->transform()->set_position(Vec::zero);
  root->transform()->set_rotation(Quat::identity());
  // The post stands at the head's pose: its +z faces the arriving traffic, +x reaches over the road.
  // It stands just past the stop line and a little back from the kerb, short of the corner that a
  // long bus sweeps as it turns there.
  const Quaternion facing = Quat::Euler(0.f, s.head.yaw, 0.f);
  Vector3 toLine = glm::inverse(facing) * (s.blockers.centre - s.head.position);
  Vector3 foot = s.head.position + facing * Vector3(-0.3f, 0.f, std::max(0.f, toLine.z - 1.f));
  GameObject* post = Place("SignalPost", root->transform(), Vector3(foot.x, s.head.position.y, foot.z), facing);
  float reach = std::max(1.5f, toLine.x + 0.3f);
  MeshBuilder b;
  b.Add(*Mesh::Cylinder(0.12f, 6.4f, 12), Vector3(0, 3.2f, 0), Quat::identity(), Vec::one, kPole);
  b.Add(*Mesh::Cylinder(0.2f, 0.3f, 12), Vector3(0, 0.15f, 0), Quat::identity(), Vec::one, kPole);
  b.Add(*Mesh::Box({reach + 0.4f, 0.16f, 0.16f}), Vector3((reach + 0.4f) * 0.5f, 6.25f, 0), Quat::identity(), Vec::one,
        kPole);
  b.Add(*Mesh::Box({0.08f, 0.5f, 0.08f}), Vector3(reach, 6.0f, 0), Quat::identity(), Vec::one, kPole);
  auto* pr = post->AddComponent<MeshRenderer>(b.Build("signal_post"), kit.plain);
  pr->isStatic = true;
  pr->standInCell = 0.1f;
  pr->farCell = 0.4f;
  auto* pole = post->AddComponent<CapsuleCollider>();
  pole->set_radius(0.15f);
  pole->set_height(6.4f);
  pole->set_center({0.f, 3.2f, 0.f});

  auto* on = GameObject::Create(s.approach.name, root->transform())->AddComponent<SignalOn>();
  on->transform()->set_position(s.approach.centre);
  on->transform()->set_rotation(Quat::Euler(0.f, s.approach.yaw, 0.f));
  auto* volume = on->gameObject()->AddComponent<BoxCollider>();
  volume->set_size(s.approach.size);
  volume->set_isTrigger(true);

  // One head over the lane and one on the post at a driver's eye.
  GameObject *red1, *green1, *arrow1, *red2, *green2, *arrow2;
  SignalHead(kit, post->transform(), Vector3(reach, 4.9f, 0), "_1", red1, green1, arrow1);
  SignalHead(kit, post->transform(), Vector3(0, 3.1f, 0.12f), "_2", red2, green2, arrow2);
  on->redLight_1 = red1;
  on->redLight_2 = red2;
  on->greenLight_1 = green1;
  on->greenLight_2 = green2;
  on->greenLight_3 = arrow1;
  on->greenLight_4 = arrow2;

  // The blocker across the lane: solid while red, invisible; running into it shows the warning.
  GameObject* block = GameObject::Create(s.blockers.name, root->transform());
  block->transform()->set_position(s.blockers.centre);
  block->transform()->set_rotation(Quat::Euler(0.f, s.blockers.yaw, 0.f));
  block->AddComponent<BoxCollider>()->set_size(s.blockers.size);
  block->AddComponent<hitSignal>()->signalPop = warning;
  on->colliders = block;
  on->disableAll = {block};

  // The stop line painted where the blocker stands.
  GameObject* line = GameObject::Create("StopLine", root->transform());
  line->transform()->set_position({s.blockers.centre.x, 0.f, s.blockers.centre.z});
  line->transform()->set_rotation(Quat::Euler(0.f, s.blockers.yaw, 0.f));
  MeshBuilder lb;
  lb.Add(*Mesh::Box({s.blockers.size.x - 0.2f, 0.012f, 0.45f}), Vector3(0, 0.012f, 0.6f), Quat::identity(), Vec::one,
         Color(0.95f, 0.95f, 0.95f));
  auto* lr = line->AddComponent<MeshRenderer>(lb.Build("stop_line"), kit.paint);
  lr->isStatic = true;
}

// ---- Crossings

// The train's model (assets/models/train.gltf): its "Locomotive" and "Carriage" meshes.
std::shared_ptr<Mesh> TrainModelMesh(bool engine) { return ModelMesh("train.gltf", engine ? "Locomotive" : "Carriage"); }

std::shared_ptr<Mesh> CarriageMesh(bool engine) {
  static std::weak_ptr<Mesh> cache[2];
  auto m = cache[engine ? 1 : 0].lock();
  if (m) return m;
  if ((m = TrainModelMesh(engine))) {
    cache[engine ? 1 : 0] = m;
    return m;
  }
  MeshBuilder b;
  const float len = engine ? 16.f : 18.f;
  const Color body = engine ? Color(0.78f, 0.12f, 0.1f) : Color(0.16f, 0.3f, 0.62f);
  const Color band = engine ? Color(1.f, 0.78f, 0.1f) : Color(0.92f, 0.92f, 0.9f);
  const Color dark{0.1f, 0.1f, 0.12f}, glass{0.2f, 0.28f, 0.35f};
  // Body on two bogies, its front at local z = 0.
  b.Add(*Mesh::Box({3.f, 3.f, len}), Vector3(0, 2.5f, -len * 0.5f), Quat::identity(), Vec::one, body);
  b.Add(*Mesh::Box({3.04f, 0.35f, len - 0.2f}), Vector3(0, 1.65f, -len * 0.5f), Quat::identity(), Vec::one, band);
  b.Add(*Mesh::Box({2.7f, 0.3f, len - 0.4f}), Vector3(0, 4.12f, -len * 0.5f), Quat::identity(), Vec::one,
        Color(0.55f, 0.56f, 0.58f));
  for (float z : {-2.5f, -len + 2.5f}) {
    b.Add(*Mesh::Box({2.4f, 0.7f, 3.2f}), Vector3(0, 0.6f, z), Quat::identity(), Vec::one, dark);
    for (float dz : {-0.9f, 0.9f})
      for (float x : {-0.72f, 0.72f})
        b.Add(*Mesh::Cylinder(0.45f, 0.15f, 12), Vector3(x, 0.5f, z + dz), Quat::Euler(0.f, 0.f, 90.f), Vec::one, dark);
  }
  if (engine) {
    // Cab windows and headlamps at the front.
    b.Add(*Mesh::Box({2.6f, 0.9f, 0.05f}), Vector3(0, 3.3f, 0.02f), Quat::identity(), Vec::one, glass);
    for (float x : {-0.9f, 0.9f})
      b.Add(*Mesh::Box({0.35f, 0.25f, 0.05f}), Vector3(x, 1.6f, 0.03f), Quat::identity(), Vec::one, Color(1.f, 1.f, 0.85f));
    for (int side : {-1, 1})
      b.Add(*Mesh::Box({0.05f, 0.9f, 1.6f}), Vector3(1.51f * static_cast<float>(side), 3.3f, -1.2f), Quat::identity(),
            Vec::one, glass);
  } else {
    for (int side : {-1, 1})
      for (float z = -1.8f; z > -len + 1.5f; z -= 2.1f)
        b.Add(*Mesh::Box({0.05f, 0.85f, 1.4f}), Vector3(1.51f * static_cast<float>(side), 2.95f, z), Quat::identity(),
              Vec::one, glass);
  }
  m = b.Build(engine ? "train_engine" : "train_carriage");
  cache[engine ? 1 : 0] = m;
  return m;
}

// A locomotive and four carriages, running along world +z with its front at the object's origin.
GameObject* BuildTrain(const SignalKit& kit, const Pose& start, Transform* parent) {
  GameObject* train = GameObject::Create("train", parent);
  train->transform()->set_position(start.position);
  train->transform()->set_rotation(Quat::Euler(0.f, start.yaw, 0.f));
  float z = 0.f;
  for (int i = 0; i < 5; ++i) {
    GameObject* car = Place(i == 0 ? "Locomotive" : "Carriage" + std::to_string(i), train->transform(), Vector3(0, 0, z));
    auto* r = car->AddComponent<MeshRenderer>(CarriageMesh(i == 0), kit.plain);
    // Seen across the town, a coarse copy, and a coarser one where it is a speck.
    r->standInCell = 0.2f;
    r->farCell = 0.8f;
    z -= (i == 0 ? 16.f : 18.f) + 0.8f;
  }
  return train;
}

std::shared_ptr<Mesh> BarrierArmMesh(float length) {
  MeshBuilder b;
  // Red and white boards from the hub out to the tip, and a counterweight behind the hub; level
  // with the hub so that the arm looks the same from either side.
  const int boards = std::max(3, static_cast<int>(length / 0.6f));
  const float from = 0.25f, w = (length - from) / static_cast<float>(boards);
  for (int i = 0; i < boards; ++i)
    b.Add(*Mesh::Box({w, 0.14f, 0.1f}), Vector3(from + w * (static_cast<float>(i) + 0.5f), 0, 0), Quat::identity(),
          Vec::one, (i % 2) ? Color(0.95f, 0.95f, 0.95f) : Color(0.86f, 0.08f, 0.07f));
  b.Add(*Mesh::Box({0.5f, 0.34f, 0.3f}), Vector3(-0.45f, 0, 0), Quat::identity(), Vec::one, Color(0.2f, 0.2f, 0.22f));
  b.Add(*Mesh::Cylinder(0.16f, 0.34f, 12), Vec::zero, Quat::Euler(90.f, 0.f, 0.f), Vec::one, Color(0.3f, 0.3f, 0.32f));
  return b.Build("barrier_arm");
}

struct GateLamps {
  GameObject *upRed, *upGreen, *downRed, *downGreen;
};

// One barrier: its post with the lamps for the traffic it stops, the turning arm and the blocker.
GateLamps BuildGate(const SignalKit& kit, const Gate& gate, Transform* parent, GameObject*& arm, int index) {
  const std::string k = std::to_string(index);
  const Quaternion down = Quat::Euler(gate.downEuler);
  const Vector3 across = down * Vector3(1, 0, 0);  // from the post over the lane
  const float yaw = gate.downEuler.y;              // the lamps face the traffic this barrier stops
  GameObject* post = GameObject::Create("Barrier" + k, parent);
  post->transform()->set_position(gate.position);
  post->transform()->set_rotation(Quat::Euler(0.f, yaw, 0.f));
  MeshBuilder b;
  b.Add(*Mesh::Box({0.35f, 1.0f, 0.35f}), Vector3(0, 0.5f, 0), Quat::identity(), Vec::one, Color(0.92f, 0.92f, 0.9f));
  // The lamp mast a little behind the barrier, with a cross sign on top.
  Vector3 mast(-0.7f, 0.f, 0.f);
  b.Add(*Mesh::Cylinder(0.09f, 4.6f, 10), mast + Vector3(0, 2.3f, 0), Quat::identity(), Vec::one, Color(0.92f, 0.92f, 0.9f));
  for (float roll : {35.f, -35.f})
    b.Add(*Mesh::Box({1.5f, 0.24f, 0.04f}), mast + Vector3(0, 4.35f, 0.1f), Quat::Euler(0.f, 0.f, roll), Vec::one,
          Color(0.95f, 0.95f, 0.95f));
  for (float y : {3.3f, 1.9f}) {
    b.Add(*Mesh::Box({1.25f, 0.55f, 0.22f}), mast + Vector3(0, y, 0.1f), Quat::identity(), Vec::one, kHousing);
    for (float x : {-0.32f, 0.32f})
      b.Add(*Mesh::Cylinder(0.19f, 0.03f, 20), mast + Vector3(x, y, 0.215f), Quat::Euler(90.f, 0.f, 0.f), Vec::one,
            kDarkLens);
  }
  auto modelled = ModelMesh("signals.gltf", "CrossingPost");
  auto* r = post->AddComponent<MeshRenderer>(modelled ? modelled : b.Build("crossing_post"), kit.plain);
  r->isStatic = true;
  r->standInCell = 0.1f;
  r->farCell = 0.35f;
  GateLamps lamps;
  lamps.upRed = Lamp(kit, "redLight_" + k, post->transform(), mast + Vector3(-0.32f, 3.3f, 0.24f), true);
  lamps.upGreen = Lamp(kit, "greenLight_" + k, post->transform(), mast + Vector3(0.32f, 3.3f, 0.24f), false);
  lamps.downRed = Lamp(kit, "downRedLite_" + k, post->transform(), mast + Vector3(-0.32f, 1.9f, 0.24f), true);
  lamps.downGreen = Lamp(kit, "downGreenLite_" + k, post->transform(), mast + Vector3(0.32f, 1.9f, 0.24f), false);

  // The arm turns on a mount rolled half a turn about its own lowered direction: the crossing's open
  // rotation rolls a barrier by -70 degrees about its forward axis, which on this mount lifts the
  // arm away from the road rather than into it, and the lowered rotation lies across the lane.
  GameObject* mount = GameObject::Create("BarrierMount" + k, parent);
  mount->transform()->set_position(gate.position + Vector3(0, 1.0f, 0));
  mount->transform()->set_rotation(Quat::AngleAxis(180.f, across));
  arm = Place("gate_" + k, mount->transform(), Vec::zero, Quat::Euler(gate.openEuler));
  if (auto modelledArm = ModelMesh("signals.gltf", "BarrierArm")) {
    auto* r = arm->AddComponent<MeshRenderer>(modelledArm, kit.plain);
    r->standInCell = 0.05f;  // from afar, coarse copies
    r->farCell = 0.2f;
    // Stretched along the boom for a barrier of another length; the turn is the arm's own.
    arm->transform()->set_localScale({gate.armLength / kModelledBarrierArmLength, 1.f, 1.f});
  } else {
    arm->AddComponent<MeshRenderer>(BarrierArmMesh(gate.armLength), kit.plain);
  }

  // Solid across the lane while the arm is down.
  GameObject* block = GameObject::Create("GateBlock" + k, parent);
  block->transform()->set_position(gate.position + across * (0.6f + (gate.armLength - 0.6f) * 0.5f) + Vector3(0, 0.75f, 0));
  block->transform()->set_rotation(Quat::Euler(0.f, yaw, 0.f));
  block->AddComponent<BoxCollider>()->set_size({gate.armLength - 0.4f, 1.5f, 0.4f});
  block->SetActive(false);
  auto* keep = post->AddComponent<BarrierBlock>();
  keep->arm = arm->transform();
  keep->blocker = block;
  keep->down = down;
  return lamps;
}

// Swing gates in the railway fence across both footpaths, on both sides of the line: open along
// the fence until the bus drives into the crossing's trigger, then they close the footpaths.
Animator* BuildFootGates(const SignalKit& kit, const Crossing& c, const Town& town, Transform* parent) {
  if (c.site < 0 || c.site >= static_cast<int>(town.crossings.size())) return nullptr;
  const LevelCrossingSite& site = town.crossings[static_cast<size_t>(c.site)];
  GameObject* root = GameObject::Create("FootGates", parent);
  root->transform()->set_position(site.position);
  auto* anim = root->AddComponent<Animator>();
  anim->set_enabled(false);
  auto* gates = root->AddComponent<FootGates>();
  const float fence = town.rail.corridor * 0.5f, inner = town.road.halfWidth() + 0.15f;
  const float width = town.road.pavementWidth - 0.3f;
  MeshBuilder b;
  const Color white{0.93f, 0.93f, 0.9f};
  b.Add(*Mesh::Box({0.06f, 1.1f, 0.06f}), Vector3(0, 0.55f, 0.f), Quat::identity(), Vec::one, white);
  b.Add(*Mesh::Box({0.05f, 0.06f, width}), Vector3(0, 1.05f, width * 0.5f), Quat::identity(), Vec::one, white);
  b.Add(*Mesh::Box({0.05f, 0.06f, width}), Vector3(0, 0.45f, width * 0.5f), Quat::identity(), Vec::one, white);
  for (int i = 1; i <= 4; ++i)
    b.Add(*Mesh::Box({0.04f, 0.6f, 0.04f}), Vector3(0, 0.75f, width * 0.2f * static_cast<float>(i)), Quat::identity(),
          Vec::one, white);
  b.Add(*Mesh::Box({0.02f, 0.22f, 0.5f}), Vector3(0.04f, 0.75f, width * 0.5f), Quat::identity(), Vec::one,
        Color(0.86f, 0.08f, 0.07f));
  auto leafMesh = b.Build("foot_gate");
  // The road runs along x here; the hinge is on the outer edge of each footpath, and a closed leaf
  // reaches along z toward the road, an open one lies along the fence's side of the footpath.
  for (int along : {-1, 1})
    for (int side : {-1, 1}) {
      float x = static_cast<float>(along) * fence, z = static_cast<float>(side) * (inner + width);
      GameObject* hinge = GameObject::Create("FootGateHinge", root->transform());
      hinge->transform()->set_localPosition({x, 0.f, z});
      float closed = side > 0 ? 180.f : 0.f;
      float open = closed + static_cast<float>(along * side) * -90.f;
      GameObject* leaf = Place("FootGate", hinge->transform(), Vec::zero, Quat::Euler(0.f, open, 0.f));
      auto* r = leaf->AddComponent<MeshRenderer>(leafMesh, kit.plain);
      (void)r;
      gates->leaves.push_back({leaf->transform(), Mathf::Repeat(open, 360.f), closed});
    }
  return anim;
}

void BuildCrossing(const SignalKit& kit, const Crossing& c, const Town& town, Transform* parent, int index) {
  GameObject* root = GameObject::Create(c.name.empty() ? "Crossing" + std::to_string(index) : c.name, parent);
  root->transform()->set_position(Vec::zero);
  root->transform()->set_rotation(Quat::identity());
  GameObject* trigger = GameObject::Create(c.trigger.name, root->transform());
  trigger->transform()->set_position(c.trigger.centre);
  trigger->transform()->set_rotation(Quat::Euler(0.f, c.trigger.yaw, 0.f));
  auto* volume = trigger->AddComponent<BoxCollider>();
  volume->set_size(c.trigger.size);
  volume->set_isTrigger(true);
  auto* run = trigger->AddComponent<TrainMovement>();
  run->train = BuildTrain(kit, c.trainStart, root->transform());
  if (town.rail.points.size() >= 2) {
    auto* tunnels = run->train->AddComponent<TrainInTunnel>();
    tunnels->lineFrom = std::min(town.rail.points.front().z, town.rail.points.back().z);
    tunnels->lineTo = std::max(town.rail.points.front().z, town.rail.points.back().z);
  }
  GameObject* arms[2] = {nullptr, nullptr};
  GateLamps l1 = BuildGate(kit, c.gates[0], root->transform(), arms[0], 1);
  GateLamps l2 = BuildGate(kit, c.gates[1], root->transform(), arms[1], 2);
  run->gate_1 = arms[0];
  run->gate_2 = arms[1];
  run->redLight_1 = l1.upRed;
  run->redLight_2 = l2.upRed;
  run->greenLight_1 = l1.upGreen;
  run->greenLight_2 = l2.upGreen;
  run->downRedLite_1 = l1.downRed;
  run->downRedLite_2 = l2.downRed;
  run->downGreenLite_1 = l1.downGreen;
  run->downGreenLite_2 = l2.downGreen;
  auto* footpaths = trigger->AddComponent<OpenGate>();
  footpaths->gateAnim = BuildFootGates(kit, c, town, root->transform());
}

}  // namespace

void BuildRailTunnels(const SignalKit& kit, const Town& town) {
  const auto& pts = town.rail.points;
  if (pts.size() < 2) return;
  GameObject* root = GameObject::Create("RailTunnels");
  for (Vector3 end : {pts.front(), pts.back()}) {
    float out = end.z < (pts.front().z + pts.back().z) * 0.5f ? -1.f : 1.f;  // away from the town
    GameObject* g = GameObject::Create(out < 0 ? "TunnelSouth" : "TunnelNorth", root->transform());
    g->transform()->set_position({end.x, 0.f, end.z});
    g->transform()->set_rotation(Quat::Euler(0.f, out < 0 ? 180.f : 0.f, 0.f));
    // A wooded hill over the line, terraced, with a stone portal and the dark mouth facing the town.
    MeshBuilder b;
    const Color grass{0.33f, 0.48f, 0.22f}, stone{0.55f, 0.52f, 0.48f};
    b.Add(*Mesh::Box({60.f, 9.f, 30.f}), Vector3(0, 4.5f, 15.f), Quat::identity(), Vec::one, grass);
    b.Add(*Mesh::Box({44.f, 6.f, 24.f}), Vector3(0, 12.f, 18.f), Quat::identity(), Vec::one, Color(0.3f, 0.45f, 0.2f));
    b.Add(*Mesh::Box({26.f, 4.f, 16.f}), Vector3(0, 17.f, 21.f), Quat::identity(), Vec::one, Color(0.28f, 0.42f, 0.19f));
    b.Add(*Mesh::Box({11.f, 9.5f, 1.2f}), Vector3(0, 4.75f, -0.4f), Quat::identity(), Vec::one, stone);
    b.Add(*Mesh::Box({5.6f, 6.4f, 0.3f}), Vector3(0, 3.2f, -1.05f), Quat::identity(), Vec::one, Color(0.04f, 0.04f, 0.05f));
    b.Add(*Mesh::Cylinder(2.8f, 0.3f, 16), Vector3(0, 6.4f, -1.05f), Quat::Euler(90.f, 0.f, 0.f), Vec::one,
          Color(0.04f, 0.04f, 0.05f));
    auto* r = g->AddComponent<MeshRenderer>(b.Build("rail_tunnel"), kit.plain);
    r->isStatic = true;
  }
}

SignalKit MakeSignalKit(std::shared_ptr<Material> plain, std::shared_ptr<Material> paint) {
  SignalKit kit;
  kit.plain = std::move(plain);
  kit.paint = std::move(paint);
  auto lens = [](Color c, float alpha, const char* name) {
    auto m = Material::Create({c.r, c.g, c.b, alpha}, nullptr, name);
    m->unlit = true;
    m->transparent = alpha < 1.f;
    return m;
  };
  kit.redLens = lens(kRed, 1.f, "signal_red");
  kit.greenLens = lens(kGreen, 1.f, "signal_green");
  kit.redHalo = lens(kRed, 0.3f, "signal_red_halo");
  kit.greenHalo = lens(kGreen, 0.3f, "signal_green_halo");
  return kit;
}

GameObject* BuildSignalWarning() {
  GameObject* g = GameObject::Create("signalPop");
  // Centred near the top of the design screen, over the road and under the pause screen.
  g->transform()->set_position({(1280.f - 596.f) * 0.5f / 1280.f, 0.62f, 12.f});
  auto* pic = g->AddComponent<ScreenPicture>();
  pic->texture = Texture::Art("signalWarning");
  DesignLayout::Apply(*pic, 596.f, 176.f);
  g->SetActive(false);
  return g;
}

void BuildSignalsAndCrossings(const SignalKit& kit, const LevelData& level, const Town& town, Transform* parent,
                              GameObject* warning) {
  int k = 0;
  for (const Signal& s : level.signals) BuildSignal(kit, s, parent, warning, ++k);
  k = 0;
  for (const Crossing& c : level.crossings) BuildCrossing(kit, c, town, parent, ++k);
}

}  // namespace game
