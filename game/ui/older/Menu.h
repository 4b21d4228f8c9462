#pragma once
// The older tween-animated menu: title screen and seven-day bonus board, the main page, the level
// page, the bus page, the free-ride page, the settings page and a quit pop-up. Every element is a
// screen picture or text placed at a screen fraction (x, y from the bottom-left, z the layer); pages
// slide in and out with tweens, and the component reads the taps itself once per frame.
//
// Levels in the save: "Unlock_Levels" is the highest level the player may start (the live menu and
// both level-complete screens keep it so). The grid's tiles count from 0, tile i being level i + 1,
// and the older rules count in levels completed, which is "Unlock_Levels" - 1: with n levels
// completed tiles 0 to n are open.
#include <chrono>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/ScreenElements.h"
#include "game/ui/older/Clock.h"

namespace game {

class Menu : public engine::Behaviour {
  BUSGAME_COMPONENT(Menu)
 public:
  using Picture = engine::ScreenPicture;
  using Text = engine::ScreenText;

  Picture* title_Page = nullptr;
  Picture* Menutitle = nullptr;
  Picture* start_Achievement = nullptr;
  Picture* start_Career = nullptr;
  Picture* start_Facebook = nullptr;
  Picture* start_FreeRide = nullptr;
  Picture* start_LeaderBoard = nullptr;
  Picture* start_MoreGames = nullptr;
  Picture* start_Settings = nullptr;
  Picture* start_TopBar = nullptr;
  Text* start_TotalCoins = nullptr;
  Text* start_PresentLevel = nullptr;
  std::vector<Picture*> levels;  // tile i (from 0) is level i + 1
  std::vector<Picture*> locks;   // lock badge of each tile
  Picture* levels_selectLevelBoard = nullptr;
  Text* levelselTitle = nullptr;
  engine::GameObject* getcoins = nullptr;  // shown with the bus page
  Picture* bus_Selection_Left = nullptr;
  Picture* bus_Selection_Right = nullptr;
  Picture* bus_Selection_Locked = nullptr;
  Picture* bus_Selection_UnLocked = nullptr;
  Picture* bus_Selection_Select = nullptr;
  Picture* bus_Selection_Title = nullptr;
  Picture* bus_Selection_patch = nullptr;
  Text* bus_Selection_Cost = nullptr;
  std::vector<Picture*> bus_Selection_speed;
  bool busSelectionTrue = false;
  Picture* bus_Selection_Buy = nullptr;
  Picture* settings_HelpText = nullptr;
  Picture* settings_AboutText = nullptr;
  Picture* settings_Info = nullptr;
  Picture* settings_Left = nullptr;
  Picture* settings_LeftRightButtons = nullptr;
  Picture* settings_OnOff_Sound = nullptr;
  Picture* settings_OnOff_Sound_Btn = nullptr;
  Picture* settings_OnOff_Music = nullptr;
  Picture* settings_OnOff_Music_Btn = nullptr;
  Picture* settings_QuestionMark = nullptr;
  Picture* settings_Right = nullptr;
  Picture* settings_Board = nullptr;
  Picture* settings_Home = nullptr;
  Picture* settings_SoundsText = nullptr;
  Picture* settings_Steering = nullptr;
  Picture* settings_Tilt = nullptr;
  int steering_Number = 0;
  // The page the older menu opens on: 0 title and daily bonus, 1 main page, 2 level page.
  static int menuNumber;
  Picture* freeRide_Board = nullptr;
  Picture* freeRide_Evening = nullptr;
  Picture* freeRide_Rain = nullptr;
  Picture* freeRide_Snow = nullptr;
  Picture* freeRide_Sun = nullptr;
  Picture* freeRide_Hudson = nullptr;
  Picture* freeRide_Oakland = nullptr;
  Picture* freeRide_Berlin = nullptr;
  Picture* quitPopUp = nullptr;
  Picture* yes = nullptr;
  Picture* no = nullptr;
  bool cameraStartMovement = false;
  std::vector<Picture*> allTextures;
  float buildTexPageWidth = 1280.f;
  float buildTexPageHeight = 800.f;
  engine::GameObject* LsObj = nullptr;
  bool freerideCLicked = false;
  bool CareerCLicked = false;
  bool menuActive = false;
  engine::GameObject* Bus2Vid = nullptr;
  engine::GameObject* Bus3Vid = nullptr;
  engine::GameObject* Bus4Vid = nullptr;
  engine::GameObject* Bus2VidText = nullptr;
  engine::GameObject* Bus3VidText = nullptr;
  engine::GameObject* Bus4VidText = nullptr;
  engine::Transform* menuSelection = nullptr;  // camera viewpoints
  engine::Transform* busSelection = nullptr;
  std::vector<engine::GameObject*> bus_;
  bool selectBus = false;
  bool selectMenu = false;
  int busSelector = 0;
  Picture* googleSignIn = nullptr;
  Picture* dayBg = nullptr;
  Picture* day1 = nullptr;
  Picture* day2 = nullptr;
  Picture* day3 = nullptr;
  Picture* day4 = nullptr;
  Picture* day5 = nullptr;
  Picture* day6 = nullptr;
  Picture* day7 = nullptr;
  bool checktimebonus = false;
  UtcClock::TimePoint currentdate;
  UtcClock::TimePoint prevdate;
  int differentDate = 0;
  Picture* LSNext = nullptr;
  Picture* LSprev = nullptr;
  std::vector<engine::GameObject*> LevelSets;  // set s holds tiles 3s to 3s + 2
  int CurLevelSet = 1;
  bool settingsActive = false;
  bool levelSelActive = false;
  int bus_Actual_Cost = 0;
  int remainingCost = 0;
  // Our addition to the settings page: back to the live menu.
  Picture* settings_LiveMenu = nullptr;

