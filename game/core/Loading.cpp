/*
 * Starts a background load of the scene named in levelName and turns its progress into a bar and a
 * percentage. Start must size the bar frame first, since the fill in Update is measured against
 * that width.
 */
#include "game/core/Loading.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "game/services/AdController.h"

namespace game {
using namespace engine;

std::string Loading::levelName = "";

void Loading::Fit(ScreenPicture* p, float w, float h) const {
  if (!p) return;
  p->pixelInset = {0, 0, w / buildTextureWidth * static_cast<float>(Screen::width),
                   h / buildTextureHeight * static_cast<float>(Screen::height)};
}

void Loading::Start() {
  Fit(title, 856, 180);
  Fit(bar_1, 406, 20);
  Fit(bar_2, 17, 17);
  checkThisForProgress = SceneManager::LoadSceneAsync(levelName);
  if (!checkThisForProgress) {
    // A target that is not a scene of the game would leave the player here for good: go to the menu.
    Log::Error("Loading: cannot load \"" + levelName + "\"; opening the menu instead");
    SceneManager::LoadScene(1);
  }
  // The frame's width after scaling is the length of a full bar. On a 1280 pixel wide screen it is
  // 406.
  diff = bar_1 ? bar_1->pixelInset.width : 0.f;
  if (percentage) percentage->fontSize = Screen::width / 30;
  if (AdController::instance) AdController::instance->ShowMediumBanner();
}

void Loading::Update() {
  if (!checkThisForProgress) return;
  float p = checkThisForProgress->progress();
  char buf[48];
  std::snprintf(buf, sizeof buf, "Progress: %g", static_cast<double>(p));
  Log::Write(buf);
  if (checkThisForProgress->isDone()) return;
  // The added 0.1 makes a progress of 0.9 read as full. At 0.5 the fill is 0.6 of diff, 243.6 of
  // 406 pixels, and the text says 60%.
  if (bar_2) bar_2->pixelInset.width = (p + 0.1f) * diff;
  if (percentage) percentage->text = std::to_string(Mathf::RoundToInt((p + 0.1f) * 100.f)) + "%";
}

}  // namespace game
