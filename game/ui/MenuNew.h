#pragma once
// The live main menu: one page visible at a time, the player's choices written to the save, and a
// level started through the loading screen.
#include "engine/core/Behaviour.h"

namespace game {

class MenuNew : public engine::Behaviour {
  BUSGAME_COMPONENT(MenuNew)
 public:
  engine::GameObject* MenuPage = nullptr;
  engine::GameObject* SettingPage = nullptr;
  engine::GameObject* CareerModePage = nullptr;
  engine::GameObject* FreeRidePage = nullptr;
  engine::GameObject* BusSelectionPage = nullptr;
  engine::GameObject* ModeSelectPage = nullptr;
  engine::GameObject* EnvironmentSelectPage = nullptr;
  static MenuNew* instance;
  // 2 opens the menu on the bus page, anything else on the main page.
  static int Menunumber;
  engine::GameObject* LoadingPageNew = nullptr;  // cover shown for a moment while a page changes
  engine::GameObject* Exitpage = nullptr;

  void Awake() override;
  void OnDestroy() override;

  void ModeSelect();
  void CareerMode();
  void FreeMode();
  void EnviSelect(bool freemode);
  void Busselection();
  void settings();
  void BackToMenu();
  void BackFromBus();
  void HideAllPages();
  void CloseLoading();
  void LevelButton(int levelNum);
  void LB();
  void Ach();
  void moregames();
  void ShowExit(bool Show);
  void Quit();

  static void RegisterOperations(engine::OperationTable<MenuNew>& t);

 private:
  void ShowCover(float seconds);
  static void Show(engine::GameObject* page, bool on);
};

}  // namespace game