  // Coins of the seven bonus days and the older bus page's prices, by index.
  static constexpr int kDayCoins[7] = {500, 1000, 2000, 3000, 4000, 5000, 10000};
  static constexpr int kBusPrices[10] = {0, 30000, 50000, 70000, 90000, 120000, 150000, 170000, 200000, 250000};

  Menu();
  void Awake() override;
  void Start() override;
  void Update() override;

  // Navigation, level grid and daily bonus.
  void CheckLevels();
  void GiveDailyBonus();
  void TitlePage();
  void TweeningMenu();
  void DeTweeningMenu();
  void activemenu();
  void TweenLevelSelection();
  void DeTweenLevelSelection();
  void test();
  void EnableQuit();
  void DisableQuit();
  void CameraMovementTrue();
  void CameraMovementFalse();
  void ButtonAction();
  void MenuPostion();
  void LevelsPosition();
  void GuiTextureSizer(Picture* element, float textureWidth, float textureHeight);

  // Bus, free-ride and settings pages.
  void BusSelection();
  void BusSelection_Speed();
  void CheckAllLocks();
  void TweenBusSelection();
  void DeTweenBusSelection();
  void BusesPosition();
  void TweenFreeRideSelection();
  void DeTweenFreeRideSelection();
  void FreeRidePosition();
  void TweenSettings();
  void DeTweenSettings();
  void SettingsPosition();
  void SteeringSelection();

  // Steps of the frame, callable on their own.
  void LevelSetArrows();
  void BackKey();
  void CameraGlide();

  static void RegisterOperations(engine::OperationTable<Menu>& t);

  // Levels completed by the save's reckoning ("Unlock_Levels" - 1, at least 0).
  static int LevelsCompleted();

 private:
  std::vector<Picture*> DayPictures() const;
  std::vector<Picture*> MainPageElements() const;
  void ShowBonusBoard(bool show);
  void MainPageIn(bool withButtons);
  void ClaimDay(int k);
  void Click();
  void StartCareerLevel(int tile);
  void ShowVideoPanel();
  void TintWeather(int chosen);
  bool shownBusOwned_ = false;
};

}  // namespace game
