#include "game/core/QuickStart.h"

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/Loading.h"
#include "game/services/AdManager.h"
#include "game/services/WelcomeGiftPage.h"

namespace game {
using engine::PlayerPrefs;

namespace {
// The start scene hands over: the services stay, the welcome gift and the loading panel go.
void PutStartSceneAway() {
  // The menu is skipped: the services must not open it on top of the drive later.
  if (AdManager::instance) AdManager::instance->IsMenuLoaded = true;
  if (WelcomeGiftPage::instance && WelcomeGiftPage::instance->showing()) WelcomeGiftPage::instance->Close();
  if (AdManager::instance && AdManager::instance->Loading) AdManager::instance->Loading->SetActive(false);
}

void LeaveStartScene() {
  PutStartSceneAway();
  Loading::levelName = "Levels";
  engine::SceneManager::LoadScene("Loading");
}
}  // namespace

void MenuStartKeys() {
  if (!PlayerPrefs::HasKey("Unlock_Levels")) PlayerPrefs::SetInt("Unlock_Levels", 1);
  PlayerPrefs::SetInt("BusStatus1", 1);
}

void StartCareerLevel(int level) {
  engine::Log::Write("quick start: career level " + std::to_string(level));
  MenuStartKeys();
  PlayerPrefs::SetInt("SelectLevel", level);
  PlayerPrefs::SetInt("FreeRide", 0);
  LeaveStartScene();
}

void StartInScene(const std::string& scene) {
  engine::Log::Write("quick start: scene " + scene);
  PutStartSceneAway();
  engine::SceneManager::LoadScene(scene);
}

void StartFreeRide() {
  engine::Log::Write("quick start: free ride");
  MenuStartKeys();
  int level = PlayerPrefs::GetInt("SelectLevel");
  // The level set-up places the free-ride world only for a valid level choice.
  if (level < 1 || level > 30) PlayerPrefs::SetInt("SelectLevel", 1);
  PlayerPrefs::SetInt("FreeRide", 1);
  LeaveStartScene();
}

}  // namespace game
