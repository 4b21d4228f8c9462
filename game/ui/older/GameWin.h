#pragma once
// The older closing board: a last "well done" with more games and home. Nothing in the game opens
// it yet; it reads no taps.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/ScreenElements.h"

namespace game {

class GameWin : public engine::Behaviour {
  BUSGAME_COMPONENT(GameWin)
 public:
  using Picture = engine::ScreenPicture;
  Picture* board = nullptr;
  Picture* moreGames = nullptr;
  Picture* home = nullptr;
  std::vector<Picture*> allTextures;
  float buildTexPageWidth = 1280.f;
  float buildTexPageHeight = 800.f;

  void Awake() override;
  void Positions();
  void TweenLevelComplete();
  void DeTweenLevelComplete();
  void GuiTextureSizer(Picture* element, float textureWidth, float textureHeight);
  static void RegisterOperations(engine::OperationTable<GameWin>& t);
};

}  // namespace game
