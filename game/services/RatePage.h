#pragma once
// The rate pop-up: five stars; four or five lead to the store page, fewer to a thank-you. Either
// ends the rate offers for good. `RateBtnHandler` sits on a "rate us" button elsewhere and turns
// itself off once the game is rated.
#include <functional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class RatePage : public engine::Behaviour {
  BUSGAME_COMPONENT(RatePage)
 public:
  using RateSuccessCheck = std::function<void()>;
  static RatePage* instance;
  engine::GameObject* PopUp = nullptr;
  std::vector<engine::GameObject*> FillStars;  // the lit stars, first star first
  engine::GameObject* RateBtn = nullptr;
  engine::GameObject* ThankYouBtn = nullptr;
  engine::UiText* Desc = nullptr;

  // The static event raised after rating or thanking; listeners are added and removed by token.
  static int AddRateSuccessListener(RateSuccessCheck fn);
  static void RemoveRateSuccessListener(int token);

  void Awake() override;
  void OnDestroy() override;
  void Open();
  void StarClick(int StarCount);
  void RateClick();
  void ThankYouClick();
  void Close();
  bool showing() const { return gameObject()->activeSelf(); }
  static void RegisterOperations(engine::OperationTable<RatePage>& t);

 private:
  static void RaiseRateSuccess();
};

class RateBtnHandler : public engine::Behaviour {
  BUSGAME_COMPONENT(RateBtnHandler)
 public:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetInteractable(bool on);
  int token_ = 0;
  bool wired_ = false;
};

}  // namespace game
