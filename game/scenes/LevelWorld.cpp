// The world half of the level scene: the town, thirty career levels with their bays, children,
// drop-off characters, camera anchors and obstacles, the free-ride world, the sound bank, the sky and
// weather, and the camera with its set-up and follow rig.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>
#include <tuple>

#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Occluders.h"
#include "engine/render/Renderer.h"
#include "engine/render/ParticleEffect.h"
#include "game/core/GraphicsSettings.h"
#include "game/core/SmoothFollow.h"
#include "game/core/randomselection.h"
#include "game/scenes/LevelTraffic.h"
#include "game/scenes/LevelWorld.h"
#include "game/scenes/LevelsScene.h"
#include "game/scenes/TownTextures.h"
#include "engine/core/Time.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/world/Figures.h"
#include "game/world/LevelSet.h"
#include "game/world/NightLamps.h"
#include "game/world/ParkingTrigger.h"
#include "game/world/RouteGuide.h"
#include "game/world/Sounds.h"
#include "game/world/WorldProps.h"

namespace game {
using namespace engine;

// ============================================================================ loading thread

bool PreloadedLevels::Covers(const WorldPick& pick) const {
  if (!ok) return true;
  if (pick.WantsFreeRide() && !freeRideRead) return false;
  for (size_t i = 0; i < levelRead.size(); ++i)
    if (pick.Wants(static_cast<int>(i) + 1) && !levelRead[i]) return false;
  return levelRead.size() == static_cast<size_t>(kCareerLevels);
}

WorldPick ChosenWorld() {
  const int level = PlayerPrefs::GetInt("SelectLevel");
  if (PlayerPrefs::GetInt("FreeRide") == 0 && level >= 1 && level <= kCareerLevels) return WorldPick::Career(level);
  return WorldPick::FreeRide();
}

std::shared_ptr<PreloadedLevels> PreloadLevelWorld(const std::string& dataDir,
                                                   const std::function<void(float)>& progress,
                                                   const WorldPick& pick, int roadSet) {
  auto out = std::make_shared<PreloadedLevels>();
  auto report = [&](float f) {
    if (progress) progress(f);
  };
  auto fail = [&](const std::string& why) {
    out->ok = false;
    out->error = why;
    Log::Error("Levels: " + why);
    return out;
  };
  // The town's geometry and pictures need the town only: they are made on threads of their own
  // while the worlds are read and checked. (A copy of the town is theirs; the level set keeps its own.)
  // A headless run draws nothing: its town is the colliders alone.
  const bool drawn = !Renderer::instance() || !Renderer::instance()->headless();
  const bool paint = Renderer::instance() && !Renderer::instance()->headless();
  std::jthread geometry, pictures;
  auto townReady = [&](const Town& town) {
    out->town = town;
    geometry = std::jthread([&] { BuildTownGeometry(*out, {}, dataDir, drawn); });
    const TextureSets& sets = out->town.textures;
    for (size_t i = 0; i < 3; ++i) {
      out->normalTextures[i] = MakeTownTexture(sets.normal[i], 256);
      out->snowTextures[i] = MakeTownTexture(sets.snow[i], 256);
      out->countyTextures[i] = MakeTownTexture(sets.county[i], 256);
    }
    out->facade = MakeTownTexture("facade");
    out->shopfront = MakeTownTexture("facade_shop");
    out->roof = MakeTownTexture("roof_tiles");
    // The town's pictures paint themselves on first use; with a window they will be drawn at
    // once, so paint them here rather than in the level's first frame: the road set the level
    // will wear (a "Road" outside the sets leaves the normal one on), or every set.
    if (paint)
      pictures = std::jthread([&] {
        for (int s = 0; s < 3; ++s) {
          const bool worn = roadSet < 0 || s == roadSet || (s == 0 && roadSet > 2);
          if (!worn) continue;
          auto& set = s == 0 ? out->normalTextures : s == 1 ? out->snowTextures : out->countyTextures;
          for (auto& t : set) t->pixels();
        }
        for (auto* t : {&out->facade, &out->shopfront, &out->roof}) (*t)->pixels();
      });
  };
  LevelSet set = ReadLevelSet(dataDir, [&](float f) { report(0.4f * f); }, pick, townReady);
  if (!set.error.empty()) return fail(set.error);
  for (size_t i = 0; i < set.levels.size(); ++i) {
    out->levels.push_back(std::move(set.levels[i]));
    out->levelErrors.push_back(set.levelErrors[i]);
    out->levelRead.push_back(set.read[i]);
    if (!set.levelErrors[i].empty()) Log::Error("Levels: level " + std::to_string(i + 1) + ": " + set.levelErrors[i]);
  }
  out->freeRide = std::move(set.freeRide);
  out->freeRideError = set.freeRideError;
  out->freeRideRead = set.freeRideRead;
  if (!set.freeRideError.empty()) Log::Error("Levels: the free ride: " + set.freeRideError);
  geometry.join();
  report(0.85f);
  if (pictures.joinable()) pictures.join();
  report(0.97f);
  out->ok = true;
  report(1.f);
  return out;
}

// ============================================================================ main thread

namespace {

struct WorldKit {
  std::array<std::shared_ptr<Material>, kTownMatCount> mats;
  std::map<std::string, std::shared_ptr<Mesh>> propMeshes;
  std::shared_ptr<Material> bayLine, arrowMat;
  SignalKit signals;
  GameObject* signalWarning = nullptr;
  const Town* town = nullptr;
};

GameObject* Empty(const std::string& name, Transform* parent, Vector3 pos = Vec::zero, float yaw = 0.f) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->set_position(pos);
  g->transform()->set_rotation(Quat::Euler(0.f, yaw, 0.f));
  return g;
}

// One mesh of a thing's full look with its simpler looks for when it is small and tiny on screen
// (a MeshPart, drawn by the renderer's choice); faces turned to the ground are left out of those,
// as nothing shows them from above the road.
std::shared_ptr<Mesh> WithLooks(const Mesh& full, const Mesh& small, const Mesh& tiny, float size) {
  auto m = std::make_shared<Mesh>();
  m->name = full.name;
  MeshPart part;
  auto append = [&](const Mesh& look, bool upward) {
    const uint32_t base = static_cast<uint32_t>(m->vertices.size());
    m->vertices.insert(m->vertices.end(), look.vertices.begin(), look.vertices.end());
    m->normals.insert(m->normals.end(), look.normals.begin(), look.normals.end());
    m->uv.insert(m->uv.end(), look.uv.begin(), look.uv.end());
    m->colors.insert(m->colors.end(), look.colors.begin(), look.colors.end());
    const uint32_t first = static_cast<uint32_t>(m->triangles.size());
    for (size_t i = 0; i + 2 < look.triangles.size(); i += 3) {
      const uint32_t a = look.triangles[i], b = look.triangles[i + 1], c = look.triangles[i + 2];
      if (upward && look.normals[a].y < -0.9f && look.normals[b].y < -0.9f && look.normals[c].y < -0.9f) continue;
      m->triangles.insert(m->triangles.end(), {base + a, base + b, base + c});
    }
    return std::pair(first, static_cast<uint32_t>(m->triangles.size()) - first);
  };
  std::tie(part.first, part.count) = append(full, false);
  std::tie(part.standInFirst, part.standInCount) = append(small, true);
  std::tie(part.farFirst, part.farCount) = append(tiny, true);
  m->MarkChanged();
  part.bounds = m->bounds();
  part.size = size;
  m->parts.push_back(part);
  return m;
}

std::shared_ptr<Mesh> PropMesh(WorldKit& kit, const std::string& kind, Vector3 size) {
  char key[96];
  std::snprintf(key, sizeof key, "%s_%.2f_%.2f_%.2f", kind.c_str(), size.x, size.y, size.z);
  auto& m = kit.propMeshes[key];
  if (m) return m;
  MeshBuilder b;
  const Vector3 h = size * 0.5f;
  if (kind == "cone" || kind == "bin") {
    // Round things: drawn with fewer sides when small on screen, and fewer still when tiny.
    auto shape = [&](MeshBuilder& into, int sides) {
      if (kind == "cone") {
        auto body = Mesh::Cylinder(0.5f, 1.f, sides);
        into.Add(*Mesh::Box({size.x * 1.2f, 0.05f, size.z * 1.2f}), Vector3(0, -h.y + 0.025f, 0), Quat::identity(), Vec::one,
                 Color(0.1f, 0.1f, 0.1f));
        // A cone from stacked rings: wide orange base, white band, orange tip.
        const float rings[4] = {1.f, 0.8f, 0.6f, 0.4f};
        for (int i = 0; i < 4; ++i) {
          Color c = i == 2 ? Color(0.95f, 0.95f, 0.95f) : Color(1.f, 0.45f, 0.05f);
          float y = -h.y + 0.05f + size.y * 0.23f * (static_cast<float>(i) + 0.5f);
          into.Add(*body, Vector3(0, y, 0), Quat::identity(), Vector3(size.x * rings[i], size.y * 0.23f, size.z * rings[i]), c);
        }
      } else {
        into.Add(*Mesh::Cylinder(0.5f, 1.f, sides), Vector3(0, 0, 0), Quat::identity(), Vector3(size.x, size.y, size.z),
                 Color(0.1f, 0.42f, 0.2f));
        into.Add(*Mesh::Cylinder(0.5f, 1.f, sides), Vector3(0, h.y, 0), Quat::identity(),
                 Vector3(size.x * 1.08f, 0.06f, size.z * 1.08f), Color(0.08f, 0.3f, 0.15f));
      }
    };
    MeshBuilder small, tiny;
    shape(b, kind == "cone" ? 10 : 12);
    shape(small, 8);
    shape(tiny, 5);
    m = WithLooks(*b.Build(kind), *small.Build(), *tiny.Build(), std::max({size.x, size.y, size.z}));
    return m;
  }
  // Barriers and road blocks: striped boards on two legs. Small on screen, the boards are their
  // painted faces (front, back and one top) and the sign has fewer sides; tiny, only the faces
  // that face the road and a flat sign, and the legs' fronts and backs.
  const int stripes = std::max(2, static_cast<int>(size.x / 0.6f));
  const float boardH = std::min(0.45f, size.y * 0.4f), boardD = size.z * 0.3f;
  const float w = size.x / static_cast<float>(stripes);
  const Color red(0.85f, 0.1f, 0.1f), white(0.95f, 0.95f, 0.95f), leg(0.3f, 0.3f, 0.3f);
  const Color signRed(0.85f, 0.08f, 0.08f);
  const Vector3 sign(0, h.y + 0.45f, 0);
  auto face = [](MeshBuilder& into, Vector3 centre, float width, float height, bool back, Color c) {
    // A plane faces up; turned a quarter about x it faces +z, the other way -z.
    into.Add(*Mesh::Plane(width, height), centre, Quat::Euler(back ? -90.f : 90.f, 0.f, 0.f), Vec::one, c);
  };
  MeshBuilder small, tiny;
  for (int i = 0; i < stripes; ++i) {
    const Color c = (i % 2) ? white : red;
    const Vector3 at(-h.x + w * (static_cast<float>(i) + 0.5f), h.y - boardH * 0.5f, 0);
    b.Add(*Mesh::Box({w, boardH, boardD}), at, Quat::identity(), Vec::one, c);
    for (MeshBuilder* look : {&small, &tiny})
      for (bool back : {false, true}) face(*look, at + Vector3(0, 0, (back ? -0.5f : 0.5f) * boardD), w, boardH, back, c);
  }
  small.Add(*Mesh::Plane(size.x, boardD), Vector3(0, h.y, 0), Quat::identity(), Vec::one, red);
  for (int s : {-1, 1}) {
    const Vector3 at(static_cast<float>(s) * (h.x - 0.3f), 0, 0);
    b.Add(*Mesh::Box({0.12f, size.y, size.z * 0.6f}), at, Quat::identity(), Vec::one, leg);
    small.Add(*Mesh::Box({0.12f, size.y, size.z * 0.6f}), at, Quat::identity(), Vec::one, leg);
    for (bool back : {false, true}) face(tiny, at + Vector3(0, 0, (back ? -0.3f : 0.3f) * size.z), 0.12f, size.y, back, leg);
  }
  if (kind == "roadblock") {
    // A "no entry" disc on a post in the middle.
    b.Add(*Mesh::Cylinder(0.35f, 0.05f, 16), sign, Quat::Euler(90.f, 0.f, 0.f), Vec::one, signRed);
    b.Add(*Mesh::Box({0.45f, 0.1f, 0.07f}), sign, Quat::identity(), Vec::one, Color(1.f, 1.f, 1.f));
    b.Add(*Mesh::Box({0.06f, 0.5f, 0.06f}), Vector3(0, h.y + 0.1f, 0), Quat::identity(), Vec::one, Color(0.4f, 0.4f, 0.4f));
    small.Add(*Mesh::Cylinder(0.35f, 0.05f, 8), sign, Quat::Euler(90.f, 0.f, 0.f), Vec::one, signRed);
    small.Add(*Mesh::Box({0.45f, 0.1f, 0.07f}), sign, Quat::identity(), Vec::one, Color(1.f, 1.f, 1.f));
    small.Add(*Mesh::Box({0.06f, 0.5f, 0.06f}), Vector3(0, h.y + 0.1f, 0), Quat::identity(), Vec::one, Color(0.4f, 0.4f, 0.4f));
    for (bool back : {false, true}) face(tiny, sign + Vector3(0, 0, back ? -0.025f : 0.025f), 0.6f, 0.6f, back, signRed);
  }
  m = WithLooks(*b.Build(kind), *small.Build(), *tiny.Build(), std::max({size.x, size.y, size.z}));
  return m;
}

GameObject* BuildProp(WorldKit& kit, const Prop& p, Transform* parent, const std::string& name, bool barrier) {
  GameObject* g = Empty(name, parent, p.position, p.yaw);
  g->tag = p.tag.empty() ? "obstacle" : p.tag;
  auto* r = g->AddComponent<MeshRenderer>(PropMesh(kit, p.kind, p.size), kit.mats[kMatPlain]);
  r->isStatic = true;
  auto* box = g->AddComponent<BoxCollider>();
  box->set_size(p.size);
  if (barrier) {
    // The route guidance's closed side streets: shown and solid.
    auto* b = g->AddComponent<BarrierBehaviour>();
    b->show = true;
    b->triggerCollider = false;
  }
  return g;
}

// A solid fence round the edge of the ground, so nothing drives off the world: a stone wall with a
// darker coping, just inside the ground's rim.
void BuildEdgeFence(WorldKit& kit, Vector3 lo, Vector3 hi, Transform* parent) {
  constexpr float kHeight = 2.2f, kThick = 1.f, kInset = 1.5f;
  float x0 = lo.x + kInset, x1 = hi.x - kInset, z0 = lo.z + kInset, z1 = hi.z - kInset;
  struct Side {
    const char* name;
    Vector3 centre, size;
  } sides[4] = {
      {"EdgeFenceSouth", {(x0 + x1) * 0.5f, kHeight * 0.5f, z0}, {x1 - x0 + kThick, kHeight, kThick}},
      {"EdgeFenceNorth", {(x0 + x1) * 0.5f, kHeight * 0.5f, z1}, {x1 - x0 + kThick, kHeight, kThick}},
      {"EdgeFenceWest", {x0, kHeight * 0.5f, (z0 + z1) * 0.5f}, {kThick, kHeight, z1 - z0 + kThick}},
      {"EdgeFenceEast", {x1, kHeight * 0.5f, (z0 + z1) * 0.5f}, {kThick, kHeight, z1 - z0 + kThick}},
  };
  for (const Side& s : sides) {
    MeshBuilder b;
    b.Add(*Mesh::Box(s.size), Vector3(0.f), Quat::identity(), Vec::one, Color(0.55f, 0.52f, 0.48f));
    b.Add(*Mesh::Box({s.size.x + 0.2f, 0.2f, s.size.z + 0.2f}), Vector3(0, s.size.y * 0.5f, 0), Quat::identity(),
          Vec::one, Color(0.38f, 0.36f, 0.34f));
    GameObject* g = Empty(s.name, parent, s.centre);
    auto* r = g->AddComponent<MeshRenderer>(b.Build(s.name), kit.mats[kMatPlain]);
    r->isStatic = true;
    g->AddComponent<BoxCollider>()->set_size(s.size);
  }
}

// A painted bay on the road around two volumes: a tinted surface and a yellow outline.
void PaintBay(WorldKit& kit, const Volume& a, const Volume& b, Transform* parent, const std::string& name) {
  Vector3 ca = a.centre, cb = b.centre;
  ca.y = cb.y = 0.f;
  Vector3 along = ca - cb;
  float len = glm::length(along) + std::max(a.size.z, b.size.z) + 5.f;
  Vector3 dir = glm::length(along) > 0.1f ? along / glm::length(along) : HeadingDir(a.yaw);
  float yaw = std::atan2(dir.x, dir.z) * Mathf::Rad2Deg;
  float width = 3.4f;
  GameObject* g = Empty(name, parent, (ca + cb) * 0.5f, yaw);
  MeshBuilder fill;
  fill.Add(*Mesh::Plane(width, len, 1.f), Vector3(0, 0.006f, 0), Quat::identity(), Vec::one, Color::white());
  auto fillMesh = fill.Build("bay_fill");
  // The road texture at the road's own scale (one picture per 7 m).
  for (Vector2& uv : fillMesh->uv) uv = {uv.x * width / 7.f, uv.y * len / 7.f};
  auto* r = g->AddComponent<MeshRenderer>(fillMesh, kit.mats[kMatBay]);
  r->isStatic = true;
  MeshBuilder lines;
  const Color yellow{1.f, 0.8f, 0.05f};
  auto bar = [&](Vector3 at, Vector3 size) { lines.Add(*Mesh::Box(size), at, Quat::identity(), Vec::one, yellow); };
  bar({-width * 0.5f, 0.012f, 0}, {0.2f, 0.012f, len});
  bar({width * 0.5f, 0.012f, 0}, {0.2f, 0.012f, len});
  bar({0, 0.012f, len * 0.5f}, {width, 0.012f, 0.2f});
  bar({0, 0.012f, -len * 0.5f}, {width, 0.012f, 0.2f});
  // Zigzags at both ends, the mark of a bus stop.
  for (int end : {-1, 1})
    for (int i = 0; i < 3; ++i) {
      float z = static_cast<float>(end) * (len * 0.5f - 1.f - static_cast<float>(i) * 1.1f);
      lines.Add(*Mesh::Box({0.15f, 0.012f, 1.2f}), Vector3(-width * 0.5f + 0.55f, 0.012f, z),
                Quat::Euler(0.f, (i % 2) ? 35.f : -35.f, 0.f), Vec::one, yellow);
    }
  GameObject* l = GameObject::Create(name + "Lines", g->transform());
  auto* lr = l->AddComponent<MeshRenderer>(lines.Build("bay_lines"), kit.mats[kMatPaint]);
  lr->isStatic = true;
}

// The stop sign and shelter of the pick-up, tagged "bustop" (the bus hides it once the children board).
GameObject* BuildStopMarker(WorldKit& kit, const Figure& f, Transform* group) {
  GameObject* stop = GameObject::Create(f.name.empty() ? "BusStop" : f.name, group);
  stop->transform()->set_localPosition(f.local);
  stop->transform()->set_localRotation(Quat::Euler(0.f, f.localYaw, 0.f));
  stop->tag = f.tag.empty() ? "bustop" : f.tag;
  MeshBuilder b;
  b.Add(*Mesh::Cylinder(0.05f, 2.8f, 8), Vector3(0, 1.4f, 0), Quat::identity(), Vec::one, Color(0.6f, 0.6f, 0.62f));
  b.Add(*Mesh::Box({0.06f, 0.6f, 0.6f}), Vector3(0, 2.6f, 0), Quat::identity(), Vec::one, Color(1.f, 0.78f, 0.05f));
  b.Add(*Mesh::Box({0.07f, 0.25f, 0.45f}), Vector3(0, 2.62f, 0), Quat::identity(), Vec::one, Color(0.1f, 0.2f, 0.55f));
  auto* r = stop->AddComponent<MeshRenderer>(b.Build("bus_stop"), kit.mats[kMatPlain]);
  (void)r;
  return stop;
}

// A shelter with a bench behind the stop, on the pavement side (local -x of the pick-up group).
void BuildShelter(WorldKit& kit, Transform* group, Vector3 at) {
  GameObject* g = GameObject::Create("Shelter", group);
  g->transform()->set_localPosition(at);
  MeshBuilder b;
  const Color frame{0.25f, 0.3f, 0.35f}, glass{0.55f, 0.7f, 0.8f}, wood{0.55f, 0.36f, 0.2f};
  b.Add(*Mesh::Box({0.08f, 2.3f, 3.2f}), Vector3(-0.55f, 1.15f, 0), Quat::identity(), Vec::one, glass);
  b.Add(*Mesh::Box({1.3f, 0.08f, 3.4f}), Vector3(0, 2.35f, 0), Quat::identity(), Vec::one, frame);
  for (int s : {-1, 1}) {
    b.Add(*Mesh::Box({0.08f, 2.3f, 0.08f}), Vector3(-0.55f, 1.15f, 1.6f * static_cast<float>(s)), Quat::identity(),
          Vec::one, frame);
    b.Add(*Mesh::Box({0.08f, 2.3f, 0.08f}), Vector3(0.55f, 1.15f, 1.6f * static_cast<float>(s)), Quat::identity(),
          Vec::one, frame);
  }
  b.Add(*Mesh::Box({0.45f, 0.08f, 2.6f}), Vector3(-0.25f, 0.45f, 0), Quat::identity(), Vec::one, wood);
  auto* r = g->AddComponent<MeshRenderer>(b.Build("shelter"), kit.mats[kMatPlain]);
  r->isStatic = true;
}

GameObject* PlaceFigure(const std::string& name, const std::string& tag, Vector3 local, float yaw, const FigureLook& look,
                        Transform* parent) {
  GameObject* g = BuildFigure(name, look, parent);
  if (!tag.empty()) g->tag = tag;
  g->transform()->set_localPosition(local);
  g->transform()->set_localRotation(Quat::Euler(0.f, yaw, 0.f));
  // Figures never push the bus: the boarding is an overlap. The bus's body volume starts above its
  // tyres, higher than a child's head, so the volume that meets it reaches up to a window's height.
  if (auto* c = g->GetComponent<CapsuleCollider>()) {
    c->set_isTrigger(true);
    c->set_height(std::max(c->height(), 2.4f));
    c->set_center({c->center().x, c->height() * 0.5f, c->center().z});
  }
  return g;
}

std::vector<GameObject*> BuildCameras(const std::vector<CameraAnchor>& cams, Transform* parent) {
  std::vector<GameObject*> out;
  for (const CameraAnchor& c : cams) {
    GameObject* g = GameObject::Create(c.name, parent);
    if (c.frame == "bus") {
      auto* a = g->AddComponent<BusFrameAnchor>();
      a->localPosition = c.position;
      a->localEuler = c.euler;
      g->transform()->set_localPosition(c.position);
      g->transform()->set_localEulerAngles(c.euler);
    } else {
      g->transform()->set_position(c.position);
      g->transform()->set_eulerAngles(c.euler);
    }
    out.push_back(g);
  }
  return out;
}

GameObject* Named(const std::vector<GameObject*>& list, const std::string& name) {
  for (GameObject* g : list)
    if (g->name == name) return g;
  return nullptr;
}

// The bay views look at the middle of their bay, a little above the road, where the bus stands
// and the children walk: the whole bus and its bay in the frame.
void AimAtBay(GameObject* anchor, const Volume* a, const Volume* b) {
  if (!anchor || !a || !b) return;
  Vector3 bay = (Vector3(a->centre) + Vector3(b->centre)) * 0.5f;
  bay.y = 1.2f;
  Vector3 look = bay - anchor->transform()->position();
  if (glm::length(look) < 1e-3f) return;
  anchor->transform()->set_rotation(Quat::LookRotation(glm::normalize(look), Vec::up));
}

// The arrow of the route guidance: a flat chevron, unlit, no collider.
std::shared_ptr<Mesh> ArrowMesh() {
  MeshBuilder b;
  const Color c{0.2f, 0.95f, 0.35f};
  b.Add(*Mesh::Box({0.7f, 0.25f, 2.2f}), Vector3(0, 0, -0.6f), Quat::identity(), Vec::one, c);
  b.Add(*Mesh::Box({0.5f, 0.25f, 1.9f}), Vector3(0.55f, 0, 0.75f), Quat::Euler(0.f, -40.f, 0.f), Vec::one, c);
  b.Add(*Mesh::Box({0.5f, 0.25f, 1.9f}), Vector3(-0.55f, 0, 0.75f), Quat::Euler(0.f, 40.f, 0.f), Vec::one, c);
  return b.Build("route_arrow");
}

void BuildRouteGuide(WorldKit& kit, const LevelData& L, Transform* root, GameObject* stopMarker) {
  if (L.route.points.size() < 2) return;
  GameObject* arrow = GameObject::Create("RouteArrow", root);
  static std::weak_ptr<Mesh> cached;
  auto mesh = cached.lock();
  if (!mesh) cached = mesh = ArrowMesh();
  arrow->AddComponent<MeshRenderer>(mesh, kit.arrowMat);
  GameObject* g = GameObject::Create("RouteGuide", root);
  auto* guide = g->AddComponent<RouteGuide>();
  guide->route = L.route.points;
  guide->pickupIndex = L.route.pickupIndex;
  guide->stopMarker = stopMarker;
  guide->arrow = arrow->transform();
}

// One career level under its root; its extra objects under `objs`.
void BuildLevel(WorldKit& kit, const LevelData& L, GameObject* root, GameObject* objs) {
  Transform* rt = root->transform();
  const Volume* vol[4] = {nullptr, nullptr, nullptr, nullptr};
  GameObject* trig[4] = {nullptr, nullptr, nullptr, nullptr};
  for (const Volume& v : L.volumes) {
    GameObject* g = Empty(v.name, rt, v.centre, v.yaw);
    auto* box = g->AddComponent<BoxCollider>();
    box->set_size(v.size);
    box->set_isTrigger(true);
    if (v.component == "ParkingTrigger2")
      g->AddComponent<ParkingTrigger2>();
    else
      g->AddComponent<ParkingTrigger>();
    for (int i = 0; i < 4; ++i)
      if (v.name == "Trigger" + std::to_string(i + 1)) {
        vol[i] = &v;
        trig[i] = g;
      }
  }
  if (vol[0] && vol[1]) {
    PaintBay(kit, *vol[0], *vol[1], rt, "PickUpBay");
    // The waiting children cheer when the bus pulls in to their stop.
    GameObject* cheer = Empty("PickUpCheer", rt, (vol[0]->centre + vol[1]->centre) * 0.5f, vol[0]->yaw);
    auto* area = cheer->AddComponent<BoxCollider>();
    area->set_size({vol[0]->size.x + 1.f, 3.f, glm::length(vol[0]->centre - vol[1]->centre) + vol[0]->size.z});
    area->set_isTrigger(true);
    auto* voices = cheer->AddComponent<TriggerSound>();
    voices->tagName1 = "Player";
    voices->triggerSound = SoundBank::Get("children");
    voices->soundVolume = 0.8f;
  }
  if (vol[2] && vol[3]) PaintBay(kit, *vol[2], *vol[3], rt, "DropOffBay");

  // Waiting children and the stop.
  GameObject* group = Empty(L.pickup.name.empty() ? "PickUpGroup" : L.pickup.name, rt, L.pickup.frame.position,
                            L.pickup.frame.yaw);
  GameObject* stopMarker = nullptr;
  unsigned seed = static_cast<unsigned>(L.number) * 97u;
  for (const Figure& f : L.pickup.figures) {
    if (f.tag == "bustop") {
      stopMarker = BuildStopMarker(kit, f, group->transform());
      continue;
    }
    PlaceFigure(f.name, f.tag, f.local, f.localYaw, FigureLookFor(seed++, true), group->transform());
  }
  // The varying cast: two standing, two seated on the shelter's bench (randomselection picks).
  Vector3 stopAt = stopMarker ? stopMarker->transform()->localPosition() : Vector3(-0.8f, 0.f, -8.f);
  Vector3 shelter = stopAt + Vector3(-0.6f, 0.f, 0.f);
  BuildShelter(kit, group->transform(), shelter);
  GameObject* cast = GameObject::Create("Cast", group->transform());
  auto* rs = cast->AddComponent<randomselection>();
  const char* standing[4] = {"G1", "G2", "B1", "B2"};
  const Vector3 standAt[4] = {{-0.9f, 0, 2.2f}, {-1.3f, 0, 3.0f}, {-0.9f, 0, -3.0f}, {-1.3f, 0, -4.0f}};
  GameObject* s[4];
  for (int i = 0; i < 4; ++i) {
    FigureLook look = FigureLookFor(seed++, i >= 2);
    look.backpack = false;
    s[i] = PlaceFigure(standing[i], "", stopAt + standAt[i], 90.f, look, cast->transform());
    // Their idle motion starts a second in, once the level has settled.
    s[i]->AddComponent<AnimationOnNOff>();
  }
  GameObject* sit[4];
  for (int i = 0; i < 4; ++i) {
    FigureLook look = FigureLookFor(seed++, false);
    look.seated = true;
    look.backpack = false;
    sit[i] = PlaceFigure("sitchar" + std::to_string(i + 1), "",
                         shelter + Vector3(-0.3f, 0.f, -0.95f + 0.63f * static_cast<float>(i)), 90.f, look,
                         cast->transform());
  }
  rs->G1 = s[0];
  rs->G2 = s[1];
  rs->B1 = s[2];
  rs->B2 = s[3];
  rs->sitchar1 = sit[0];
  rs->sitchar2 = sit[1];
  rs->sitchar3 = sit[2];
  rs->sitchar4 = sit[3];

  // Where the drop-off pair stands: the scene's one set of dropChar objects is moved here.
  GameObject* drop = Empty("DropGroup", rt, L.drop.frame.position, L.drop.frame.yaw);
  for (const Figure& f : L.drop.figures) {
    GameObject* spot = GameObject::Create(f.name, drop->transform());
    spot->transform()->set_localPosition(f.local);
    spot->transform()->set_localRotation(Quat::Euler(0.f, f.localYaw, 0.f));
  }
  std::vector<GameObject*> anchors = BuildCameras(L.cameras, rt);
  GameObject* pickView = Named(anchors, "CamLocation1");
  GameObject* dropView = Named(anchors, "CamLocation2");
  AimAtBay(pickView, vol[0], vol[1]);
  AimAtBay(dropView, vol[2], vol[3]);
  if (pickView && dropView && trig[2] && trig[3]) {
    auto* v = pickView->AddComponent<BayViewAnchor>();
    v->dropA = trig[2]->GetComponent<ParkingTrigger>();
    v->dropB = trig[3]->GetComponent<ParkingTrigger2>();
    v->dropView = dropView;
  }
  BuildRouteGuide(kit, L, rt, stopMarker);

  Transform* ot = objs ? objs->transform() : rt;
  int k = 0;
  for (const Prop& p : L.obstacles) BuildProp(kit, p, ot, "Obstacle" + std::to_string(++k), false);
  k = 0;
  for (const Prop& p : L.barriers) BuildProp(kit, p, ot, "Barrier" + std::to_string(++k), true);
  BuildSignalsAndCrossings(kit.signals, L, *kit.town, ot, kit.signalWarning);
  BuildLevelTraffic(L, ot, kit.mats[kMatPlain]);
}

}  // namespace

