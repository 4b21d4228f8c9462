/*
 * Builds the people of the game and animates them without recorded clips. A look is derived from a
 * seed, then the figure is made from a model, or from plain boxes and spheres when the model
 * cannot be used. Both ways end in the same four limb pivots, which the motion component turns
 * each frame after comparing the root's position with the last one. Colours are baked into the
 * meshes, so the figures can share one white material. The proportions of hips and legs are used
 * in both builders and have to agree.
 */
#include "game/world/Figures.h"

#include <functional>
#include <map>
#include <memory>

#include "engine/core/Assets.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"

namespace game {
using namespace engine;

namespace {

// The cache holds no ownership: the material lives as long as some mesh uses it and is created
// anew after the last one is gone. It stays white because the colours sit in the vertices; tinting
// it would tint every figure that shares it.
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
  // `bottomShare` is the part of the length in the second colour, for a shoe or a hand. A leg of
  // 0.805 with a share of 0.12 gets about 0.708 of trousers and 0.097 of shoe.
  float topH = h * (1.f - bottomShare);
  b.Add(*Mesh::Box({size.x, topH, size.z}), Vector3(0.f, -topH * 0.5f, 0.f), Quat::identity(), Vec::one, top);
  if (bottomShare > 0.f)
    b.Add(*Mesh::Box({size.x * 0.95f, h - topH, size.z * 1.05f}), Vector3(0.f, -topH - (h - topH) * 0.5f, 0.f),
          Quat::identity(), Vec::one, bottom);
  return b.Build("limb");
}

GameObject* Part(const std::string& name, Transform* parent, std::shared_ptr<Mesh> mesh, Vector3 at) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->set_localPosition(at);
  g->AddComponent<MeshRenderer>(std::move(mesh), FigureMaterial());
  return g;
}

// These hang under the torso but are turned or merged separately, so the torso's merge must leave
// them out.
bool MovesOnItsOwn(const std::string& name) { return name == "Head" || name == "ArmL" || name == "ArmR"; }

void MergePieces(Transform* group, bool backpack) {
  MeshBuilder b;
  // Takes each piece from its own space into the group's, so the merged mesh looks the same and
  // still turns about the group's pivot.
  const glm::mat4 toGroup = group->worldToLocalMatrix();
  std::vector<Transform*> pieces;
  std::function<void(Transform*)> take = [&](Transform* t) {
    auto* r = t->gameObject()->GetComponent<MeshRenderer>();
    if (r && r->mesh && (backpack || t->gameObject()->name != "Backpack"))
      b.Add(*r->mesh, toGroup * t->localToWorldMatrix(), r->material() ? r->material()->color : Color::white());
    for (Transform* k : t->children())
      if (!MovesOnItsOwn(k->gameObject()->name)) {
        take(k);
        // Only direct children are listed, since deeper pieces go with them. Removal waits until
        // the walk is over, so the child lists do not change under it.
        if (k->parent() == group) pieces.push_back(k);
      }
  };
  take(group);
  // Nothing to draw, so the group keeps its pieces as they are.
  if (b.vertexCount() == 0) return;
  auto* r = group->gameObject()->GetComponent<MeshRenderer>();
  if (!r) r = group->gameObject()->AddComponent<MeshRenderer>(nullptr, FigureMaterial());
  r->mesh = b.Build("figure_" + group->gameObject()->name);
  r->materials = {FigureMaterial()};
  for (Transform* k : pieces) {
    // Detached first, so later searches below the root no longer meet the piece, whenever the
    // destruction takes effect. An unwanted backpack is removed here too, having been left out of
    // the mesh.
    k->SetParent(nullptr, false);
    GameObject::Destroy(k->gameObject());
  }
}

