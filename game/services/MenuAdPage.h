#pragma once
// The maker's menu picture advert, shown once on the first menu visit that has a picture.
#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class MenuAdPage : public engine::Behaviour {
  BUSGAME_COMPONENT(MenuAdPage)
 public:
  static MenuAdPage* instance;
  engine::UiImage* MenuAdImg = nullptr;
  engine::GameObject* CloseBtn = nullptr;

  void Awake() override;
  void OnDestroy() override;
  void Open();
  void showMenuAd();
  void SetMenuAdTexture();
  void MenuAdClick();
  void Close();
  static void RegisterOperations(engine::OperationTable<MenuAdPage>& t);
};

}  // namespace game
