#pragma once
// The older level-failed screen: a title naming the cause, a hint, Retry, Home and more games.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/ScreenElements.h"

namespace game {

class LevelFailed : public engine::Behaviour {
  BUSGAME_COMPONENT(LevelFailed)
 public:
  using Picture = engine::ScreenPicture;

  Picture* board = nullptr;
  Picture* retry = nullptr;
  Picture* moreGames = nullptr;
  Picture* home = nullptr;
  engine::ScreenText* text = nullptr;    // hint
  engine::ScreenText* text_2 = nullptr;  // title
  static std::string newText;    // message line; the bus writes the missed pick-up message here
  static std::string newText_2;  // title line
  int randomNumber = 0;
  int randomNumber_2 = 0;
  std::vector<Picture*> allTextures;
  float buildTexPageWidth = 1280.f;
  float buildTexPageHeight = 800.f;

  void Awake() override;
  void Update() override;
  void Positions();
  void GuiTextureSizer(Picture* element, float textureWidth, float textureHeight);

 private:
  void PlaceLines(float titleX, float hintX, float hintY = 0.5f);
  bool leaving_ = false;
};

}  // namespace game
