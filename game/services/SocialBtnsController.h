#pragma once
// The follow panel: one button at a time, for the next service in turn the player has not used yet.
#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class SocialBtnsController : public engine::Behaviour {
  BUSGAME_COMPONENT(SocialBtnsController)
 public:
  static SocialBtnsController* instance;
  engine::GameObject* FacebookBtn = nullptr;
  engine::GameObject* YoutubeBtn = nullptr;
  engine::GameObject* TwitterBtn = nullptr;
  engine::GameObject* InstagramBtn = nullptr;
  engine::UiText* FBCoinsTxt = nullptr;
  engine::UiText* YoutubeCoinsTxt = nullptr;
  engine::UiText* TwitterCoinsTxt = nullptr;
  engine::UiText* InstagramCoinsTxt = nullptr;
  int FBRewardCoins = 0;
  int YoutubeRewardCoins = 0;
  int TwitterRewardCoins = 0;
  int InstagramRewardCoins = 0;
  int BtnType = 0;  // 0 Facebook, 1 YouTube, 2 Twitter, 3 Instagram
  bool IsFoundPossibility = false;

  void Awake() override { instance = this; }
  void Start() override { Open(); }
  void OnEnable() override;
  void OnDestroy() override;
  void Open();
  void Close();
  void GetBtnDisplay();
  void FacebookBtnClick();
  void YoutubeBtnClick();
  void TwitterBtnClick();
  void InstagramBtnClick();
  static void RegisterOperations(engine::OperationTable<SocialBtnsController>& t);

 private:
  bool opening_ = false;
};

// The more-games panel: one of the maker's other games at a time, in turn across openings.
class LCMoreGames : public engine::Behaviour {
  BUSGAME_COMPONENT(LCMoreGames)
 public:
  static LCMoreGames* instance;
  std::vector<engine::GameObject*> MGList;  // the tiles, each with an image
  bool IsCreatedMGList = false;
  int MgListCount = 0;

  void Awake() override;
  void OnDestroy() override;
  void CreateMGList(int count);
  void Open();
  void SetMGList();
  void MGBtnClick(int index);
  void Close();
  bool showing() const { return gameObject()->activeSelf(); }
  static void RegisterOperations(engine::OperationTable<LCMoreGames>& t);
};

}  // namespace game
