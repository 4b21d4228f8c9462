// Scenery that moves on its own above the town: a light aircraft circling the town and a hot-air
// balloon drifting across it once. Their paths come from the town's size; no physics, no colliders.
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "game/scenes/LevelWorld.h"
#include "game/traffic/waypointscript.h"
#include "game/world/WorldProps.h"

namespace game {
using namespace engine;

namespace {

GameObject* Part(const std::string& name, Transform* parent, std::shared_ptr<Mesh> mesh,
                 const std::shared_ptr<Material>& mat, Vector3 at = Vec::zero) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->set_localPosition(at);
  if (mesh) g->AddComponent<MeshRenderer>(std::move(mesh), mat);
  return g;
}

std::vector<Transform*> Points(const std::string& prefix, Transform* parent, const std::vector<Vector3>& at,
                               float bank) {
  std::vector<Transform*> out;
  for (size_t i = 0; i < at.size(); ++i) {
    GameObject* p = GameObject::Create(prefix + std::to_string(i + 1), parent);
    p->transform()->set_position(at[i]);
    p->transform()->set_rotation(Quat::Euler(0.f, 0.f, bank));
    out.push_back(p->transform());
  }
  return out;
}

// A high-wing single-engine aircraft facing +z; the body banks, the propeller spins.
GameObject* Aircraft(const std::shared_ptr<Material>& plain, const std::shared_ptr<Material>& beacon, Transform* parent) {
  GameObject* plane = GameObject::Create("Aircraft", parent);
  MeshBuilder b;
  const Color white{0.95f, 0.95f, 0.96f}, blue{0.12f, 0.3f, 0.7f}, dark{0.15f, 0.16f, 0.2f};
  b.Add(*Mesh::Capsule(0.75f, 8.f, 12, 6), Vec::zero, Quat::Euler(90.f, 0.f, 0.f), Vec::one, white);
  b.Add(*Mesh::Box({11.f, 0.18f, 1.6f}), Vector3(0, 0.75f, 0.6f), Quat::identity(), Vec::one, white);
  b.Add(*Mesh::Box({11.2f, 0.2f, 0.3f}), Vector3(0, 0.76f, 1.35f), Quat::identity(), Vec::one, blue);
  b.Add(*Mesh::Box({3.6f, 0.12f, 1.0f}), Vector3(0, 0.2f, -3.4f), Quat::identity(), Vec::one, white);
  b.Add(*Mesh::Box({0.12f, 1.5f, 1.2f}), Vector3(0, 0.9f, -3.5f), Quat::identity(), Vec::one, blue);
  b.Add(*Mesh::Box({1.3f, 0.5f, 1.2f}), Vector3(0, 0.45f, 1.6f), Quat::identity(), Vec::one, Color(0.3f, 0.45f, 0.6f));
  b.Add(*Mesh::Box({1.5f, 0.3f, 6.f}), Vector3(0, -0.1f, 0), Quat::identity(), Vec::one, blue);
  for (int s : {-1, 1})
    b.Add(*Mesh::Cylinder(0.28f, 0.2f, 10), Vector3(0.9f * static_cast<float>(s), -1.1f, 1.2f), Quat::Euler(0.f, 0.f, 90.f),
          Vec::one, dark);
  GameObject* body = Part("Body", plane->transform(), b.Build("aircraft"), plain);
  MeshBuilder p;
  p.Add(*Mesh::Box({2.6f, 0.22f, 0.06f}), Vec::zero, Quat::identity(), Vec::one, dark);
  p.Add(*Mesh::Cylinder(0.22f, 0.4f, 10), Vector3(0, 0, 0.1f), Quat::Euler(90.f, 0.f, 0.f), Vec::one, Color(0.8f, 0.1f, 0.1f));
  GameObject* prop = Part("Propeller", body->transform(), p.Build("propeller"), plain, Vector3(0, 0, 4.15f));
  prop->AddComponent<rotateNew>();
  // The beacon under the belly, lit once the aircraft sets off.
  GameObject* light = Part("Beacon", body->transform(), Mesh::Sphere(0.25f, 6, 8), beacon, Vector3(0, -0.8f, -0.5f));
  auto* l = light->AddComponent<Light>(LightType::Point);
  l->color = {1.f, 0.2f, 0.15f};
  l->range = 6.f;
  light->SetActive(false);
  auto* mover = plane->AddComponent<waypointscript>();
  mover->Child = body;
  mover->radarSphere = light;
  return plane;
}

// Leaves out the triangles of `inner` that lie wholly inside `outer`, a closed convex shape facing
// out: nothing can see them.
void DropWhatLiesInside(Mesh& inner, const Mesh& outer, float margin) {
  std::vector<Vector4> planes;
  for (size_t i = 0; i + 2 < outer.triangles.size(); i += 3) {
    const Vector3 a = outer.vertices[outer.triangles[i]], b = outer.vertices[outer.triangles[i + 1]],
                  c = outer.vertices[outer.triangles[i + 2]];
    Vector3 n = glm::cross(b - a, c - a);
    if (glm::length(n) < 1e-9f) continue;
    n = glm::normalize(n);
    if (glm::dot(n, outer.normals[outer.triangles[i]]) < 0.f) n = -n;  // facing out, as its normals do
    planes.emplace_back(n, -glm::dot(n, a));
  }
  auto inside = [&](Vector3 p) {
    for (const Vector4& q : planes)
      if (glm::dot(Vector3(q), p) + q.w > -margin) return false;
    return true;
  };
  std::vector<uint32_t> kept;
  for (size_t i = 0; i + 2 < inner.triangles.size(); i += 3)
    if (!inside(inner.vertices[inner.triangles[i]]) || !inside(inner.vertices[inner.triangles[i + 1]]) ||
        !inside(inner.vertices[inner.triangles[i + 2]]))
      kept.insert(kept.end(), inner.triangles.begin() + static_cast<long>(i), inner.triangles.begin() + static_cast<long>(i) + 3);
  inner.triangles = std::move(kept);
}

GameObject* Balloon(const std::shared_ptr<Material>& plain, Transform* parent) {
  GameObject* balloon = GameObject::Create("Balloon", parent);
  // The envelope: a red shell, and three shells a little smaller turned about its axis whose
  // corners show through its faces in the other colours. What of them (and of the skirt) stays
  // inside the red shell is never seen and is left out.
  const Color stripes[4] = {{0.9f, 0.2f, 0.15f}, {1.f, 0.8f, 0.1f}, {0.15f, 0.45f, 0.8f}, {1.f, 0.8f, 0.1f}};
  MeshBuilder shell, within;
  for (int i = 0; i < 4; ++i)
    (i == 0 ? shell : within)
        .Add(*Mesh::Sphere(1.f, 10, 14), Vector3(0, 9.f, 0), Quat::Euler(0.f, 45.f * static_cast<float>(i), 0.f),
             Vector3(6.f - 0.05f * static_cast<float>(i), 7.f, 6.f - 0.05f * static_cast<float>(i)) *
                 (i == 0 ? 1.f : 0.999f),
             stripes[i]);
  within.Add(*Mesh::Cylinder(2.2f, 3.f, 12), Vector3(0, 2.5f, 0), Quat::identity(), Vec::one, stripes[0]);
  auto outer = shell.Build();
  auto rest = within.Build();
  DropWhatLiesInside(*rest, *outer, 1e-3f);
  MeshBuilder b;
  b.Add(*outer, Vec::zero);
  b.Add(*rest, Vec::zero);
  b.Add(*Mesh::Box({1.4f, 1.1f, 1.4f}), Vector3(0, -0.55f, 0), Quat::identity(), Vec::one, Color(0.5f, 0.33f, 0.18f));
  for (int x : {-1, 1})
    for (int z : {-1, 1})
      b.Add(*Mesh::Box({0.04f, 2.2f, 0.04f}), Vector3(0.6f * static_cast<float>(x), 0.9f, 0.6f * static_cast<float>(z)),
            Quat::identity(), Vec::one, Color(0.3f, 0.3f, 0.3f));
  GameObject* body = Part("Envelope", balloon->transform(), b.Build("balloon"), plain);
  auto* mover = balloon->AddComponent<waypointscript>();
  mover->Child = body;
  return balloon;
}

}  // namespace