// The figure's parts from its model, hung from `root` and scaled to the look's height, in the look's
// colours. Null when the model is missing or lacks a part; else the four limbs in `limbs`.
bool PartsFromModel(GameObject* root, const FigureLook& look, Transform* limbs[4]) {
  // Looks from FigureLookFor are 1.2 to 1.4 tall for children and 1.65 to 1.81 for adults, so 1.5
  // separates them.
  const bool child = look.height < 1.5f;
  auto model = Model::Shared(FigureModelPath(child));
  if (!model) return false;
  // Checked before anything is placed: on failure the root is still empty and BuildFigure can fill
  // it with plain parts.
  for (const char* need : {"Torso", "Head", "ArmL", "ArmR", "LegL", "LegR"})
    if (model->Find(need) < 0) return false;
  GameObject* placed = model->Instantiate(root->transform());
  if (!placed) return false;
  const float k = look.height / FigureModelHeight(child);
  // Seated, the hips come down to the seat and the legs reach forward.
  const float drop = look.seated ? look.height * (0.46f - 0.3f) : 0.f;
  std::vector<Transform*> kids = placed->transform()->children();
  for (Transform* t : kids) {
    // The parts move out of the placed model and straight under the root, where the Find paths
    // below expect them. This has to happen before the emptied holder is destroyed.
    t->SetParent(root->transform(), false);
    // The drop is already in the figure's own size, so it is subtracted after scaling.
    t->set_localPosition(t->localPosition() * k - Vector3(0.f, drop, 0.f));
    t->set_localScale(t->localScale() * k);
  }
  GameObject::Destroy(placed);
  Transform* rt = root->transform();
  const std::map<std::string, Color> colours = {
      {"Shirt", look.shirt}, {"Skin", look.skin}, {"Trousers", look.trousers}, {"Hair", look.hair}};
  // Matched by material name; other names keep their model colour. It must run before MergePieces,
  // which copies these colours into the vertices.
  for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(true))
    for (auto& m : r->materials)
      if (auto it = colours.find(m->name); it != colours.end()) m->color = it->second;
  // Each moving part drawn in one go: its pieces (hands, shoes, hair, face) merged into its mesh
  // with their colours, so a figure costs as few draws as the plain one did.
  for (const char* group : {"Torso", "Torso/Head", "Torso/ArmL", "Torso/ArmR", "LegL", "LegR"})
    if (Transform* g = rt->Find(group)) MergePieces(g, look.backpack);
  // From afar, each part as a coarse copy, judged by the figure's height.
  for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(true)) {
    if (!r->mesh) continue;
    // Both cells are shares of the height, so small and tall figures coarsen alike: 0.0875 and
    // 0.35 for a height of 1.75.
    r->standInCell = look.height * 0.05f;
    r->farCell = look.height * 0.2f;
    r->detailSize = look.height;
  }
  // BuildFigure reads this order by index: left leg, right leg, left arm, right arm.
  limbs[0] = rt->Find("LegL");
  limbs[1] = rt->Find("LegR");
  limbs[2] = rt->Find("Torso/ArmL");
  limbs[3] = rt->Find("Torso/ArmR");
  return true;
}

}  // namespace

// The scale is the look's height divided by this, so it has to match the height of the model file:
// an adult of 1.65 is scaled by 1.65 / 1.75, about 0.94.
float FigureModelHeight(bool child) { return child ? 1.3f : 1.75f; }
std::string FigureModelFile(bool child) { return child ? "child.gltf" : "adult.gltf"; }
std::string FigureModelPath(bool child) { return Assets::DataPath("models/" + FigureModelFile(child)); }

