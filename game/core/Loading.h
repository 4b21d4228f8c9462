#pragma once
// The loading screen: loads `levelName` in the background and shows how far it has got.
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/ScreenElements.h"

namespace game {

class Loading : public engine::Behaviour {
  BUSGAME_COMPONENT(Loading)
 public:
  // The scene to load next. Kept after the load, so a retry that does not set it reloads the same scene.
  static std::string levelName;

  engine::ScreenPicture* title = nullptr;   // design size 856 x 180
  engine::ScreenPicture* bar_1 = nullptr;   // bar frame, 406 x 20
  engine::ScreenPicture* bar_2 = nullptr;   // bar fill, 17 x 17
  engine::ScreenText* percentage = nullptr;
  std::shared_ptr<engine::AsyncOperation> checkThisForProgress;
  float diff = 0.f;
  float buildTextureWidth = 1280.f;
  float buildTextureHeight = 800.f;

  void Start() override;
  void Update() override;

 private:
  void Fit(engine::ScreenPicture* p, float w, float h) const;
};

}  // namespace game
