/*
 * Turns a zero-based bus index into its model's file name and path: index 0 gives bus01.gltf.
 */
#include "game/vehicle/BusModels.h"

#include <cstdio>

#include "engine/core/Assets.h"

namespace game {

std::string BusModelFile(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "bus%02d.gltf", index + 1);
  return name;
}

std::string BusModelPath(int index) { return engine::Assets::DataPath("models/" + BusModelFile(index)); }

}  // namespace game
