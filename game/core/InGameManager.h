#pragma once
// The level session: timer, head-up display, tutorial, drive hint, pause state, camera button,
// health bars, and the two ways a level fails on its side (three crashes, time up).
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/Texture.h"
#include "engine/ui/ScreenElements.h"

namespace game {

class InGameManager : public engine::Behaviour {
  BUSGAME_COMPONENT(InGameManager)
 public:
  using Picture = engine::ScreenPicture;

  Picture* pauseButton = nullptr;
  Picture* camSymbol = nullptr;
  Picture* horn = nullptr;
  Picture* hazard = nullptr;
  Picture* speedoMeter = nullptr;
  Picture* leftIndicator = nullptr;
  Picture* rightIndicator = nullptr;
  Picture* wiper = nullptr;
  Picture* drive = nullptr;
  Picture* reverse = nullptr;
  std::vector<engine::GameObject*> levels;  // career level roots by level number - 1
  engine::GameObject* freeRide = nullptr;
  engine::GameObject* wiper_2 = nullptr;  // the bus's wiper blade, found by name "Wiper"
  Picture* driverView = nullptr;
  engine::GameObject* mobileController = nullptr;
  Picture* healthBG = nullptr;
  Picture* bar_1 = nullptr;
  Picture* bar_2 = nullptr;
  Picture* bar_3 = nullptr;
  Picture* freeRidePop = nullptr;
  Picture* yes = nullptr;
  Picture* no = nullptr;
  Picture* tutBoard = nullptr;
  Picture* tut_1 = nullptr;
  Picture* tut_2 = nullptr;
  Picture* tut_3 = nullptr;
  Picture* tut_4 = nullptr;
  Picture* tut_next = nullptr;
  Picture* tut_gotit = nullptr;
  engine::ScreenText* timer = nullptr;
  float time = 70.f;  // seconds left; the level table replaces it at start
  // Current camera mode, 0 to 3; the camera rig follows it.
  static int camSelection;
  engine::GameObject* pauseScreen = nullptr;
  std::vector<Picture*> allTextures;
  std::chrono::milliseconds timeSpan{0};
  std::string timerString;
  engine::GameObject* healthPop = nullptr;
  std::shared_ptr<engine::Texture> wiper_Tex_1, wiper_Tex_2;
  std::shared_ptr<engine::Texture> left_Tex_1, left_Tex_2;
  std::shared_ptr<engine::Texture> right_Tex_1, right_Tex_2;
  std::shared_ptr<engine::Texture> hazard_Tex_1, hazard_Tex_2;
  Picture* drive_close = nullptr;
  Picture* drive_popUp = nullptr;
  Picture* drive_arrow = nullptr;
  float buildTexPageWidth = 1280.f;
  float buildTexPageHeight = 800.f;
  bool isCamMode = false;
  bool rot1_true = false;
  bool rot2_true = false;
  int nextTutorial = 0;
  bool isClicked = false;

  // Seconds each career level gives, by level number - 1; free ride gets kFreeRideTime.
  static constexpr float kLevelTime[30] = {70,  100, 130, 140, 150, 150, 210, 155, 225, 220,
                                           185, 220, 215, 210, 210, 205, 155, 170, 225, 220,
                                           225, 210, 200, 205, 175, 240, 220, 190, 105, 200};
  static constexpr float kFreeRideTime = 500.f;

  void Awake() override;
  void Start() override;
  void Update() override;

  void SoundsOn();
  void CamMode();
  void DisplayTimer();
  void TutorialNext();
  void ClickedTrue();

  // "mm:ss" of a time in seconds, as the timer shows it (minutes and seconds of the time span).
  static std::string FormatTimer(float seconds);

  static void RegisterOperations(engine::OperationTable<InGameManager>& t);

 private:
  bool Pressed(Picture* p);
  void ShowDriving(bool show);
  void ShowPlayHud(bool show);  // pause button, driving buttons, health, controls, timer
  void LayoutTutorial(bool running);
  void LayoutHud();
  void CameraCycle();
};

// Calls into the services layer, each made only when its object is there. They go by operation
// name, so a services build without the operation (or without the object) is simply skipped.
namespace services {
void RunPageActions(int pageType, int levelNo, int score);  // AdManager.RunActions
void ShowBanner();                                          // banner component: showBanner
void ShowMediumBanner();                                    // banner component: showMediumBanner
void ReportLevelStart(int level);                           // GaAnalyticsManager.LevelStart
constexpr int kPageInGame = 3;
constexpr int kPageLF = 6;
}  // namespace services

}  // namespace game
