#include "game/world/Figures.h"

#include <map>
#include <memory>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace game {
using namespace engine;

namespace {

std::shared_ptr<Material> FigureMaterial() {
  static std::weak_ptr<Material> cache;
  if (auto m = cache.lock()) return m;
  auto m = Material::Create(Color::white(), nullptr, "figure");
  cache = m;
  return m;
}

// A limb hangs from its pivot: the mesh runs from the pivot downwards.
std::shared_ptr<Mesh> Limb(Vector3 size, Color top, Color bottom, float bottomShare) {
  MeshBuilder b;
  float h = size.y;
  float topH = h * (1.f - bottomShare);
  b.Add(*Mesh::Box({size.x, topH, size.z}), Vector3(0.f, -topH * 0.5f, 0.f), Quat::identity(), Vec::one, top);
  if (bottomShare > 0.f)
    b.Add(*Mesh::Box({size.x * 0.95f, h - topH, size.z * 1.05f}), Vector3(0.f, -topH - (h - topH) * 0.5f, 0.f),
          Quat::identity(), Vec::one, bottom);
  return b.Build("limb");
}

GameObject* Part(const std::string& name, Transform* parent, std::shared_ptr<Mesh> mesh, Vector3 at) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->localPosition = at;
  g->AddComponent<MeshRenderer>(std::move(mesh), FigureMaterial());
  return g;
}

}  // namespace

FigureLook FigureLookFor(unsigned seed, bool child) {
  static const Color shirts[] = {{0.86f, 0.2f, 0.2f}, {0.2f, 0.45f, 0.85f}, {0.95f, 0.75f, 0.1f}, {0.25f, 0.65f, 0.3f},
                                 {0.6f, 0.3f, 0.7f},  {0.95f, 0.5f, 0.15f}, {0.9f, 0.9f, 0.9f},  {0.1f, 0.6f, 0.65f}};
  static const Color trousers[] = {{0.15f, 0.2f, 0.4f}, {0.25f, 0.25f, 0.28f}, {0.45f, 0.32f, 0.2f}, {0.1f, 0.1f, 0.12f}};
  static const Color skins[] = {{0.95f, 0.8f, 0.66f}, {0.8f, 0.6f, 0.45f}, {0.55f, 0.38f, 0.26f}, {0.36f, 0.25f, 0.18f}};
  static const Color hairs[] = {{0.2f, 0.13f, 0.08f}, {0.08f, 0.06f, 0.05f}, {0.75f, 0.55f, 0.25f}, {0.5f, 0.25f, 0.1f}};
  unsigned h = seed * 2654435761u + 12345u;
  auto pick = [&h](unsigned n) {
    h = h * 1103515245u + 12345u;
    return (h >> 16) % n;
  };
  FigureLook l;
  l.shirt = shirts[pick(8)];
  l.trousers = trousers[pick(4)];
  l.skin = skins[pick(4)];
  l.hair = hairs[pick(4)];
  l.height = child ? 1.2f + 0.05f * static_cast<float>(pick(5)) : 1.65f + 0.04f * static_cast<float>(pick(5));
  l.backpack = child;
  return l;
}

