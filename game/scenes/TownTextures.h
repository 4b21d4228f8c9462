#pragma once
// The town's pictures, painted in code: asphalt, snowy and county roads, pavement tiles, grass,
// snow and county ground for the three road themes, and the facades and roofs of the buildings.
// Pure pixel work (no GL), so it runs on the loading thread.
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace game {

// One of the theme textures by the name the town data gives it ("road_normal", "pavement_snow",
// "ground_county", ...), or a facade/roof picture ("facade", "facade_shop", "roof_tiles"). Unknown
// names give a mid-grey picture so nothing is missing on screen.
std::shared_ptr<engine::Texture> MakeTownTexture(const std::string& name, int size = 128);

// Mean colour of a picture (tests and the look check).
void MeanColour(const engine::Texture& t, float& r, float& g, float& b);

}  // namespace game
