#pragma once
// Where each catalogue bus's model lives: assets/models/busNN.gltf (NN = 01..10). An artist's
// glTF of the same name replaces ours; the game finds its parts by the node names of BusModel.
#include <string>

namespace game {

std::string BusModelFile(int index);  // "bus01.gltf" for the first bus
std::string BusModelPath(int index);  // under the game's data folder

}  // namespace game
