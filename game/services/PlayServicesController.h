#pragma once
// Signs the player in to the leaderboard service, submits scores, unlocks the level achievements
// and opens the leaderboard and achievement pages. The client is the local leaderboard of this
// build unless another is put in.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "game/services/LocalServices.h"

namespace game {

class PlayServicesController : public engine::Behaviour {
  BUSGAME_COMPONENT(PlayServicesController)
 public:
  static PlayServicesController* instance;
  std::vector<int> UnlockAchievementsInLvls;  // set in the scene; entry n unlocks slot n
  std::array<std::string, 10> AchievementIds;  // filled at start from the settings
  bool IsCheckedSignIn = false;

  PlayServicesController();
  ~PlayServicesController() override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void CheckAutoSignIn();
  void SignIn();
  void SignInCallback(bool success);
  void ShowLeaderBoards();
  void ShowAchievements();
  void Check_UnlockAchievement(int LvlNo);
  void SubmitScoreToLB(int score);

  LeaderboardClient* client() const { return client_.get(); }
  void SetClient(std::unique_ptr<LeaderboardClient> c) { client_ = std::move(c); }
  bool signedIn() const { return client_ && client_->authenticated(); }

  static void RegisterOperations(engine::OperationTable<PlayServicesController>& t);

 private:
  void FillAchievementIds();
  std::unique_ptr<LeaderboardClient> client_;
};

}  // namespace game