void BuildLevelWorld(LevelSceneParts& parts, const std::shared_ptr<void>& preloaded) {
  // Only the world the set-up will place is built; the other level roots stay empty. The loading
  // thread read that world; should the choice have changed since, it is read here.
  const WorldPick chosen = ChosenWorld();
  std::shared_ptr<PreloadedLevels> data = std::static_pointer_cast<PreloadedLevels>(preloaded);
  if (!data || !data->Covers(chosen)) data = PreloadLevelWorld(Assets::DataDir(), {}, chosen);
  // A world that cannot be played stops the start here, with the reason, rather than driving on
  // in an empty town.
  {
    const bool freeRide = PlayerPrefs::GetInt("FreeRide") == 1;
    const int level = PlayerPrefs::GetInt("SelectLevel");
    std::string why;
    if (!data->ok) why = data->error;
    else if (freeRide) why = data->freeRideError;
    else if (chosen.level >= 1) why = data->levelErrors[static_cast<size_t>(chosen.level - 1)];
    if (!why.empty()) {
      Log::Error(std::string("Levels: ") + (freeRide ? "the free ride" : "level " + std::to_string(level)) +
                 " cannot be played: " + why);
      Application::Fail(1);
    }
  }

  WorldKit kit;
  const char* names[kTownMatCount] = {"road", "junction", "bay", "crossing", "pavement", "grass", "park",
                                      "paint", "facade", "shopfront", "roof", "plain", "glow",
                                      "car_lamp"};
  for (int i = 0; i < kTownMatCount; ++i) kit.mats[static_cast<size_t>(i)] = Material::Create(Color::white(), nullptr, names[i]);
  auto& M = kit.mats;
  for (int i = 0; i < 7; ++i) {
    static constexpr int kSet[7] = {0, 0, 0, 0, 1, 2, 2};
    M[static_cast<size_t>(i)]->SetTexture(data->normalTextures[kSet[i]]);
  }
  M[kMatBay]->color = {1.f, 0.93f, 0.8f};
  M[kMatCrossing]->color = {0.75f, 0.72f, 0.7f};
  M[kMatJunction]->color = {0.93f, 0.93f, 0.93f};
  M[kMatPark]->color = {0.85f, 1.f, 0.85f};
  M[kMatFacade]->SetTexture(data->facade);
  M[kMatShopfront]->SetTexture(data->shopfront);
  M[kMatRoof]->SetTexture(data->roof);
  M[kMatGlow]->color = {1.f, 0.95f, 0.8f};
  M[kMatGlow]->emissionColor = {0.9f, 0.8f, 0.5f, 1.f};
  // The parked cars' lamps, white and red glass in one material, shine in their colours after dark.
  GameObject::Create("ParkedCarLamps")->AddComponent<NightLamps>()->glows = {{M[kMatCarLamp], Color::white(), true}};
  kit.arrowMat = Material::Create({0.2f, 0.95f, 0.35f}, nullptr, "route_arrow");
  kit.arrowMat->unlit = true;
  kit.signals = MakeSignalKit(M[kMatPlain], M[kMatPaint]);
  kit.town = &data->town;
  kit.signalWarning = BuildSignalWarning();

  // ---- Camera, sun, weather, sky.
  GraphicsSettings::Apply();
  GameObject* cam = GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  auto* camera = cam->AddComponent<Camera>();
  camera->fieldOfView = 60.f;
  camera->nearClipPlane = 0.3f;
  camera->farClipPlane = 900.f;
  cam->AddComponent<AudioListener>();
  auto* follow = cam->AddComponent<SmoothFollow>();
  // Kept switched off: with it the rig would follow its own target and distance instead of the bus's.
  auto* manager = cam->AddComponent<CamManager>();
  manager->dist = 30.f;
  manager->set_enabled(false);

  GameObject* sunObj = GameObject::Create("Sun");
  auto* sun = sunObj->AddComponent<Light>(LightType::Directional);
  sunObj->transform()->set_eulerAngles({44.f, 219.f, 0.f});
  RenderSettings::sun = sun;
  follow->sun = sun;
  follow->skyBox = {Sky::Rain, Sky::Snow, Sky::ClearDay, Sky::ClearEvening};
  WeatherLook rain{{0.6f, 0.63f, 0.68f}, 0.55f, {55.f, 200.f, 0.f}, {0.46f, 0.48f, 0.52f}, true, {0.55f, 0.57f, 0.6f}, 25.f, 240.f, 0.25f};
  WeatherLook snow{{0.85f, 0.88f, 0.95f}, 0.7f, {50.f, 210.f, 0.f}, {0.55f, 0.57f, 0.62f}, true, {0.84f, 0.86f, 0.9f}, 30.f, 280.f, 0.3f};
  WeatherLook day{{1.f, 0.96f, 0.88f}, 1.f, {44.f, 219.f, 0.f}, {0.42f, 0.45f, 0.5f}, false, {0.7f, 0.8f, 0.9f}, 200.f, 900.f, 0.6f};
  WeatherLook evening{{1.f, 0.66f, 0.4f}, 0.9f, {14.f, 143.f, 0.f}, {0.45f, 0.38f, 0.42f}, false, {0.9f, 0.6f, 0.45f}, 200.f, 900.f, 0.55f};
  follow->weatherLooks = {rain, snow, day, evening};

  GameObject* rainObj = GameObject::Create("RainParticles", cam->transform());
  rainObj->AddComponent<ParticleEffect>(ParticlePreset::Rain);
  GameObject* snowObj = GameObject::Create("SnowParticles", cam->transform());
  snowObj->AddComponent<ParticleEffect>(ParticlePreset::Snow);
  rainObj->SetActive(false);
  snowObj->SetActive(false);
  follow->rainParticles = rainObj;
  follow->snowParticles = snowObj;
  follow->matForSnowNormal.assign(M.begin(), M.begin() + 7);
  follow->normalTextures.assign(data->normalTextures.begin(), data->normalTextures.end());
  follow->snowTextures.assign(data->snowTextures.begin(), data->snowTextures.end());
  follow->countyTextures.assign(data->countyTextures.begin(), data->countyTextures.end());

  // ---- Sound bank.
  GameObject* bankObj = GameObject::Create("Sounds");
  auto* bank = bankObj->AddComponent<Sounds>();
  auto source = [&](const std::string& name, const std::string& clip, bool loop, float volume) {
    GameObject* g = GameObject::Create(name, bankObj->transform());
    auto* s = g->AddComponent<AudioSource>();
    s->clip = SoundBank::Get(clip);
    s->loop = loop;
    s->volume = volume;
    s->playOnAwake = false;
    return s;
  };
  bank->button = source("button", "click", false, 1.f);
  bank->cityTraffic = source("cityTraffic", "traffic", true, 0.5f);
  bank->fail = source("fail", "fail", false, 1.f);
  bank->menuBG = source("menuBG", "music_menu", true, 0.6f);
  bank->playBG = source("playBG", "music_level", true, 0.5f);
  bank->LevelComplete = source("LevelComplete", "complete", false, 1.f);
  bank->busHorn = source("busHorn", "horn", false, 1.f);
  bank->kidsScream = source("kidsScream", "children", false, 0.9f);
  bank->wiper = source("wiper", "wiper", true, 0.8f);
  bank->indicator = source("indicator", "indicator", false, 0.8f);
  bank->parking = source("parking", "parking", false, 0.9f);
  bank->trainPass = source("trainPass", "train", false, 1.f);
  bank->kidsScream2 = source("kidsScream2", "children", false, 0.9f);

  // ---- Static town.
  GameObject* town = GameObject::Create("Town");
  for (size_t i = 0; i < data->pieces.size(); ++i) {
    const TownPiece& p = data->pieces[i];
    GameObject* g = GameObject::Create(p.mesh->name, town->transform());
    auto* r = g->AddComponent<MeshRenderer>(p.mesh, M[static_cast<size_t>(p.material)]);
    r->isStatic = true;
    r->group = p.kind;
  }
  // The grass under all of it, drawn whole: the sky need not be drawn where it takes the view.
  town->AddComponent<SolidGround>()->ground = {PreloadedLevels::kGrassY, {data->groundMin.x, data->groundMin.z}, {data->groundMax.x, data->groundMax.z}};
  if (!data->occluders.empty()) {
    auto* hiding = town->AddComponent<Occluders>();
    for (const TownSolid& s : data->occluders)
      hiding->boxes.push_back(OccluderBox::Turned(s.centre, s.size, s.yaw, OccluderBox::kNoBottom));
  }
  // The road and the scenery have layers of their own, which the traffic's braking rays do not see.
  const int roadLayer = LayerMask::NameToLayer("Road"), sceneryLayer = LayerMask::NameToLayer("Scenery");
  GameObject* solids = GameObject::Create("TownColliders");
  GameObject* ground = GameObject::Create("Ground", solids->transform());
  ground->layer = roadLayer;
  {
    Vector3 lo = data->groundMin, hi = data->groundMax;
    ground->transform()->set_position({(lo.x + hi.x) * 0.5f, -0.5f, (lo.z + hi.z) * 0.5f});
    auto* box = ground->AddComponent<BoxCollider>();
    box->set_size({hi.x - lo.x, 1.f, hi.z - lo.z});
  }
  for (size_t i = 0; i < data->kerbs.size(); ++i) {
    GameObject* g = GameObject::Create("Kerbs" + std::to_string(i), solids->transform());
    g->layer = roadLayer;
    g->AddComponent<MeshCollider>()->SetMesh(data->kerbs[i].vertices, data->kerbs[i].indices);
  }
  for (const TownSolid& s : data->solids) {
    GameObject* g = Empty(s.name, solids->transform(), s.centre, s.yaw);
    g->layer = sceneryLayer;
    g->AddComponent<BoxCollider>()->set_size(s.size);
  }
  BuildEdgeFence(kit, data->groundMin, data->groundMax, solids->transform());
  for (const Road& r : data->town.roads) {
    std::vector<Vector3> centre;
    std::vector<Vector2> line;
    for (const glm::vec3& q : r.points) {
      centre.push_back(q);
      line.push_back({q.x, q.z});
    }
    parts.roadCentres.push_back(std::move(centre));
    parts.roadLines.push_back(std::move(line));
  }
  parts.laneWidth = data->town.road.laneWidth;

  BuildSceneryMovers(data->town, M[kMatPlain]);
  BuildRailTunnels(kit.signals, data->town);

  // ---- Career levels: 30 roots, inactive until the set-up picks one, and a 31st that stays empty.
  // Only the chosen level is built; the others keep their empty roots, start points and names.
  for (size_t li = 0; li < data->levels.size(); ++li) {
    const LevelData& L = data->levels[li];
    const bool failed = li < data->levelErrors.size() && !data->levelErrors[li].empty();
    const bool built = !failed && chosen.level == static_cast<int>(li) + 1;
    char buf[32];
    std::snprintf(buf, sizeof buf, "Level%02d", L.number);
    GameObject* root = GameObject::Create(L.root.empty() ? buf : L.root);
    std::snprintf(buf, sizeof buf, "LevelObjs%02d", L.number);
    GameObject* objs = GameObject::Create(L.objsRoot.empty() ? buf : L.objsRoot);
    std::snprintf(buf, sizeof buf, "BusPos%02d", L.number);
    GameObject* start = Empty(buf, nullptr, L.busPos.position, L.busPos.yaw);
    if (built) BuildLevel(kit, L, root, objs);
    root->SetActive(false);
    objs->SetActive(false);
    parts.levels.push_back(root);
    parts.levelObjs.push_back(objs);
    parts.busPos.push_back(start);
  }
  // The set-up tries level numbers up to the array's size minus one: a spare last entry lets
  // level 30 be chosen. It holds nothing and is never activated.
  GameObject* spare = GameObject::Create("LevelSpare");
  spare->SetActive(false);
  parts.levels.push_back(spare);

  // ---- Free ride: its transform is the start point; active unless a career level is chosen.
  const LevelData& F = data->freeRide;
  GameObject* free = Empty(F.root.empty() ? "FreeRide" : F.root, nullptr, F.busPos.position, F.busPos.yaw);
  if (chosen.freeRide && data->freeRideError.empty()) {
    BuildCameras(F.cameras, free->transform());
    int k = 0;
    for (const Prop& p : F.obstacles) BuildProp(kit, p, free->transform(), "Obstacle" + std::to_string(++k), false);
    k = 0;
    for (const Prop& p : F.barriers) BuildProp(kit, p, free->transform(), "Barrier" + std::to_string(++k), true);
    BuildSignalsAndCrossings(kit.signals, F, data->town, free->transform(), kit.signalWarning);
    BuildLevelTraffic(F, free->transform(), kit.mats[kMatPlain]);
  }
  parts.freeRide = free;

  // ---- The drop-off pair: one set, hidden until the drop-off.
  GameObject* dropCast = GameObject::Create("DropChars");
  auto* placer = dropCast->AddComponent<DropOffCast>();
  for (int i = 1; i <= 5; ++i) {
    FigureLook look = FigureLookFor(500u + static_cast<unsigned>(i), true);
    GameObject* g = PlaceFigure("dropChar" + std::to_string(i), "", Vec::zero, 0.f, look, dropCast->transform());
    g->SetActive(false);
    placer->chars.push_back(g);
    parts.dropChars.push_back(g);
  }

  follow->Levels = parts.levels;
  follow->LevelObjs = parts.levelObjs;
  follow->busPos = parts.busPos;
  follow->freeRide = parts.freeRide;
  parts.camera = cam;
  parts.follow = follow;
  parts.sounds = bank;
}

}  // namespace game