void BuildSceneryMovers(const Town& town, const std::shared_ptr<Material>& plain) {
  GameObject* root = GameObject::Create("SceneryMovers");
  auto beacon = Material::Create({1.f, 0.25f, 0.2f}, nullptr, "beacon");
  beacon->unlit = true;
  Vector3 mid{(town.extentMin.x + town.extentMax.x) * 0.5f, 0.f, (town.extentMin.y + town.extentMax.y) * 0.5f};
  float radius = std::max(150.f, 0.5f * std::min(town.extentMax.x - town.extentMin.x, town.extentMax.y - town.extentMin.y));

  // The aircraft circles clockwise seen from above, banked into the turn, a lap every 100 s.
  std::vector<Vector3> circle;
  for (int k = 0; k <= 12; ++k) {
    float a = static_cast<float>(k) * 30.f * Mathf::Deg2Rad;
    circle.push_back(mid + Vector3(radius * std::sin(a), 110.f, radius * std::cos(a)));
  }
  GameObject* plane = Aircraft(plain, beacon, root->transform());
  plane->transform()->set_position(circle.front());
  auto* flight = plane->GetComponent<waypointscript>();
  flight->wayPoints = Points("FlightPoint", root->transform(), circle, 20.f);
  flight->Patrolspeed = 100.f;
  flight->isLoop = true;
  flight->Maxloopcount = 50;
  flight->delayTime = 4.f;

  // The balloon drifts once from the south-west to the north-east, then is gone.
  std::vector<Vector3> drift = {mid + Vector3(-radius, 70.f, -radius * 0.8f), mid + Vector3(-radius * 0.3f, 80.f, -radius * 0.2f),
                                mid + Vector3(radius * 0.3f, 85.f, radius * 0.3f), mid + Vector3(radius * 1.1f, 95.f, radius * 0.9f)};
  GameObject* balloon = Balloon(plain, root->transform());
  balloon->transform()->set_position(drift.front());
  auto* ride = balloon->GetComponent<waypointscript>();
  ride->wayPoints = Points("DriftPoint", root->transform(), drift, 4.f);
  ride->Patrolspeed = 420.f;
  ride->delayTime = 10.f;
}

}  // namespace game
