#pragma once
// The in-game pages of the local leaderboard and achievements, opened by the menu's buttons
// through PlayServicesController. They live on the services canvas and cover the screen until
// closed.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class LeaderboardPage : public engine::Behaviour {
  BUSGAME_COMPONENT(LeaderboardPage)
 public:
  static LeaderboardPage* instance;
  engine::UiText* TotalText = nullptr;
  engine::UiText* BestText = nullptr;
  std::vector<engine::UiText*> LevelRows;  // one per level, level 1 first

  void Awake() override;
  void OnDestroy() override;
  void Open();
  void Close();
  bool showing() const { return gameObject()->activeInHierarchy(); }
  static void RegisterOperations(engine::OperationTable<LeaderboardPage>& t);
};

class AchievementsPage : public engine::Behaviour {
  BUSGAME_COMPONENT(AchievementsPage)
 public:
  static AchievementsPage* instance;
  struct Row {
    engine::UiText* title = nullptr;
    engine::UiText* detail = nullptr;
    engine::UiImage* badge = nullptr;  // lit when unlocked
  };
  std::vector<std::string> Titles;  // one per achievement, in order
  std::vector<Row> Rows;
  engine::UiText* Summary = nullptr;

  void Awake() override;
  void OnDestroy() override;
  void Open();
  void Close();
  bool showing() const { return gameObject()->activeInHierarchy(); }
  static void RegisterOperations(engine::OperationTable<AchievementsPage>& t);
};

}  // namespace game
