#pragma once
// The pause screen of a level: resume, retry, home and the choice of control scheme. The session
// controller shows and hides it by "Pause"; this component handles its buttons.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/ScreenElements.h"

namespace game {

class PausePage : public engine::Behaviour {
  BUSGAME_COMPONENT(PausePage)
 public:
  using Picture = engine::ScreenPicture;

  Picture* pauseFrame = nullptr;
  Picture* home = nullptr;
  Picture* retry = nullptr;
  Picture* resume = nullptr;
  Picture* controls = nullptr;
  Picture* steer = nullptr;    // "Steering" 0
  Picture* tilt = nullptr;     // "Steering" 2
  Picture* buttons = nullptr;  // "Steering" 1
  std::vector<Picture*> allTextures;
  float buildTexPageWidth = 1280.f;
  float buildTexPageHeight = 800.f;
  engine::GameObject* LoadingPanelNew = nullptr;
  // Takes the player from the scheme choice back to resume, retry and home (so does the back key).
  Picture* controlsBack = nullptr;

  // Seconds between retry or home and the scene change, room for the services to show an advert.
  static constexpr float kLeaveDelay = 1.3f;

  void OnEnable() override;
  void Start() override;
  void Update() override;

  void GotoRetry();
  void GotoHome();

  static void RegisterOperations(engine::OperationTable<PausePage>& t);

 private:
  bool Pressed(Picture* p) const;
  void ShowMainButtons(bool show);
  void LeavePause();
  long openedFrame_ = -1;  // the frame the screen was last shown in
};

}  // namespace game
