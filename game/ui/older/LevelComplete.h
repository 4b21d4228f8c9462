#pragma once
// The older level-complete screen: the reward and unlock, the score counted up line by line, one to
// three stars popping in, and the rating prompt after level 3 until it is answered.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/ScreenElements.h"

namespace game {

class LevelComplete : public engine::Behaviour {
  BUSGAME_COMPONENT(LevelComplete)
 public:
  using Picture = engine::ScreenPicture;
  using Text = engine::ScreenText;

  Picture* board = nullptr;
  Picture* retry = nullptr;
  Picture* next = nullptr;
  Picture* home = nullptr;
  Picture* facebook = nullptr;
  Text* scoreBonus = nullptr;
  Text* levelScore = nullptr;
  Text* totalScore = nullptr;
  Text* totalCoins = nullptr;
  int score_Bonus = 0;
  int level_Score = 0;
  int total_Score = 0;
  int total_Coins = 0;
  int score_Bonus_i = 0;
  int level_Score_i = 0;
  int total_Score_i = 0;
  int total_Coins_i = 0;
  Picture* star_1 = nullptr;
  Picture* star_2 = nullptr;
  Picture* star_3 = nullptr;
  Picture* star_Shdw1 = nullptr;
  Picture* star_Shdw2 = nullptr;
  Picture* star_Shdw3 = nullptr;
  Picture* ratePop = nullptr;
  Picture* yes = nullptr;
  Picture* no = nullptr;
  int CurrentLevel = 0;
  std::vector<Picture*> allTextures;
  float buildTexPageWidth = 1280.f;
  float buildTexPageHeight = 800.f;

  static constexpr const char* kStorePage = "market://details?id=com.quillon.coachvale";

  void Awake() override;
  void Update() override;
  void Positions();
  void TweenLevelComplete();
  void GuiTextureSizer(Picture* element, float textureWidth, float textureHeight);
  static void RegisterOperations(engine::OperationTable<LevelComplete>& t);

 private:
  std::vector<Picture*> Stars() const { return {star_1, star_2, star_3}; }
  void ShowStars(bool show);
  void PopStar(Picture* star, float delay);
  // A star is drawn at its own size plus its scale in screen fractions, about its centre, so the
  // scale move shrinks it onto its place.
  void ApplyStarScale();
  std::vector<engine::Rect> starRest_;
  bool leaving_ = false;
};

}  // namespace game
