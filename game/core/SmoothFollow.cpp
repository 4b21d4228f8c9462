/*
 * Sets up the driving scene from the stored choices and then moves the camera. Awake picks the
 * theme, level, bus, roads and sky; Start places the bus, finds the parking stops and camera
 * anchors, and puts the camera behind the bus. From then on Update decides the view number in
 * CamSwitcher from the stops and the player's choice, and LateUpdate moves the camera to suit it.
 * The chase view also passes through KeepOutOfScenery, which shortens its reach when something
 * large is in the way. Two small helpers move a camera anchor and feed the rig from outside.
 */
#include "game/core/SmoothFollow.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Collider.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/InGameManager.h"
#include "game/world/ParkingTrigger.h"

namespace game {
using namespace engine;

namespace {

bool Active(const GameObject* g) { return g && g->activeInHierarchy(); }
void SetActive(GameObject* g, bool on) {
  if (g) g->SetActive(on);
}

struct Chase {
  float distance, height;
};
// Chase distance and height per bus, so the longer buses stay in the frame.
constexpr Chase kChase[10] = {{30, 10}, {27, 10}, {26, 9}, {30, 10}, {30, 8},
                              {31, 9},  {29, 9},  {24, 9}, {30, 10}, {25, 9}};

// Career theme t -> "SkyBox", "Road".
constexpr int kThemeSky[4] = {0, 1, 2, 3};
constexpr int kThemeRoad[4] = {0, 1, 2, 0};
// Each career start moves one step along the cycle 1, 2, 3, 0, 1, ...
int NextCareerTheme(int t) { return t > 2 ? 0 : t + 1; }

}  // namespace

// Invoke finds the method by this text, so the name here and the one used in Update must stay the
// same.
void SmoothFollow::RegisterOperations(OperationTable<SmoothFollow>& t) {
  t.Add("CameraSwitcher", &SmoothFollow::CameraSwitcher);
}

// ------------------------------------------------------------------------------------ set-up

void SmoothFollow::Awake() {
  // The theme comes first because it writes the "SkyBox" and "Road" values that DressRoads and
  // DressSky read. ShowBus sets the distance and height that Start needs.
  ChooseCareerTheme();
  ActivateLevel();
  ShowBus();
  DressRoads();
  DressSky();
}

// Steps the stored theme on and saves it, so calling this twice for one start would skip a theme.
// A stored 3 wraps to 0, which gives sky 0 and road 0. Outside career mode the stored sky and road
// stay as they are.
void SmoothFollow::ChooseCareerTheme() {
  if (PlayerPrefs::GetInt("FreeRide") != 0) return;
  const int t = NextCareerTheme(PlayerPrefs::GetInt("RandomTheme"));
  PlayerPrefs::SetInt("RandomTheme", t);
  randomThemes = t;
  if (t >= 0 && t <= 3) {
    PlayerPrefs::SetInt("SkyBox", kThemeSky[t]);
    PlayerPrefs::SetInt("Road", kThemeRoad[t]);
  }
}

// Works out the same step as ChooseCareerTheme without storing it, so asking ahead does not
// advance the cycle. The two must change together.
int SmoothFollow::SkyForNextStart() {
  if (PlayerPrefs::GetInt("FreeRide") == 0) {
    const int t = NextCareerTheme(PlayerPrefs::GetInt("RandomTheme"));
    if (t >= 0 && t <= 3) return kThemeSky[t];
  }
  return PlayerPrefs::GetInt("SkyBox");
}

int SmoothFollow::RoadForNextStart() {
  if (PlayerPrefs::GetInt("FreeRide") == 0) {
    const int t = NextCareerTheme(PlayerPrefs::GetInt("RandomTheme"));
    if (t >= 0 && t <= 3) return kThemeRoad[t];
  }
  return PlayerPrefs::GetInt("Road");
}

void SmoothFollow::ActivateLevel() {
  const int selected = PlayerPrefs::GetInt("SelectLevel");
  const bool free = PlayerPrefs::GetInt("FreeRide") == 1;
  const bool career = PlayerPrefs::GetInt("FreeRide") == 0;
  for (size_t n = 1; n + 1 <= Levels.size(); ++n) {
    if (selected != static_cast<int>(n)) continue;
    // Level numbers start at 1 and the lists at 0. LevelObjs may be shorter than Levels; a missing
    // entry becomes null, which SetActive ignores.
    GameObject* objs = n - 1 < LevelObjs.size() ? LevelObjs[n - 1] : nullptr;
    if (career) {
      SetActive(Levels[n - 1], true);
      SetActive(objs, true);
      SetActive(freeRide, false);
    } else if (free) {
      SetActive(freeRide, true);
      SetActive(Levels[n - 1], false);
      SetActive(objs, false);
    }
  }
}

// Exactly the bus whose index matches is switched on. An index outside 0 to 9 leaves distance and
// height at their earlier values.
void SmoothFollow::ShowBus() {
  const int bus = PlayerPrefs::GetInt("SelectBus");
  for (size_t j = 0; j < buses.size(); ++j) SetActive(buses[j], static_cast<int>(j) == bus);
  if (bus >= 0 && bus < 10) {
    distance = kChase[bus].distance;
    height = kChase[bus].height;
  }
}

void SmoothFollow::DressRoads() {
  const std::vector<std::shared_ptr<Texture>>* set = nullptr;
  switch (PlayerPrefs::GetInt("Road")) {
    case 0: set = &normalTextures; break;
    case 1: set = &snowTextures; break;
    case 2: set = &countyTextures; break;
    default: return;
  }
  auto tex = [set](size_t i) { return i < set->size() ? (*set)[i] : nullptr; };
  // Seven road materials share three textures: slots 0 to 3 take the first, slot 4 the second, and
  // slots 5 and 6 the third. An index past the end of the set gives a null texture.
  static constexpr size_t kTextureOfMaterial[7] = {0, 0, 0, 0, 1, 2, 2};
  for (size_t m = 0; m < matForSnowNormal.size() && m < 7; ++m)
    if (matForSnowNormal[m]) matForSnowNormal[m]->SetTexture(tex(kTextureOfMaterial[m]));
}

void SmoothFollow::DressSky() {
  const int s = PlayerPrefs::GetInt("SkyBox");
  // An unknown sky leaves the scene's own weather and light alone and keeps the index into
  // weatherLooks within 0 to 3.
  if (s < 0 || s > 3) return;
  if (static_cast<size_t>(s) < skyBox.size()) RenderSettings::skybox = skyBox[static_cast<size_t>(s)];
  SetActive(snowParticles, s == 1);
  SetActive(rainParticles, s == 0);
  // How the chosen weather is lit.
  const WeatherLook& w = weatherLooks[static_cast<size_t>(s)];
  if (sun) {
    sun->color = w.sunColor;
    sun->intensity = w.sunIntensity;
    sun->shadowStrength = w.shadowStrength;
    sun->transform()->set_eulerAngles(w.sunEuler);
  }
  RenderSettings::ambientLight = w.ambient;
  RenderSettings::fog = w.fog;
  RenderSettings::fogMode = FogMode::Linear;
  RenderSettings::fogColor = w.fogColor;
  RenderSettings::fogStartDistance = w.fogStart;
  RenderSettings::fogEndDistance = w.fogEnd;
}

void SmoothFollow::Start() {
  if (GameObject* bus = GameObject::FindWithTag("Player")) target = bus->transform();
  // The bus is moved before the camera is placed at the end of Start, which measures from the
  // bus's new position.
  if (target && Active(freeRide)) {
    target->set_position(freeRide->transform()->position());
    target->set_rotation(freeRide->transform()->rotation());
  }
  for (size_t i = 0; i < Levels.size() && i < 30; ++i) {
    if (!Active(Levels[i])) continue;
    if (target && i < busPos.size() && busPos[i]) {
      target->set_position(busPos[i]->transform()->position());
      target->set_rotation(busPos[i]->transform()->rotation());
    }
    // The first active level decides: index 4 is stored as level 5, and the search ends there.
    PlayerPrefs::SetInt("CurrentLevel", static_cast<int>(i) + 1);
    break;
  }
  if (!Active(freeRide)) {
    auto stop = [](const char* name) -> ParkingTrigger* {
      GameObject* g = GameObject::Find(name);
      return g ? g->GetComponent<ParkingTrigger>() : nullptr;
    };
    pr = stop("Trigger1");
    // The second and fourth stops must be of the derived type. A missing object or another type
    // gives null, which Update treats as not stopped.
    pr2 = dynamic_cast<ParkingTrigger2*>(stop("Trigger2"));
    pr3 = stop("Trigger3");
    pr4 = dynamic_cast<ParkingTrigger2*>(stop("Trigger4"));
  }
  GameObject** anchors[5] = {&camLocation1, &camLocation2, &camLocation3, &camLocation4, &camLocation5};
  for (int i = 0; i < 5; ++i) {
    *anchors[i] = GameObject::Find("CamLocation" + std::to_string(i + 1));
    // Cockpit and side views ride with the bus.
    if (GameObject* a = *anchors[i]; a && target)
      if (auto* onBus = a->GetComponent<BusFrameAnchor>()) {
        // Attached to the bus first, so the offsets set next are read in the bus's own space and
        // turn with it.
        a->transform()->SetParent(target, false);
        a->transform()->set_localPosition(onBus->localPosition);
        a->transform()->set_localEulerAngles(onBus->localEuler);
        // The cockpit view sits at the driver's eye of this bus, where the bus has one: inside the
        // cab whatever its length, with the bonnet in view over the dashboard.
        if (a == camLocation3)
          if (Transform* eye = target->Find("DriverEye")) {
            a->transform()->set_localPosition(eye->localPosition());
            a->transform()->set_localRotation(eye->localRotation());
          }
        // The side views stand at the chase height (the rig's rule), so they look down from there
        // at the middle of the bus: the bus sits mid-screen, above the dashboard, not under it.
        if (a == camLocation4 || a == camLocation5) {
          Vector3 from{onBus->localPosition.x, height, onBus->localPosition.z};
          // Aims at a point 1.5 above the bus's origin. The length check below skips the turn when
          // the anchor sits on that very point, where there is no direction to look in.
          Vector3 look = Vector3(0.f, 1.5f, 0.f) - from;
          if (glm::length(look) > 1e-3f) a->transform()->set_localRotation(Quat::LookRotation(glm::normalize(look)));
        }
      }
  }
  // Start behind the bus rather than gliding in from wherever the scene left the camera.
  if (target) {
    // Height comes from the bus's position and not from its slope. With distance 30 and height 10,
    // a level bus at the origin facing +z puts the camera at (0, 10, -30).
    Vector3 back = target->position() - target->forward() * distance;
    transform()->set_position({back.x, target->position().y + height, back.z});
    transform()->LookAt(target);
  }
}

// ------------------------------------------------------------------------------------ camera

void SmoothFollow::CameraSwitcher() { CamSwitcher = 2; }

// Views 0 and 2 are missing here because the parking sequence uses them, so the player's choices
// 0, 1, 2, 3 become views 1, 3, 4, 5. Another value keeps the current view.
void SmoothFollow::ModeFromSelection() {
  switch (InGameManager::camSelection) {
    case 0: CamSwitcher = 1; break;
    case 1: CamSwitcher = 3; break;
    case 2: CamSwitcher = 4; break;
    case 3: CamSwitcher = 5; break;
    default: break;
  }
}

void SmoothFollow::Update() {
  if (Active(freeRide)) {
    ModeFromSelection();
    return;
  }
  // The first pair of stops reports through stopped, the second through stopped2. Having both of a
  // pair set brings up view 0; with just one set, the last view stays and the player's choice is
  // not applied.
  const bool a = pr && pr->stopped;
  const bool b = pr2 && pr2->stopped;
  const bool c = pr3 && pr3->stopped2;
  const bool d = pr4 && pr4->stopped2;
  if (a && b) {
    CamSwitcher = 0;
    return;
  }
  // isCamMode lets this run once. Without it, each frame would set view 0 again and queue another
  // call, and the change to view 2 after 3 seconds would not last.
  if (c && d && !isCamMode) {
    CamSwitcher = 0;
    isCamMode = true;
    Invoke("CameraSwitcher", 3.f);
    return;
  }
  if (a) return;
  if (!b && !c && !d) ModeFromSelection();
}

// Runs after the Update calls of the frame, so CamSwitcher is already settled. Heading and height
// are eased from where the camera is now, so switching to the chase view starts from the previous
// view's pose.
void SmoothFollow::LateUpdate() {
  if (!target || target->gameObject()->destroyed()) return;
  Transform* me = transform();
  const float dt = Time::deltaTime;
  const float wantedHeading = target->eulerAngles().y;
  const float wantedHeight = target->position().y + height;
  const float heading = Mathf::LerpAngle(me->eulerAngles().y, wantedHeading, rotationDamping * dt);
  const float currentHeight = Mathf::Lerp(me->position().y, wantedHeight, heightDamping * dt);
  const Quaternion headingRotation = Quat::Euler(0.f, heading, 0.f);

  // Covers a share dt of the remaining gap per frame: at 0.02 seconds that is 2 percent, so the
  // camera slows as it nears the anchor.
  auto glide = [&](GameObject* anchor) {
    if (!anchor) return;
    me->set_position(Vec::Lerp(me->position(), anchor->transform()->position(), dt));
    me->set_rotation(Quat::Slerp(me->rotation(), anchor->transform()->rotation(), dt));
  };
  // Takes the anchor's place and rotation at once but keeps the eased height, which softens bumps
  // in the side views.
  auto atHeight = [&](GameObject* anchor) {
    if (!anchor) return;
    Vector3 p = anchor->transform()->position();
    me->set_position({p.x, currentHeight, p.z});
    me->set_rotation(anchor->transform()->rotation());
  };
  switch (CamSwitcher) {
    case 0: glide(camLocation1); break;
    case 1: {
      // Steps back along the eased heading, so the camera swings round behind a turning bus with a
      // lag. The height is replaced afterwards, and LookAt comes last because it depends on the
      // final position.
      Vector3 p = target->position() - (headingRotation * Vec::forward) * distance;
      p.y = currentHeight;
      me->set_position(KeepOutOfScenery(p));
      me->LookAt(target);
      break;
    }
    case 2: glide(camLocation2); break;
    case 3:
      if (camLocation3) {
        me->set_position(camLocation3->transform()->position());
        me->set_rotation(camLocation3->transform()->rotation());
      }
      break;
    case 4: atHeight(camLocation4); break;
    case 5: atHeight(camLocation5); break;
    default: break;
  }
}

// Returns a point on the line from the roof to the wanted position, pulled in when the view is
// blocked. The reach is remembered in chaseReach_ between frames, so this should run once per
// frame.
Vector3 SmoothFollow::KeepOutOfScenery(Vector3 wanted) {
  // From the roof of the bus (its own body and every trigger are not in the way) to the camera.
  Rigidbody* own = target->GetComponentInParent<Rigidbody>();
  Vector3 roof = target->position() + target->up() * 3.f;
  Vector3 ray = wanted - roof;
  float full = glm::length(ray);
  if (full < 1e-3f) return wanted;
  Vector3 dir = ray / full;
  float allowed = full;
  // The ray goes chaseClearance past the camera, so a wall just behind it also counts.
  for (const RaycastHit& h : Physics::RaycastAll(roof, dir, full + chaseClearance, Physics::DefaultRaycastLayers,
                                                 QueryTriggerInteraction::Ignore)) {
    if (own && h.rigidbody == own) continue;
    if (h.collider && h.collider->gameObject()->CompareTag("Player")) continue;
    // Lamp posts and tree trunks flick past the view; only something the size of a wall blocks it.
    if (auto* box = dynamic_cast<BoxCollider*>(h.collider)) {
      Vector3 s = box->size() * box->transform()->lossyScale();
      // Height is left out of the test: a post 0.3 wide, 6 high and 0.3 deep is ignored, while a
      // wall 0.3 thick and 10 long still blocks. Colliders that are not boxes are not measured and
      // do block.
      if (std::fabs(s.x) < 1.f && std::fabs(s.z) < 1.f) continue;
    }
    // Stops short of the hit by the clearance, but no nearer than chaseNearest, or the full length
    // if that is shorter. With a clearance of 0.5 and a nearest of 4, a hit at 12 allows 11.5 and
    // a hit at 3 allows 4.
    allowed = std::max(std::min(chaseNearest, full), h.distance - chaseClearance);
    break;
  }
  // In at once, out gently, so the view does not jump back as the bus clears a corner.
  if (allowed < chaseReach_)
    chaseReach_ = allowed;
  else
    chaseReach_ = Mathf::Lerp(chaseReach_, allowed, chaseRelax * Time::deltaTime);
  chaseReach_ = std::min(chaseReach_, full);
  return roof + dir * chaseReach_;
}

void BayViewAnchor::Update() {
  // Waits until both drop stops report stopped2, then copies the pose of dropView a single time.
  // The moved flag means later changes to dropView are not followed.
  if (moved || !dropA || !dropB || !dropView || !dropA->stopped2 || !dropB->stopped2) return;
  transform()->set_position(dropView->transform()->position());
  transform()->set_rotation(dropView->transform()->rotation());
  moved = true;
}

// ------------------------------------------------------------------------------------ CamManager

void CamManager::Start() { cameraScript = GetComponent<SmoothFollow>(); }

void CamManager::Update() {
  if (!cameraScript) return;
  // Overwrites the rig's target, distance and height each frame, so the values ShowBus took from
  // the table do not last while this runs. A dist of 30 gives a height of 10. With no target, the
  // rig's LateUpdate leaves the camera where it is.
  cameraScript->target = target ? target->transform() : nullptr;
  cameraScript->distance = dist;
  cameraScript->height = dist / 3.f;
}

}  // namespace game
