#pragma once
// The level-complete screen: coin reward, next level unlocked, score from the time left, stars.
#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class LevelcompleteNew : public engine::Behaviour {
  BUSGAME_COMPONENT(LevelcompleteNew)
 public:
  engine::GameObject* star_1 = nullptr;
  engine::GameObject* star_2 = nullptr;
  engine::GameObject* star_3 = nullptr;
  int CurrentLevel = 0;
  int total_Coins = 0;    // reward granted on this visit
  int score_Bonus = 0;    // 500, 1000 or 1500
  int level_Score = 0;    // 1000
  int total_Score = 0;
  engine::UiText* scoreBonus = nullptr;
  engine::UiText* levelScore = nullptr;
  engine::UiText* totalScore = nullptr;
  engine::UiText* totalCoins = nullptr;
  engine::GameObject* LoadingPanelNew = nullptr;

  void Awake() override;
  void Retry();
  void Next();
  void Home();
  void FBShare();
  void WatchVideo();
  void GotoRetry();
  void GotoNext();
  void GotoHome();
  static void RegisterOperations(engine::OperationTable<LevelcompleteNew>& t);
};

}  // namespace game