FigureLook FigureLookFor(unsigned seed, bool child) {
  static const Color shirts[] = {{0.86f, 0.2f, 0.2f}, {0.2f, 0.45f, 0.85f}, {0.95f, 0.75f, 0.1f}, {0.25f, 0.65f, 0.3f},
                                 {0.6f, 0.3f, 0.7f},  {0.95f, 0.5f, 0.15f}, {0.9f, 0.9f, 0.9f},  {0.1f, 0.6f, 0.65f}};
  static const Color trousers[] = {{0.15f, 0.2f, 0.4f}, {0.25f, 0.25f, 0.28f}, {0.45f, 0.32f, 0.2f}, {0.1f, 0.1f, 0.12f}};
  static const Color skins[] = {{0.95f, 0.8f, 0.66f}, {0.8f, 0.6f, 0.45f}, {0.55f, 0.38f, 0.26f}, {0.36f, 0.25f, 0.18f}};
  static const Color hairs[] = {{0.2f, 0.13f, 0.08f}, {0.08f, 0.06f, 0.05f}, {0.75f, 0.55f, 0.25f}, {0.5f, 0.25f, 0.1f}};
  // Unsigned arithmetic wraps, so a seed gives the same look every time.
  unsigned h = seed * 2654435761u + 12345u;
  auto pick = [&h](unsigned n) {
    h = h * 1103515245u + 12345u;
    // Uses the high half because the low bits of such a generator repeat after short cycles.
    return (h >> 16) % n;
  };
  FigureLook l;
  // Each pick advances the state, so adding or moving one changes the looks that existing seeds
  // give. The counts have to match the array sizes.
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
  // With a height of 1.75 the hips are at 0.805 standing and 0.525 seated.
  const float hip = look.seated ? H * 0.3f : legH;

  Transform* limbs[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!PartsFromModel(root, look, limbs)) {
    // Torso and head in one mesh; the root stands on the ground.
    MeshBuilder body;
    body.Add(*Mesh::Box({w, torsoH, w * 0.55f}), Vector3(0.f, hip + torsoH * 0.5f, 0.f), Quat::identity(), Vec::one,
             look.shirt);
    body.Add(*Mesh::Box({w * 0.3f, H * 0.04f, w * 0.3f}), Vector3(0.f, hip + torsoH + H * 0.02f, 0.f),
             Quat::identity(), Vec::one, look.skin);
    body.Add(*Mesh::Sphere(headR, 8, 10), Vector3(0.f, hip + torsoH + H * 0.04f + headR, 0.f), Quat::identity(),
             Vec::one, look.skin);
    // The hair is a slightly larger sphere, flattened to 0.7, raised and shifted back so that the
    // face stays uncovered in front.
    body.Add(*Mesh::Sphere(headR * 1.04f, 6, 10), Vector3(0.f, hip + torsoH + H * 0.04f + headR * 1.25f, -headR * 0.12f),
             Quat::identity(), Vector3(1.f, 0.7f, 1.f), look.hair);
    if (look.backpack)
      body.Add(*Mesh::Box({w * 0.75f, torsoH * 0.75f, w * 0.35f}), Vector3(0.f, hip + torsoH * 0.5f, -w * 0.42f),
               Quat::identity(), Vec::one, Color(0.85f, 0.15f, 0.35f));
    root->AddComponent<MeshRenderer>(body.Build("figure_body"), FigureMaterial());

    // One mesh serves both legs, and one both arms; only the pivots differ.
    auto leg = Limb({w * 0.38f, legH, w * 0.4f}, look.trousers, Color(0.12f, 0.1f, 0.1f), 0.12f);
    auto arm = Limb({w * 0.22f, torsoH * 0.95f, w * 0.24f}, look.shirt, look.skin, 0.2f);
    GameObject* legL = Part("LegL", root->transform(), leg, {-w * 0.22f, hip, 0.f});
    GameObject* legR = Part("LegR", root->transform(), leg, {w * 0.22f, hip, 0.f});
    // Here the arms hang from the root, not from a torso as in the model; the motion does not
    // mind, as it gets the pivots directly.
    GameObject* armL = Part("ArmL", root->transform(), arm, {-w * 0.62f, hip + torsoH * 0.95f, 0.f});
    GameObject* armR = Part("ArmR", root->transform(), arm, {w * 0.62f, hip + torsoH * 0.95f, 0.f});
    limbs[0] = legL->transform();
    limbs[1] = legR->transform();
    limbs[2] = armL->transform();
    limbs[3] = armR->transform();
  }

  auto* cap = root->AddComponent<CapsuleCollider>();
  cap->set_radius(w * 0.6f);
  cap->set_height(H);
  // Centred at half the height, so the capsule's lower end meets the ground the root stands on.
  cap->set_center({0.f, H * 0.5f, 0.f});
  auto* anim = root->AddComponent<Animator>();
  // FigureMotion reads this flag: true makes the figure step even while it stays in place.
  anim->SetBool("I2W", false);
  auto* motion = root->AddComponent<FigureMotion>();
  motion->legL = limbs[0];
  motion->legR = limbs[1];
  motion->armL = limbs[2];
  motion->armR = limbs[3];
  motion->seated = look.seated;
  // Standing at rest from the first frame: arms a little out from the sides.
  if (!look.seated) {
    if (motion->armL) motion->armL->set_localRotation(FigureMotion::ArmRest(-1.f));
    if (motion->armR) motion->armR->set_localRotation(FigureMotion::ArmRest(1.f));
  }
  // Set once is enough: the seated branch of FigureMotion::LateUpdate turns only the arms.
  if (look.seated) {
    // Thighs forward, shins down would need knees; forward legs read as sitting from the road.
    for (Transform* l : {motion->legL, motion->legR}) l->set_localRotation(Quat::Euler(-80.f, 0.f, 0.f));
  }
  return root;
}