GameObject* BuildFigure(const std::string& name, const FigureLook& look, Transform* parent) {
  GameObject* root = GameObject::Create(name, parent);
  const float H = look.height;
  const float legH = H * 0.46f;
  const float torsoH = H * 0.34f;
  const float headR = H * 0.09f;
  const float w = H * 0.24f;     // shoulder width
  const float hip = look.seated ? H * 0.3f : legH;

  // Torso and head in one mesh; the root stands on the ground.
  MeshBuilder body;
  body.Add(*Mesh::Box({w, torsoH, w * 0.55f}), Vector3(0.f, hip + torsoH * 0.5f, 0.f), Quat::identity(), Vec::one,
           look.shirt);
  body.Add(*Mesh::Box({w * 0.3f, H * 0.04f, w * 0.3f}), Vector3(0.f, hip + torsoH + H * 0.02f, 0.f),
           Quat::identity(), Vec::one, look.skin);
  body.Add(*Mesh::Sphere(headR, 8, 10), Vector3(0.f, hip + torsoH + H * 0.04f + headR, 0.f), Quat::identity(),
           Vec::one, look.skin);
  body.Add(*Mesh::Sphere(headR * 1.04f, 6, 10), Vector3(0.f, hip + torsoH + H * 0.04f + headR * 1.25f, -headR * 0.12f),
           Quat::identity(), Vector3(1.f, 0.7f, 1.f), look.hair);
  if (look.backpack)
    body.Add(*Mesh::Box({w * 0.75f, torsoH * 0.75f, w * 0.35f}), Vector3(0.f, hip + torsoH * 0.5f, -w * 0.42f),
             Quat::identity(), Vec::one, Color(0.85f, 0.15f, 0.35f));
  root->AddComponent<MeshRenderer>(body.Build("figure_body"), FigureMaterial());

  auto leg = Limb({w * 0.38f, legH, w * 0.4f}, look.trousers, Color(0.12f, 0.1f, 0.1f), 0.12f);
  auto arm = Limb({w * 0.22f, torsoH * 0.95f, w * 0.24f}, look.shirt, look.skin, 0.2f);
  GameObject* legL = Part("LegL", root->transform(), leg, {-w * 0.22f, hip, 0.f});
  GameObject* legR = Part("LegR", root->transform(), leg, {w * 0.22f, hip, 0.f});
  GameObject* armL = Part("ArmL", root->transform(), arm, {-w * 0.62f, hip + torsoH * 0.95f, 0.f});
  GameObject* armR = Part("ArmR", root->transform(), arm, {w * 0.62f, hip + torsoH * 0.95f, 0.f});

  auto* cap = root->AddComponent<CapsuleCollider>();
  cap->radius = w * 0.6f;
  cap->height = H;
  cap->center = {0.f, H * 0.5f, 0.f};
  auto* anim = root->AddComponent<Animator>();
  anim->SetBool("I2W", false);
  auto* motion = root->AddComponent<FigureMotion>();
  motion->legL = legL->transform();
  motion->legR = legR->transform();
  motion->armL = armL->transform();
  motion->armR = armR->transform();
  motion->seated = look.seated;
  if (look.seated) {
    // Thighs forward, shins down would need knees; forward legs read as sitting from the road.
    for (Transform* l : {motion->legL, motion->legR}) l->localRotation = Quat::Euler(-80.f, 0.f, 0.f);
  }
  return root;
}

void DropOffCast::Start() {
  GameObject* group = GameObject::Find("DropGroup");
  if (!group) return;
  transform()->set_position(group->transform()->position());
  transform()->set_rotation(group->transform()->rotation());
  for (size_t i = 0; i < chars.size(); ++i) {
    Transform* spot = group->transform()->Find("dropChar" + std::to_string(i + 1));
    if (!spot || !chars[i]) continue;
    chars[i]->transform()->localPosition = spot->localPosition;
    chars[i]->transform()->localRotation = spot->localRotation;
  }
}

void FigureMotion::Start() { lastPosition_ = transform()->position(); }

void FigureMotion::LateUpdate() {
  auto* anim = GetComponent<Animator>();
  if (anim && !anim->enabled()) return;
  float dt = Time::deltaTime;
  Vector3 p = transform()->position();
  bool moved = Vec::Distance(p, lastPosition_) > 0.005f;
  lastPosition_ = p;
  if (moved) moveHold_ = 0.25f;
  else moveHold_ = std::max(0.f, moveHold_ - dt);
  walking = !seated && ((anim && anim->GetBool("I2W")) || moveHold_ > 0.f);
  float speed = anim ? anim->speed : 1.f;
  if (seated) {
    phase_ += dt * 1.5f * speed;
    float wave = std::sin(phase_) * 6.f;
    if (armL) armL->localRotation = Quat::Euler(-30.f + wave, 0.f, 0.f);
    if (armR) armR->localRotation = Quat::Euler(-30.f - wave, 0.f, 0.f);
    return;
  }
  if (walking) {
    phase_ += dt * cadence * speed;
    float s = std::sin(phase_) * stride;
    if (legL) legL->localRotation = Quat::Euler(s, 0.f, 0.f);
    if (legR) legR->localRotation = Quat::Euler(-s, 0.f, 0.f);
    if (armL) armL->localRotation = Quat::Euler(-s * 0.8f, 0.f, 4.f);
    if (armR) armR->localRotation = Quat::Euler(s * 0.8f, 0.f, -4.f);
  } else {
    phase_ += dt * 2.f * speed;
    float sway = std::sin(phase_) * 3.f;
    if (legL) legL->localRotation = Quat::identity();
    if (legR) legR->localRotation = Quat::identity();
    if (armL) armL->localRotation = Quat::Euler(sway, 0.f, 5.f);
    if (armR) armR->localRotation = Quat::Euler(-sway, 0.f, -5.f);
  }
}

}  // namespace game
