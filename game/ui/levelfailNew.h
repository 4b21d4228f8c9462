#pragma once
// The level-failed screen: a title naming the cause and a hint, Retry and Home.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class levelfailNew : public engine::Behaviour {
  BUSGAME_COMPONENT(levelfailNew)
 public:
  engine::UiText* Text1 = nullptr;  // title
  engine::UiText* Text2 = nullptr;  // hint
  static std::string newText;    // message line
  static std::string newText_2;  // title line
  int randomNumber = 0;    // which crash pair
  int randomNumber_2 = 0;  // which time-over hint
  engine::GameObject* LoadingPanelNew = nullptr;

  void Awake() override;
  void retry();
  void home();
  void moregames();
  void GotoRetry();
  void GotoHome();
  static void RegisterOperations(engine::OperationTable<levelfailNew>& t);

  // The reasons, shared with the older failure screen: six crash pairs and three time-over hints.
  struct Pair {
    const char* title;
    const char* hint;
  };
  static constexpr Pair kCrash[6] = {
      {"Crashed", "Drive smart and avoid crashing!"},
      {"Crashed", "Your destination is reward for safe driving!"},
      {"Damaged", "Careful driving will help you reach on time!"},
      {"Damaged", "Drive safe and avoid crashing!"},
      {"Repair", "Drive carefully and drop passengers safe!"},
      {"Repair", "Avoid crashing and be the safe driver!"},
  };
  static constexpr const char* kTimeOver[3] = {
      "Hurry Up. Drive as fast as you can!",
      "Is it a great feeling to be a slow driver?",
      "You need to hurry up before time up!",
  };
  // The hints the bus hands over when a waiting child was missed.
  static constexpr const char* kMissedPickUp1 = "You missed a pick up!";
  static constexpr const char* kMissedPickUp2 = "Children are waiting, never miss your pick-up.";
};

}  // namespace game