void DropOffCast::Start() {
  GameObject* group = GameObject::Find("DropGroup");
  if (!group) return;
  transform()->set_position(group->transform()->position());
  transform()->set_rotation(group->transform()->rotation());
  for (size_t i = 0; i < chars.size(); ++i) {
    // Spots are numbered from 1, so chars[0] takes dropChar1. A missing spot or character is
    // skipped. Local poses are copied, which fits characters that hang directly from this object.
    Transform* spot = group->transform()->Find("dropChar" + std::to_string(i + 1));
    if (!spot || !chars[i]) continue;
    chars[i]->transform()->set_localPosition(spot->localPosition());
    chars[i]->transform()->set_localRotation(spot->localRotation());
  }
}

// A side of -1 gives +5 degrees and 1 gives -5, the same signs the walking arms use with 4
// degrees.
Quaternion FigureMotion::ArmRest(float side) { return Quat::Euler(0.f, 0.f, -5.f * side); }

// Without this the first frame would measure its step from wherever the field started.
void FigureMotion::Start() { lastPosition_ = transform()->position(); }

void FigureMotion::LateUpdate() {
  auto* anim = GetComponent<Animator>();
  // The limbs freeze in their pose. The last position is not refreshed meanwhile, so on return the
  // whole gap counts as one step, dropped if it is over 2 units.
  if (anim && !anim->enabled()) return;
  float dt = Time::deltaTime;
  Vector3 p = transform()->position();
  Vector3 step = p - lastPosition_;
  // Height is ignored, so being lifted or lowered does not count as walking.
  step.y = 0.f;
  lastPosition_ = p;
  // Ground covered since the last frame; a jump of metres is being put somewhere, not a walk.
  float covered = glm::length(step);
  if (covered > 2.f) covered = 0.f;
  const bool moved = covered > 0.005f;
  // Keeps the walk going for a quarter of a second after the last movement, so frames in which the
  // figure is not moved do not make it stutter.
  if (moved) moveHold_ = 0.25f;
  else moveHold_ = std::max(0.f, moveHold_ - dt);
  walking = !seated && ((anim && anim->GetBool("I2W")) || moveHold_ > 0.f);
  float speed = anim ? anim->speed : 1.f;
  if (seated) {
    // The seated wave swings the arms 6 degrees either side of -30, in opposite directions, once
    // in about 4.2 seconds at speed 1.
    phase_ += dt * 1.5f * speed;
    float wave = std::sin(phase_) * 6.f;
    if (armL) armL->set_localRotation(Quat::Euler(-30.f + wave, 0.f, 0.f));
    if (armR) armR->set_localRotation(Quat::Euler(-30.f - wave, 0.f, 0.f));
    return;
  }
  // One stepLength of ground adds half a cycle: with a stepLength of 0.6, covering 0.3 adds a
  // quarter. The lower bound of 0.1 prevents division by zero. While only the hold keeps the walk
  // alive, the phase stands still.
  if (walking) {
    // The step cycle follows the ground covered, so the feet keep pace with however the figure is
    // moved; told to walk without being moved, it steps in time.
    if (moved) phase_ += covered * 3.14159265f / std::max(stepLength, 0.1f);
    else if (moveHold_ <= 0.f) phase_ += dt * cadence * speed;
    // The legs swing opposite each other, and each arm against the leg on its side at 80 percent
    // of the angle.
    float s = std::sin(phase_) * stride;
    if (legL) legL->set_localRotation(Quat::Euler(s, 0.f, 0.f));
    if (legR) legR->set_localRotation(Quat::Euler(-s, 0.f, 0.f));
    if (armL) armL->set_localRotation(Quat::Euler(-s * 0.8f, 0.f, 4.f));
    if (armR) armR->set_localRotation(Quat::Euler(s * 0.8f, 0.f, -4.f));
    return;
  }
  // Standing: the limbs come back to rest and stay there.
  phase_ = 0.f;
  // At 60 frames a second each frame closes a sixth of the remaining angle; frames of 0.1 seconds
  // or longer go straight to rest.
  const float ease = std::min(1.f, dt * 10.f);
  auto settle = [ease](Transform* t, Quaternion rest) {
    if (!t) return;
    // Easing by a share never quite arrives, so below half a degree the limb is set exactly to
    // rest.
    t->set_localRotation(Quat::Angle(t->localRotation(), rest) < 0.5f ? rest : Quat::Slerp(t->localRotation(), rest, ease));
  };
  settle(legL, Quat::identity());
  settle(legR, Quat::identity());
  settle(armL, ArmRest(-1.f));
  settle(armR, ArmRest(1.f));
}

}  // namespace game
