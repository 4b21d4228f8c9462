/*
 * Switches full screen off and on again once per set of stored preferences, the return being made
 * by a delayed call to EnterFullScreen.
 */
#include "game/services/FullScreenController.h"

#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"

namespace game {
using engine::PlayerPrefs;

void FullScreenController::Awake() {
  if (PlayerPrefs::GetInt("EnableFullScreen") != 0) return;
  engine::Screen::fullScreen = false;
  Invoke("EnterFullScreen", 1.f);
  PlayerPrefs::SetInt("EnableFullScreen", 1);
}

void FullScreenController::EnterFullScreen() { engine::Screen::fullScreen = true; }

}  // namespace game
