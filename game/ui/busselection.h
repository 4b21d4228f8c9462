#pragma once
// The bus page: browse the ten buses, buy a locked one with coins, choose an owned one.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class busselection : public engine::Behaviour {
  BUSGAME_COMPONENT(busselection)
 public:
  engine::GameObject* BuyBtn = nullptr;     // shown only for a locked bus
  engine::GameObject* LockImage = nullptr;  // badge over a locked bus
  engine::UiText* Buscost = nullptr;
  engine::UiText* totalCash = nullptr;
  int index = 0;                            // bus shown, 0 to 9
  std::vector<int> bus_Actual_Costs;        // coins, by index
  std::vector<engine::GameObject*> Buses;   // the models, by index
  std::vector<engine::GameObject*> Specs;   // the rating panels (name, speed, acceleration, grip), by index

  void Awake() override;
  void CheckAllLocks();
  void SelectBus();
  void NextBtn();
  void PrevBtn();
  void hideAllBuses();
  void BuyButton();
  static void RegisterOperations(engine::OperationTable<busselection>& t);

 private:
  bool Owned() const;
};

}  // namespace game
