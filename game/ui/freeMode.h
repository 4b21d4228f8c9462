#pragma once
// Free ride's weather and theme choice.
#include <vector>

#include "engine/core/Behaviour.h"

namespace game {

class freeMode : public engine::Behaviour {
  BUSGAME_COMPONENT(freeMode)
 public:
  std::vector<engine::GameObject*> selectedRect;  // one highlight frame per weather, by "SkyBox" value

  void Awake() override;
  void selectWeather(int value);
  void SelectTheme(int value);
  static void RegisterOperations(engine::OperationTable<freeMode>& t);

 private:
  void Highlight(int value);
};

}  // namespace game
