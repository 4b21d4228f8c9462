#pragma once
// A video-unlock element of the older screens: after enough watched rewarded videos, one bus is owned.
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/ui/ScreenElements.h"

namespace game {

class WatchToUnlockWeapon : public engine::Behaviour {
  BUSGAME_COMPONENT(WatchToUnlockWeapon)
 public:
  int TotalViews = 3;  // videos still to watch; starts again at the scene's value each visit
  int GunNum = 2;      // bus number (from 1) this element unlocks
  engine::ScreenText* WatchText = nullptr;
  float buildTexPageWidth = 1280.f;
  float buildTexPageHeight = 800.f;

  void Awake() override;
  void Update() override;
  void CheckCount();
  void GuiTextureSizer(engine::ScreenPicture* element, float textureWidth, float textureHeight);
  void OnTap();
  static void RegisterOperations(engine::OperationTable<WatchToUnlockWeapon>& t);

 private:
  void RefreshText();
  // A video outcome may arrive after the scene has gone; the callback checks this first.
  std::shared_ptr<int> alive_;
};

}  // namespace game
