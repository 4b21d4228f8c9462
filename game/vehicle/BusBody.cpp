#include "game/vehicle/BusBody.h"

#include <map>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/ui/Font.h"
#include "game/vehicle/BusCatalogue.h"
#include "game/vehicle/BusModels.h"
#include "game/vehicle/LampGlow.h"
#include "game/world/NightLamps.h"
#include "game/vehicle/VehicleHelpers.h"

namespace game {

using engine::Color;
using engine::GameObject;
using engine::Mesh;
using engine::MeshBuilder;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
namespace Quat = engine::Quat;

namespace {

const Color kBlack{0.06f, 0.06f, 0.06f};
const Color kGlass{0.12f, 0.16f, 0.2f};
const Color kTyre{0.08f, 0.08f, 0.08f};
const Color kHub{0.72f, 0.72f, 0.74f};
const Color kChrome{0.8f, 0.8f, 0.82f};
constexpr float kExtraAxleLift = 0.2f;

std::shared_ptr<engine::Material> Vertexed() {
  // One white material for every vertex-coloured model; colours live in the vertices.
  static auto m = engine::Material::Create(Color::white(), nullptr, "BusPaint");
  return m;
}

GameObject* MeshObject(const std::string& name, Transform* parent, std::shared_ptr<Mesh> mesh,
                       std::shared_ptr<engine::Material> mat) {
  GameObject* g = GameObject::Create(name, parent);
  g->AddComponent<engine::MeshRenderer>(std::move(mesh), std::move(mat));
  return g;
}

// A box from corner to corner in the model's frame.
void Slab(MeshBuilder& b, Vector3 lo, Vector3 hi, Color c) {
  static auto unit = Mesh::Box(engine::Vec::one);
  b.Add(*unit, (lo + hi) * 0.5f, Quat::identity(), hi - lo, c);
}

// A flat picture quad facing `normal`, with the picture upright and readable from the front.
std::shared_ptr<Mesh> Quad(Vector3 centre, Vector3 normal, float w, float h) {
  auto m = std::make_shared<Mesh>();
  m->name = "Quad";
  Vector3 up = engine::Vec::up;
  Vector3 right = engine::Vec::Normalized(engine::Vec::Cross(-normal, up));  // the viewer's right
  Vector3 tl = centre - right * (w * 0.5f) + up * (h * 0.5f);
  Vector3 tr = centre + right * (w * 0.5f) + up * (h * 0.5f);
  Vector3 br = centre + right * (w * 0.5f) - up * (h * 0.5f);
  Vector3 bl = centre - right * (w * 0.5f) - up * (h * 0.5f);
  m->vertices = {tl, tr, br, bl};
  m->normals = {normal, normal, normal, normal};
  // Picture corners as the renderer samples them, so the lettering reads the right way round.
  m->uv = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
  m->triangles = {0, 2, 1, 0, 3, 2};
  m->MarkChanged();
  return m;
}

std::shared_ptr<engine::Texture> Lettering(const std::string& text) {
  static std::map<std::string, std::shared_ptr<engine::Texture>> cache;
  auto it = cache.find(text);
  if (it != cache.end()) return it->second;
  auto tex = engine::Font::Render(text, 64, true);
  cache[text] = tex;
  return tex;
}

void Sign(Transform* parent, const std::string& name, const std::string& text, Vector3 centre, Vector3 normal,
          float w, float h, Color ink) {
  auto tex = Lettering(text);
  if (!tex) return;  // no font: the panel stays plain
  auto mat = engine::Material::Create(ink, tex, name);
  mat->transparent = true;
  MeshObject(name, parent, Quad(centre, normal, w, h), mat);
}

std::shared_ptr<Mesh> WheelMesh(float radius) {
  static std::map<int, std::shared_ptr<Mesh>> cache;
  int key = static_cast<int>(radius * 1000.f);
  auto& slot = cache[key];
  if (slot) return slot;
  MeshBuilder b;
  Quaternion axle = Quat::Euler(0, 0, 90);  // cylinder axis along the model's x: the axle
  b.Add(*Mesh::Cylinder(radius, 0.32f, 20), {0, 0, 0}, axle, engine::Vec::one, kTyre);
  b.Add(*Mesh::Cylinder(radius * 0.55f, 0.34f, 14), {0, 0, 0}, axle, engine::Vec::one, kHub);
  // A spoke bar so the spin shows.
  b.Add(*Mesh::Box({0.36f, radius * 1.0f, 0.09f}), {0, 0, 0}, Quat::identity(), engine::Vec::one, kBlack);
  slot = b.Build("Wheel");
  return slot;
}

GameObject* Lamp(const std::string& name, Transform* parent, Vector3 pos, Vector3 size, Color glassColour,
                 Color lightColour, float intensity, float range) {
  auto mat = engine::Material::Create(glassColour, nullptr, name);
  GameObject* g = MeshObject(name, parent, Mesh::Box(size), mat);
  g->transform()->set_localPosition(pos);
  auto* light = g->AddComponent<engine::Light>(engine::LightType::Point);
  light->color = lightColour;
  light->intensity = intensity;
  light->range = range;
  auto* glow = g->AddComponent<LampGlow>();
  glow->glass = mat;
  glow->Apply();
  return g;
}

// A lamp of a model: its own glass is the node's material; the light and the glow go on it.
GameObject* DressLamp(GameObject* g, Color lightColour, float intensity, float range) {
  if (!g) return nullptr;
  auto* r = g->GetComponent<engine::MeshRenderer>();
  auto* light = g->AddComponent<engine::Light>(engine::LightType::Point);
  light->color = lightColour;
  light->intensity = intensity;
  light->range = range;
  auto* glow = g->AddComponent<LampGlow>();
  glow->glass = r && !r->materials.empty() ? r->materials[0] : engine::Material::Create(Color::white());
  glow->Apply();
  return g;
}

// The visible bus from its model: the model's parts moved under `root` and wired into `parts`.
// False when the model lacks a part the bus rules need (the primitives are used then).
bool VisualsFromModel(const engine::Model& model, const BusSpec& s, GameObject* root, BusParts& parts) {
  for (const char* need : {"Chassis", "WheelModelFL", "WheelModelFR", "WheelModelRL", "WheelModelRR"})
    if (model.Find(need) < 0) {
      engine::Log::Error("bus model " + model.name + " has no part \"" + need + "\"; built from plain shapes");
      return false;
    }
  GameObject* placed = model.Instantiate(root->transform());
  if (!placed) return false;
  // The model's own root is only a frame: its parts hang from the bus itself.
  std::vector<Transform*> kids = placed->transform()->children();
  for (Transform* k : kids) k->SetParent(root->transform(), false);
  GameObject::Destroy(placed);
  Transform* rt = root->transform();
  auto find = [&](const std::string& path) -> GameObject* {
    Transform* t = rt->Find(path);
    return t ? t->gameObject() : nullptr;
  };
  parts.chassis = find("Chassis");
  Transform* ct = parts.chassis->transform();
  auto lamp = [&](const char* n) { return find(std::string("Chassis/") + n); };
  for (const char* n : {"HeadLampL", "HeadLampR"})
    if (GameObject* g = DressLamp(lamp(n), {1.f, 0.97f, 0.85f}, 1.f, 12.f)) parts.headLamps.push_back(g);
  for (const char* n : {"IndicatorR", "IndicatorL"})
    if (GameObject* g = DressLamp(lamp(n), {1.f, 0.55f, 0.f}, 0.f, 5.f)) parts.indicatorLamps.push_back(g);
  for (const char* n : {"RearLampR", "RearLampL"})
    if (GameObject* g = DressLamp(lamp(n), {0.68f, 0.11f, 0.11f}, 0.f, 6.f)) {
      g->GetComponent<LampGlow>()->darkShare = 0.35f;  // the tail lamps are on after dark, brighter when braking
      parts.rearLamps.push_back(g);
    }
  // The windows glow with the lights inside after dark.
  std::vector<NightLamps::Glow> windows;
  for (auto* r : root->GetComponentsInChildren<engine::MeshRenderer>(true))
    for (const auto& m : r->materials)
      if (m && m->name == "Glass") windows.push_back({m, Color(0.2f, 0.18f, 0.11f)});
  if (!windows.empty()) root->AddComponent<NightLamps>()->glows = std::move(windows);
  parts.wiper = find("Chassis/Wiper");
  if (GameObject* sw = find("SteeringWheel")) parts.steeringWheel = sw->transform();
  // Lettering on the sign panels: placed where the model says, as wide and high as its scale.
  for (const char* n : {"SignFront", "SignRear"})
    if (GameObject* sign = lamp(n)) {
      const Transform* t = sign->transform();
      const Vector3 normal = t->localRotation() * Vector3(0.f, 0.f, 1.f);
      Sign(ct, std::string(n) == "SignFront" ? "SignFront" : "SignRear", "SCHOOL BUS", t->localPosition(), normal,
           t->localScale().x, t->localScale().y, kBlack);
      GameObject::Destroy(sign);
    }
  parts.modelFL = find("WheelModelFL")->transform();
  parts.modelFR = find("WheelModelFR")->transform();
  parts.modelRL = find("WheelModelRL")->transform();
  parts.modelRR = find("WheelModelRR")->transform();
  for (size_t i = 0; i < s.extraRearAxles.size(); ++i)
    for (const char* side : {"L", "R"})
      if (GameObject* w = find("WheelModelExtra" + std::to_string(i) + side)) parts.extraRearModels.push_back(w->transform());
  return true;
}

// The visible body in the chassis frame (origin on the ground under the middle, +Z forward).
std::shared_ptr<Mesh> BodyMesh(const BusSpec& s) {
  MeshBuilder b;
  const float hw = s.width * 0.5f, hl = s.length * 0.5f, H = s.height;
  const float floor = 0.45f;
  const bool school = s.style == "school";
  const bool coach = s.style == "coach";
  const float hood = school ? 1.3f : 0.f;        // bonnet length in front of the cab
  const float cabFront = hl - hood;

  // Main box and roof.
  Slab(b, {-hw, floor, -hl}, {hw, H - 0.12f, cabFront}, s.colour);
  Slab(b, {-hw + 0.05f, H - 0.12f, -hl + 0.05f}, {hw - 0.05f, H, cabFront - 0.05f}, s.roof);
  if (school) Slab(b, {-hw + 0.15f, floor, cabFront}, {hw - 0.15f, 1.45f, hl}, s.colour);  // bonnet
  // Grille.
  if (school) Slab(b, {-0.55f, 0.6f, hl}, {0.55f, 1.3f, hl + 0.03f}, kChrome);

  // Bumpers.
  Slab(b, {-hw - 0.02f, 0.32f, hl - 0.05f}, {hw + 0.02f, 0.6f, hl + 0.18f}, kBlack);
  Slab(b, {-hw - 0.02f, 0.32f, -hl - 0.18f}, {hw + 0.02f, 0.6f, -hl + 0.05f}, kBlack);

  // Side windows: a row of panes along both sides, the glass band on coaches.
  const float winLo = coach ? 1.45f : 1.55f, winHi = H - (coach ? 0.3f : 0.45f);
  const float rowStart = -hl + 0.5f, rowEnd = cabFront - 0.9f;
  if (coach) {
    for (float side : {-1.f, 1.f}) {
      float x0 = side * hw, x1 = side * (hw + 0.02f);
      Slab(b, {std::min(x0, x1), winLo, rowStart}, {std::max(x0, x1), winHi, cabFront - 0.3f}, kGlass);
    }
  } else {
    int panes = std::max(3, static_cast<int>((rowEnd - rowStart) / 0.95f));
    float pitch = (rowEnd - rowStart) / static_cast<float>(panes);
    for (int i = 0; i < panes; ++i) {
      float z0 = rowStart + pitch * static_cast<float>(i) + 0.08f, z1 = z0 + pitch - 0.16f;
      for (float side : {-1.f, 1.f}) {
        float x0 = side * hw, x1 = side * (hw + 0.02f);
        Slab(b, {std::min(x0, x1), winLo, z0}, {std::max(x0, x1), winHi, z1}, kGlass);
      }
    }
    // The door on the kerb side (right), behind the front wheels.
    Slab(b, {hw, floor + 0.1f, cabFront - 0.85f}, {hw + 0.02f, winHi, cabFront - 0.1f}, kGlass);
  }
  // Windscreen and rear window.
  Slab(b, {-hw + 0.12f, school ? 1.6f : 1.0f, cabFront}, {hw - 0.12f, H - 0.4f, cabFront + 0.02f}, kGlass);
  Slab(b, {-hw + 0.25f, 1.7f, -hl - 0.02f}, {hw - 0.25f, H - 0.5f, -hl}, kGlass);

  // Stripes along both sides.
  for (float side : {-1.f, 1.f}) {
    float x0 = side * hw, x1 = side * (hw + 0.025f);
    float lo = std::min(x0, x1), hi = std::max(x0, x1);
    Slab(b, {lo, winLo - 0.2f, -hl}, {hi, winLo - 0.12f, cabFront}, s.trim);
    Slab(b, {lo, winLo - 0.45f, -hl}, {hi, winLo - 0.37f, cabFront}, s.trim);
    Slab(b, {lo, 0.85f, -hl}, {hi, 0.93f, cabFront}, s.trim);
  }
  // Sign panels at the top of the front and back (the lettering goes on them).
  if (school) {
    Slab(b, {-0.9f, H - 0.38f, cabFront}, {0.9f, H - 0.06f, cabFront + 0.04f}, s.roof);
    Slab(b, {-0.9f, H - 0.38f, -hl - 0.04f}, {0.9f, H - 0.06f, -hl}, s.roof);
  }
  // Wheel arches.
  for (float z : {s.frontAxle, s.rearAxle})
    for (float side : {-1.f, 1.f}) {
      float x0 = side * hw, x1 = side * (hw + 0.03f);
      Slab(b, {std::min(x0, x1), floor, z - 0.7f}, {std::max(x0, x1), floor + 0.12f, z + 0.7f}, kBlack);
    }
  return b.Build("BusBody");
}

// The bus from plain shapes, for a bus without a usable model.
void BuildPlainVisuals(const BusSpec& s, GameObject* root, BusParts& parts) {
  const float hw = s.width * 0.5f, hl = s.length * 0.5f, H = s.height;
  const bool school = s.style == "school";
  const float cabFront = hl - (school ? 1.3f : 0.f);
  // Visible body.
  GameObject* chassis = MeshObject("Chassis", root->transform(), BodyMesh(s), Vertexed());
  parts.chassis = chassis;
  Transform* ct = chassis->transform();
  if (school) {
    Sign(ct, "SignFront", "SCHOOL BUS", {0, H - 0.22f, cabFront + 0.05f}, {0, 0, 1}, 1.7f, 0.28f, kBlack);
    Sign(ct, "SignRear", "SCHOOL BUS", {0, H - 0.22f, -hl - 0.05f}, {0, 0, -1}, 1.7f, 0.28f, kBlack);
  }
  // Lamps: head lamps always on; the indicators (0 right, 1 left) and the red rear lamps start dark.
  const float lampZ = hl + 0.03f;
  const float headY = school ? 1.0f : 0.85f;
  for (float side : {-1.f, 1.f})
    parts.headLamps.push_back(Lamp(side < 0 ? "HeadLampL" : "HeadLampR", ct,
                                   {side * (school ? hw - 0.45f : hw - 0.35f), headY, lampZ}, {0.34f, 0.22f, 0.06f},
                                   {0.9f, 0.9f, 0.8f}, {1.f, 0.97f, 0.85f}, 1.f, 12.f));
  parts.indicatorLamps.push_back(Lamp("IndicatorR", ct, {hw - 0.14f, 1.25f, -hl - 0.03f}, {0.2f, 0.2f, 0.06f},
                                      {0.55f, 0.3f, 0.05f}, {1.f, 0.55f, 0.f}, 0.f, 5.f));
  parts.indicatorLamps.push_back(Lamp("IndicatorL", ct, {-hw + 0.14f, 1.25f, -hl - 0.03f}, {0.2f, 0.2f, 0.06f},
                                      {0.55f, 0.3f, 0.05f}, {1.f, 0.55f, 0.f}, 0.f, 5.f));
  parts.rearLamps.push_back(Lamp("RearLampR", ct, {hw - 0.4f, 0.95f, -hl - 0.03f}, {0.3f, 0.22f, 0.06f},
                                 {0.45f, 0.05f, 0.05f}, {0.68f, 0.11f, 0.11f}, 0.f, 6.f));
  parts.rearLamps.push_back(Lamp("RearLampL", ct, {-hw + 0.4f, 0.95f, -hl - 0.03f}, {0.3f, 0.22f, 0.06f},
                                 {0.45f, 0.05f, 0.05f}, {0.68f, 0.11f, 0.11f}, 0.f, 6.f));

  // Wiper blade: pivot at the bottom of the windscreen; the blade lies along the pivot's +X and the
  // session turns it about the bus's forward axis.
  {
    float baseY = school ? 1.65f : 1.05f;
    MeshBuilder wb;
    Slab(wb, {0.f, -0.02f, 0.f}, {0.9f, 0.02f, 0.03f}, kBlack);
    GameObject* w = MeshObject("Wiper", ct, wb.Build("WiperBlade"), Vertexed());
    w->transform()->set_localPosition({-0.15f, baseY, cabFront + 0.04f});
    w->transform()->set_localEulerAngles({0, 0, 50});
    parts.wiper = w;
  }
  // Cab steering wheel, behind the windscreen on the left.
  {
    MeshBuilder sb;
    sb.Add(*Mesh::Cylinder(0.22f, 0.04f, 18), {0, 0, 0}, Quat::Euler(90, 0, 0), engine::Vec::one, kBlack);
    sb.Add(*Mesh::Box({0.42f, 0.04f, 0.05f}), {0, 0, -0.01f}, Quat::identity(), engine::Vec::one, kHub);
    GameObject* sw = MeshObject("SteeringWheel", root->transform(), sb.Build("SteeringWheelModel"), Vertexed());
    sw->transform()->set_localPosition({-hw + 0.65f, 1.45f, cabFront - 0.55f});
    parts.steeringWheel = sw->transform();
  }

}

}  // namespace

GameObject* BuildBusBody(int index, Transform* parent, bool withPhysics) {
  BusParts parts;
  return BuildBusBody(index, parent, withPhysics, parts);
}

GameObject* BuildBusBody(int index, Transform* parent, bool withPhysics, BusParts& parts) {
  const auto& cat = BusCatalogue();
  if (index < 0 || index >= static_cast<int>(cat.size())) return nullptr;
  return BuildBusBody(cat[static_cast<size_t>(index)], "Bus" + std::to_string(index + 1), parent, withPhysics, parts,
                      engine::Model::Shared(BusModelPath(index)).get());
}

GameObject* BuildBusBody(const BusSpec& s, const std::string& name, Transform* parent, bool withPhysics,
                         BusParts& parts) {
  return BuildBusBody(s, name, parent, withPhysics, parts, nullptr);
}

GameObject* BuildBusBody(const BusSpec& s, const std::string& name, Transform* parent, bool withPhysics,
                         BusParts& parts, const engine::Model* model) {
  parts = BusParts{};
  const int carLayer = engine::LayerMask::NameToLayer("CarCollider");
  const float hw = s.width * 0.5f, hl = s.length * 0.5f, H = s.height;

  GameObject* root = GameObject::Create(name, parent);
  parts.root = root;
  if (withPhysics) {
    root->tag = "Player";
    if (carLayer >= 0) root->layer = carLayer;
  }

  const bool fromModel = model && VisualsFromModel(*model, s, root, parts);
  if (!fromModel) BuildPlainVisuals(s, root, parts);
  // The driver's eye, for the cockpit view: on the driver's side at the windscreen (the cab is
  // solid, so the eye sits on its glass), looking down enough that the bonnet, or the road just
  // ahead of a flat front, shows over the dashboard of the cockpit picture.
  {
    const bool school = s.style == "school";
    const float cabFront = hl - (school ? 1.3f : 0.f);
    GameObject* eye = GameObject::Create("DriverEye", root->transform());
    eye->transform()->set_localPosition({-hw + 0.65f, std::min(H - 0.4f, 2.4f), cabFront + 0.05f});
    eye->transform()->set_localEulerAngles({school ? 12.f : 9.f, 0.f, 0.f});
  }

  // Wheels: models under the root (the controller puts them on the ground each frame).
  struct Mount {
    const char* collider;
    const char* model;
    float x, z, radius;
  };
  const float tx = s.track * 0.5f;
  std::vector<Mount> mounts = {{"Wheel_FL", "WheelModelFL", -tx, s.frontAxle, s.radiusFront},
                               {"Wheel_FR", "WheelModelFR", tx, s.frontAxle, s.radiusFront},
                               {"Wheel_RL", "WheelModelRL", -tx, s.rearAxle, s.radiusRear},
                               {"Wheel_RR", "WheelModelRR", tx, s.rearAxle, s.radiusRear}};
  std::vector<std::string> extraNames;
  for (size_t i = 0; i < s.extraRearAxles.size(); ++i)
    for (int side = 0; side < 2; ++side) extraNames.push_back("Extra" + std::to_string(i) + (side ? "R" : "L"));
  for (size_t i = 0; i < s.extraRearAxles.size(); ++i)
    for (int side = 0; side < 2; ++side) mounts.push_back({nullptr, nullptr, side ? tx : -tx, s.extraRearAxles[i], s.radiusRear});
  const float restY = s.mountHeight - s.targetPosition * s.suspensionDistance;
  for (size_t i = 0; i < mounts.size(); ++i) {
    const Mount& m = mounts[i];
    bool extra = i >= 4;
    if (!fromModel) {
      std::string modelName = extra ? "WheelModel" + extraNames[i - 4] : m.model;
      GameObject* wheelModel = MeshObject(modelName, root->transform(), WheelMesh(m.radius), Vertexed());
      wheelModel->transform()->set_localPosition({m.x, restY, m.z});
      Transform* mt = wheelModel->transform();
      switch (i) {
        case 0: parts.modelFL = mt; break;
        case 1: parts.modelFR = mt; break;
        case 2: parts.modelRL = mt; break;
        case 3: parts.modelRR = mt; break;
        default: parts.extraRearModels.push_back(mt);
      }
    }
    if (!withPhysics) continue;
    std::string colliderName = extra ? "Wheel_" + extraNames[i - 4] : m.collider;
    GameObject* wg = GameObject::Create(colliderName, root->transform());
    // The extra axle rides a little higher on softer springs: it steadies the long tail while the
    // driven and braked axle keeps most of the load, so the bus still pulls away and stops well.
    wg->transform()->set_localPosition({m.x, s.mountHeight + (extra ? kExtraAxleLift : 0.f), m.z});
    auto* wc = wg->AddComponent<engine::WheelCollider>();
    wc->radius = m.radius;
    wc->suspensionDistance = s.suspensionDistance;
    wc->suspensionSpring.spring = extra ? s.spring * 0.4f : s.spring;
    wc->suspensionSpring.damper = s.damper;
    wc->suspensionSpring.targetPosition = s.targetPosition;
    wc->mass = s.wheelMass;
    wc->forwardFriction = s.forwardFriction;
    wc->sidewaysFriction = s.sidewaysFriction;
    wc->rollingResistance = s.rollingResistance;
    wc->dampingRate = s.wheelDamping;
    wc->reverseSpeedLimit = s.reverseSpeed / 3.f;  // speed value to tread m/s
    switch (i) {
      case 0: parts.wheelFL = wc; break;
      case 1: parts.wheelFR = wc; break;
      case 2: parts.wheelRL = wc; break;
      case 3: parts.wheelRR = wc; break;
      default: parts.extraRearWheels.push_back(wc);
    }
  }

  GameObject* com = GameObject::Create("COM", root->transform());
  com->transform()->set_localPosition(s.centreOfMass);
  parts.com = com->transform();

  if (withPhysics) {
    auto* rb = root->AddComponent<engine::Rigidbody>();
    rb->mass = s.mass;
    rb->drag = 0.04f;
    rb->angularDrag = 0.1f;
    parts.body = rb;
    // Colliders kept clear of the wheels' rays: the main box sits above the tyres, and the bumper
    // boxes fill the overhangs in front of the front axle and behind the last one.
    // Only the main box carries "Player": the bays keep a plain flag per volume that the first
    // "Player" collider to leave clears, so a bumper sliding out of a volume the body still fills
    // must not count. Bumpers still collide, and crashes reach the bus through its body.
    auto box = [&](const char* n, Vector3 lo, Vector3 hi) {
      GameObject* g = GameObject::Create(n, root->transform());
      g->tag = std::string(n) == "BodyCollider" ? "Player" : "Untagged";
      if (carLayer >= 0) g->layer = carLayer;
      g->transform()->set_localPosition((lo + hi) * 0.5f);
      g->AddComponent<engine::BoxCollider>()->set_size(hi - lo);
    };
    float wheelTop = std::max(s.radiusFront, s.radiusRear) * 2.f + 0.15f;
    float lastAxle = s.rearAxle;
    for (float z : s.extraRearAxles) lastAxle = std::min(lastAxle, z);
    box("BodyCollider", {-hw, wheelTop, -hl}, {hw, H, hl});
    box("FrontCollider", {-hw, 0.32f, s.frontAxle + s.radiusFront + 0.1f}, {hw, wheelTop, hl + 0.18f});
    box("RearCollider", {-hw, 0.32f, -hl - 0.18f}, {hw, wheelTop, lastAxle - s.radiusRear - 0.1f});
    // Anti-roll bars on both main axles.
    for (auto [l, r] : {std::pair{parts.wheelFL, parts.wheelFR}, std::pair{parts.wheelRL, parts.wheelRR}}) {
      auto* bar = root->AddComponent<AntiRollBar>();
      bar->WheelL = l;
      bar->WheelR = r;
      bar->AntiRoll = s.antiRoll;
    }
  }
  return root;
}

}  // namespace game
