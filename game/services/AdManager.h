#pragma once
// The services object: lives from the start scene for the whole run, opens the menu after start-up,
// and (with the page actions) decides about adverts and pop-ups at every page change.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Texture.h"

namespace game {

class AdManager : public engine::Behaviour {
  BUSGAME_COMPONENT(AdManager)
 public:
  enum class PageType { Menu = 0, LvlSelection = 1, Upgrade = 2, InGame = 3, AdRequest = 4, LC = 5, LF = 6, PreLF = 7 };
  enum class RewardType { WelcomeGift = 0, Coins = 1, DoubleCoins = 2, Resume = 3, WatchVideoAgain = 4 };
  enum class RewardDescType { WelcomeGift = 0, WatchVideo = 1, Sharing = 2, Rating = 3, Notification = 4, Other = 5 };
  enum class GameCategory { Driving = 0, Simulation = 1, Action = 2, Racing = 3, Casual = 4, Tapping = 5, Match3 = 6, Other = 7 };
  using RewardVideoCallback = std::function<void(bool rewarded)>;

  static AdManager* instance;

  // Fields, in declaration order; the start scene fills the ones marked "from the scene".
  engine::GameObject* Loading = nullptr;  // the start scene's full-screen loading panel
  GameCategory Game_Category = GameCategory::Driving;
  float menuAdDelay = 1.f;
  std::string AllCommonUrl;
  std::vector<int> RatingPopInLevels;
  std::vector<int> SharingPopInLevels;
  std::string ShareUrl;
  bool IsMenuAdOpened = false;
  float PopUpDelayTime = 1.f;
  int AdIndexAtRAdsList = -1;
  int AdIndexAtVideoRAdsList = -1;
  int WelcomeGiftReward = 0;
  int RewardToWatchAnotherVideo = 0;
  std::string RateDesc;
  std::string ShareDesc;
  std::vector<int> AdInPages{1, 0, 0, 4, 0, 6};
  std::vector<int> RotationAdsList{1, 2, 3};
  std::vector<int> RotationVideoAdsList{1, 2, 3};
  int AdDelay = 90;
  float LcAdDelay = 0.f;
  float LfAdDelay = 0.f;
  float PreLfAdDelay = 0.f;
  float LsAdDelay = 0.f;
  float UpgradeAdDelay = 0.f;
  int RateCoins = 0;
  int ShareCoins = 0;
  int VideoRewardCoins = 0;
  RewardType VideoRewardType = RewardType::WelcomeGift;
  float LastAdShownTime = 0.f;
  std::shared_ptr<engine::Texture> menuAdImg;
  std::string MenuAdImgLink, MenuAdLinkTo, MgLink, ExitLink;
  bool IsMenuLoaded = false;
  std::string MenuAdUrl;
  std::vector<std::shared_ptr<engine::Texture>> MgImgList;
  std::vector<std::string> MgImgLinkList, MgLinkToList;
  RewardVideoCallback RewardSuccessEvent;
  int RotationAdCheckCount = 0;
  int RotationVideoAdCheckCount = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;

  void LoadFirstScene();
  engine::Routine OpenMenuScene(float waitTime, bool IsFromXml);
  void OnSceneLoaded(engine::Scene& scene, engine::LoadSceneMode mode);

  // Rotation positions of the two advert lists.
  void SetInitialAdIndex();
  void setNextInterstitialAdIndex();
  void setNextVideoAdIndex();

  // Delayed coin grant for actions that happen outside the game (rating, sharing, following).
  engine::Routine AddCoinsWithDelay(float waitTime, int coins, RewardDescType TypeofDesc);

  // Page actions: what a page change asks of the adverts, the pop-ups and the leaderboard.
  void RunActions(PageType CurrentPage, int LvlNo, int score);
  void RequestAd();           // preloads the next interstitial, half-way through the gap
  void RequestAdWithDelay();  // asks the current network of the rotation for its interstitial
  void ShowAd();              // shows the current network's interstitial once the gap has passed
  void RequestRewardVideo();
  // Rewarded videos: granted by CallbacksController from the pending reward, or reported to the
  // callback (which replaces any pending one) exactly once, when a video was shown.
  void ShowRewardVideo(int coins, RewardType type);
  void ShowRewardVideoWithCallback(RewardVideoCallback SuccessCallback);
  void VideoWatchedSuccessfully(bool isRewarded);  // from the adapter when a video ends
  bool CheckAndDisplayPopUp(int LvlNo);
  void ShowRatePopUp();   // the rate pop-up, when the scene has one
  void ShowSharePopUp();  // the share pop-up, when the scene has one
  bool isWifi_OR_Data_Availble();
  void SubmitScore(int score);
  void UnlockAchievements(int LvlNo);
  void ShowLeaderBoards();
  void ShowAchievements();
  void ShowMoreGames();
  void ShowToast(const std::string& msg);
  void GoToPush();
  void FacebookShare(int coins);
  // Whether the device has a connection; BUSGAME_OFFLINE=1 in the environment starts it false.
  static bool deviceOnline;
  static const char* PageName(PageType p);

  // The category document's name for a category, "" for none.
  static std::string CategoryDocument(GameCategory c);

  static void RegisterOperations(engine::OperationTable<AdManager>& t);

 private:
  void ShowCurrentRewardVideo();
  int sceneLoadedToken_ = 0;
};

}  // namespace game
