#pragma once
// Level events for the analytics service. No analytics client comes with this build: each event
// is written to the log as the event it would send (status and name) and goes nowhere else.
#include "engine/core/Behaviour.h"

namespace game {

class GaAnalyticsManager : public engine::Behaviour {
  BUSGAME_COMPONENT(GaAnalyticsManager)
 public:
  static GaAnalyticsManager* instance;
  void Awake() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
  void LevelStart(int Levelnum);     // start, "Levelstart<n>"
  void LevelComplete(int Levelnum);  // complete, "Level<n>"
  void LevelFail(int Levelnum);      // fail, "Level<n>"
};

}  // namespace game
