#pragma once
// The level scene "Levels": a root for every career level and the free-ride world (only the chosen
// one filled in), the buses, the camera rig, the session controller with its head-up display, and
// the pause screen. Three builders make it, in this order, each filling its part of LevelSceneParts
// for the ones after it:
//   BuildLevelWorld   (game/scenes/LevelWorld.cpp)   town, level roots, free ride, sound bank, camera rig
//   BuildPlayerBuses  (game/scenes/LevelBuses.cpp)   the ten buses and the on-screen driving controls
//   BuildLevelSession (game/scenes/LevelSession.cpp) session controller, HUD, tutorial, pause screen
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "game/world/LevelSet.h"

namespace game {

class SmoothFollow;
class Sounds;
class InGameManager;

struct LevelSceneParts {
  // World.
  engine::GameObject* camera = nullptr;          // the level camera, tagged "MainCamera"
  SmoothFollow* follow = nullptr;                // set-up and camera rig on the camera
  std::vector<engine::GameObject*> levels;       // career level roots by level number - 1
  std::vector<engine::GameObject*> levelObjs;    // extra objects of each career level
  std::vector<engine::GameObject*> busPos;       // start point of each career level
  engine::GameObject* freeRide = nullptr;        // the free-ride world (its transform is the start point)
  Sounds* sounds = nullptr;                      // the level's sound bank
  // dropChar1..dropChar5: one set for the scene, moved to the active level's drop-off on the first
  // frame (the bus's drop-off fields point at these).
  std::vector<engine::GameObject*> dropChars;
  // The town's lanes (traffic keeps right), where a bus that came to grief is put back.
  std::vector<std::vector<engine::Vector3>> roadCentres;
  float laneWidth = 3.5f;
  // Buses.
  std::vector<engine::GameObject*> buses;        // bus bodies by "SelectBus" 0 to 9
  engine::GameObject* mobileController = nullptr;  // on-screen driving controls
  // The town's road centrelines (world x, z), for the minimap.
  std::vector<std::vector<engine::Vector2>> roadLines;
  // Session.
  InGameManager* session = nullptr;
};

void BuildLevelsScene(engine::Scene& scene, const std::shared_ptr<void>& preloaded);
// The loading thread's work for the level scene: the town and only the world the store chose, and
// with a window the pictures of the road set it will wear (see PreloadLevelWorld); the models the
// scene places, with bus `bus` ("SelectBus") among them.
std::shared_ptr<void> PreloadLevelsScene(const std::function<void(float)>& progress, const WorldPick& pick,
                                         int roadSet = -1, int bus = -1);
// Reads the choice on the main thread when the background load starts and hands it to the above.
engine::ScenePreload StartLevelsPreload();

void BuildLevelWorld(LevelSceneParts& parts, const std::shared_ptr<void>& preloaded);
void BuildPlayerBuses(LevelSceneParts& parts);
void BuildLevelSession(LevelSceneParts& parts);

}  // namespace game
