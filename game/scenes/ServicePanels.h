#pragma once
// The services layer's pop-ups and panels, built on the start scene's services canvas so they
// survive every scene load: rate, share and crash offers, the more-games panel, the toast and the
// desktop forms of the web views (more games, exit).
#include "engine/core/GameObject.h"

namespace game {
void BuildServicePanels(engine::Transform* canvas);

}  // namespace game
