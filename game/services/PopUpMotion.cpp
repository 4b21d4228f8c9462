/*
 * Entrance tweens for pop-ups and their buttons; a null object is ignored.
 */
#include "game/services/PopUpMotion.h"

#include "engine/anim/Tween.h"

namespace game {
using engine::Tween;

void SlideIn(engine::GameObject* popUp) {
  if (!popUp) return;
  // The tween ends where the panel stands when it starts, so the resting place is set first.
  popUp->transform()->set_localPosition({0, 0, 0});
  Tween::MoveFrom(popUp, Tween::Hash("y", 1000.f, "time", 0.4f, "islocal", true, "easetype", "spring"));
}

void GrowIn(engine::GameObject* button, float time, float delay) {
  if (!button) return;
  Tween::Stop(button);
  // Likewise the full size, which a stopped tween may have left part-way.
  button->transform()->set_localScale({1, 1, 1});
  Tween::ScaleFrom(button, Tween::Hash("x", 0.f, "y", 0.f, "time", time, "delay", delay, "easetype", "spring"));
}

}  // namespace game
