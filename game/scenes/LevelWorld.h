#pragma once
// What the loading thread prepares for the level scene: the town and level data read and checked,
// the static town cut into mesh chunks per material, the colliders' shapes and the theme pictures.
// No GL and no scene objects here; BuildLevelWorld turns it into objects on the main thread.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "game/world/LevelData.h"
#include "game/world/LevelSet.h"

namespace game {

// Materials of the town. The first seven are the theme materials in the order of the town data's
// slots (road, junction, bay, crossing, pavement, grass, park); the rest keep their look.
enum TownMat : int {
  kMatRoad = 0, kMatJunction, kMatBay, kMatCrossing, kMatPavement, kMatGrass, kMatPark,
  kMatPaint,     // lane markings and bay lines (vertex colour)
  kMatFacade,    // walls with windows (tinted per building)
  kMatShopfront, // ground floors of shops
  kMatRoof,      // roof tiles (tinted)
  kMatPlain,     // vertex colour only: kerbs, trunks, leaves, cars, rails, poles
  kMatGlow,      // lamp heads
  kMatCarLamp,   // parked cars' head and tail lamps (vertex colour), lit when the level is dark
  kTownMatCount
};

struct TownPiece {
  int material = 0;
  std::shared_ptr<engine::Mesh> mesh;  // world coordinates
  std::string kind;  // what it is part of: "buildings", "trees", "roads"...
};

// A static box collider (buildings, trunks, poles, parked cars).
struct TownSolid {
  std::string name;
  engine::Vector3 centre{0.f};  // box centre
  engine::Vector3 size{1.f};
  float yaw = 0.f;
};

struct TownCollisionMesh {
  std::vector<engine::Vector3> vertices;
  std::vector<int> indices;
};

struct PreloadedLevels {
  bool ok = false;
  std::string error;
  Town town;
  std::vector<LevelData> levels;          // level 1..30 at index 0..29 (empty where it failed or was not read)
  std::vector<std::string> levelErrors;   // why each level cannot be played; "" when it can
  std::vector<bool> levelRead;            // which levels were read
  LevelData freeRide;
  std::string freeRideError;
  bool freeRideRead = false;
  std::vector<TownPiece> pieces;
  std::vector<TownSolid> solids;
  // The buildings' walls as boxes closed on their four sides and at the top by their roofs (open at
  // the bottom), which the renderer leaves out what stands wholly behind.
  std::vector<TownSolid> occluders;
  std::vector<TownCollisionMesh> kerbs;   // pavements with their kerb faces, per chunk
  engine::Vector3 groundMin{0.f}, groundMax{0.f};
  static constexpr float kGrassY = -0.03f;  // the grass drawn over all of groundMin..groundMax, just under the roads
  // Theme texture sets by the order of the data's names: 0 road, 1 pavement, 2 ground.
  std::array<std::shared_ptr<engine::Texture>, 3> normalTextures, snowTextures, countyTextures;
  std::shared_ptr<engine::Texture> facade, shopfront, roof;

  // Holds what a scene placing `pick` needs (or holds nothing because the town failed).
  bool Covers(const WorldPick& pick) const;
};

// The world the level scene will place, from the store ("FreeRide", "SelectLevel"): the chosen
// career level, or the free ride (in free ride, and whenever no career level is chosen, the free
// ride world is the one left active). Main thread only.
WorldPick ChosenWorld();

// Reads assets/town/town.json and the picked worlds of assets/levels/ under `dataDir` and makes the
// geometry (the drawn pieces only when something may draw them: not under a headless renderer).
// `progress` gets 0..1 as the work goes. With a window, the town's pictures are painted
// here: those of the road texture set `roadSet` ("Road" 0, 1 or 2) only, or every set for -1; a
// set painted here is no different from one painted on first use, only ready sooner.
std::shared_ptr<PreloadedLevels> PreloadLevelWorld(const std::string& dataDir,
                                                   const std::function<void(float)>& progress,
                                                   const WorldPick& pick = {}, int roadSet = -1);
// The town's static geometry, chunked; used by PreloadLevelWorld. The parked cars take the town
// car models under `dataDir`/models (plain shapes where one cannot be read). Without `looks`
// (a run that draws nothing) only the colliders are made: no pieces, no car models read.
void BuildTownGeometry(PreloadedLevels& out, const std::function<void(float)>& progress,
                       const std::string& dataDir = "", bool looks = true);

// Traffic signals and railway crossings (game/scenes/LevelSignals.cpp). The lamps glow in their own
// unlit materials; housings, posts, barriers and trains take the town's vertex-colour material.
struct SignalKit {
  std::shared_ptr<engine::Material> plain, paint;
  std::shared_ptr<engine::Material> redLens, greenLens, redHalo, greenHalo;
};
SignalKit MakeSignalKit(std::shared_ptr<engine::Material> plain, std::shared_ptr<engine::Material> paint);
// The warning shown when the bus runs a red light: one screen picture for the scene, hidden.
engine::GameObject* BuildSignalWarning();
// Every signal and crossing of `level`, under `parent`.
void BuildSignalsAndCrossings(const SignalKit& kit, const LevelData& level, const Town& town,
                              engine::Transform* parent, engine::GameObject* warning);

// The tunnels the railway runs out of and into at the ends of the town's line.
void BuildRailTunnels(const SignalKit& kit, const Town& town);
// The aircraft and the balloon over the town (game/scenes/SceneryMovers.cpp).
void BuildSceneryMovers(const Town& town, const std::shared_ptr<engine::Material>& plain);

}  // namespace game
