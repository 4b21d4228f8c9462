#pragma once
// The level camera: when the scene is created it turns the stored choices into the concrete level
// (career theme, level or free-ride world, bus body, road textures, sky and weather); on its first
// frame it places the bus, records "CurrentLevel" and finds the bays and camera anchors of the active
// level; afterwards it follows the bus in one of six camera modes.
#include <array>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Operations.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace game {

class ParkingTrigger;
class ParkingTrigger2;

// Sun, ambient and fog for each "SkyBox" value; the scene fills it (not part of the stored choices).
struct WeatherLook {
  engine::Color sunColor{1.f, 0.95f, 0.85f};
  float sunIntensity = 1.f;
  engine::Vector3 sunEuler{50.f, 30.f, 0.f};
  engine::Color ambient{0.4f, 0.4f, 0.45f};
  bool fog = false;
  engine::Color fogColor{0.6f, 0.6f, 0.65f};
  float fogStart = 60.f, fogEnd = 320.f;
  float shadowStrength = 0.6f;  // clouds soften the sun's shadows
};

class SmoothFollow : public engine::Behaviour {
  BUSGAME_COMPONENT(SmoothFollow)
 public:
  engine::Transform* target = nullptr;
  float distance = 10.f;
  float height = 5.f;
  float heightDamping = 2.f;
  float rotationDamping = 3.f;
  int CamSwitcher = 0;
  bool isCamMode = false;
  ParkingTrigger* pr = nullptr;
  ParkingTrigger2* pr2 = nullptr;
  ParkingTrigger* pr3 = nullptr;
  ParkingTrigger2* pr4 = nullptr;
  engine::GameObject* camLocation1 = nullptr;
  engine::GameObject* camLocation2 = nullptr;
  engine::GameObject* camLocation3 = nullptr;
  engine::GameObject* camLocation4 = nullptr;
  engine::GameObject* camLocation5 = nullptr;
  std::vector<engine::GameObject*> Levels;
  std::vector<engine::GameObject*> busPos;
  std::vector<engine::GameObject*> buses;
  std::vector<engine::GameObject*> LevelObjs;
  std::vector<std::shared_ptr<engine::Material>> matForSnowNormal;   // 7
  std::vector<std::shared_ptr<engine::Texture>> snowTextures;        // 3
  std::vector<std::shared_ptr<engine::Texture>> normalTextures;      // 3
  std::vector<std::shared_ptr<engine::Texture>> countyTextures;      // 3
  engine::GameObject* freeRide = nullptr;
  std::vector<engine::Sky> skyBox;                                   // 4
  engine::GameObject* snowParticles = nullptr;
  engine::GameObject* rainParticles = nullptr;
  int randomThemes = 0;

  // The scene's light for each sky (beyond the stored choices: how each weather is lit).
  engine::Light* sun = nullptr;
  std::array<WeatherLook, 4> weatherLooks{};

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void CameraSwitcher();

  static void RegisterOperations(engine::OperationTable<SmoothFollow>& t);
  // The "Road" texture set the set-up will dress the roads with if the level scene started now
  // (the next career theme's, or the free ride's stored choice), so a loader can make that set
  // ready first. Reads the store only.
  static int RoadForNextStart();
  // The same for the "SkyBox" weather (0 rain, 1 snow, 2 clear day, 3 clear evening).
  static int SkyForNextStart();
  // Whether the weather of that "SkyBox" is drawn in fog (rain and snow are).
  static bool FoggySky(int sky) { return sky == 0 || sky == 1; }

  // The chase camera stays out of buildings: a cast from the bus's roof to where the camera would
  // be pulls the camera in to just before whatever is in the way, and it eases back out after.
  float chaseClearance = 0.5f;  // metres kept in front of what the cast hit
  float chaseNearest = 4.f;     // the closest the camera comes to the bus's roof
  float chaseRelax = 2.f;       // rate of easing back out, per second
  // The reach the chase camera has now (what the last cast allowed, eased), metres from the roof.
  float chaseReach() const { return chaseReach_; }

 private:
  engine::Vector3 KeepOutOfScenery(engine::Vector3 wanted);
  float chaseReach_ = 1e9f;
  void ChooseCareerTheme();
  void ActivateLevel();
  void ShowBus();
  void DressRoads();
  void DressSky();
  void ModeFromSelection();
};

// Optional companion: drives the rig's target and distance from its own fields.
class CamManager : public engine::Behaviour {
  BUSGAME_COMPONENT(CamManager)
 public:
  SmoothFollow* cameraScript = nullptr;
  float dist = 10.f;
  engine::GameObject* target = nullptr;

  void Start() override;
  void Update() override;
};

// Marks a camera anchor that rides with the bus (cockpit and side views): on its first frame the rig
// hangs it on the bus with its authored local pose.
class BusFrameAnchor : public engine::Behaviour {
  BUSGAME_COMPONENT(BusFrameAnchor)
 public:
  engine::Vector3 localPosition{0.f};
  engine::Vector3 localEuler{0.f};
};

// The pick-up view's anchor ("CamLocation1"), which the rig also glides to for the first seconds in
// the drop-off bay: once the bus stands in both drop-off volumes, it moves to the drop-off view
// ("CamLocation2"), so those seconds show the bus and the children leaving it, not the pick-up.
class BayViewAnchor : public engine::Behaviour {
  BUSGAME_COMPONENT(BayViewAnchor)
 public:
  ParkingTrigger* dropA = nullptr;   // "Trigger3"
  ParkingTrigger2* dropB = nullptr;  // "Trigger4"
  engine::GameObject* dropView = nullptr;
  bool moved = false;
  void Update() override;
};

}  // namespace game
