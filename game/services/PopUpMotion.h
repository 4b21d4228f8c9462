#pragma once
// The slide-in shared by the pop-ups: the panel drops from 1000 units above into place, and a close
// button may grow in after a delay.
#include "engine/core/GameObject.h"

namespace game {

// Puts `popUp` at local position zero and tweens it from "y" 1000 in 0.4 s, "spring".
void SlideIn(engine::GameObject* popUp);
// Stops the button's tweens, sets its scale to 1 and grows it from 0 in `time` after `delay`.
void GrowIn(engine::GameObject* button, float time, float delay);

}  // namespace game
