/*
 * Runs the screen's onBack once per Escape press, if set.
 */
#include "game/ui/BackKey.h"

#include "engine/platform/Input.h"

namespace game {

void BackKey::Update() {
  if (onBack && engine::Input::GetKeyDown(engine::KeyCode::Escape)) onBack();
}

}  // namespace game
