/*
 * Runs two pop-ups that hide themselves on waking but stay reachable through their static
 * instance, so that other code can call Open on them. Opening activates the object, sets its text
 * and then starts the entry motions. A successful share schedules its coins on AdManager, and the
 * page then hides whatever the outcome.
 */
#include "game/services/SharePage.h"

#include "engine/platform/PlayerPrefs.h"
#include "game/services/AdManager.h"
#include "game/services/PopUpMotion.h"
#include "game/services/SocialActions.h"
#include "game/services/Toast.h"

namespace game {

SharePage* SharePage::instance = nullptr;
PreLFPage* PreLFPage::instance = nullptr;

void SharePage::Awake() {
  instance = this;
  gameObject()->SetActive(false);
}

void SharePage::OnDestroy() {
  // Clears the pointer only if it is still this page, so a later page that has taken over stays
  // registered.
  if (instance == this) instance = nullptr;
}

void SharePage::Open() {
  gameObject()->SetActive(true);
  // With no configured text, the text already on the page stays.
  if (Desc && AdManager::instance && !AdManager::instance->ShareDesc.empty()) Desc->text = AdManager::instance->ShareDesc;
  SlideIn(PopUp);
  GrowIn(CloseBtn, 0.5f, 2.5f);
}

void SharePage::ShareClick() {
  engine::PlayerPrefs::SetString("IsFBShared", "true");
  // A share that could not be made earns nothing (the player is told).
  bool shared = SocialActions::FacebookShare(0);
  if (!shared) Toast::Show("Sharing is not available right now");
  if (shared && AdManager::instance) {
    // FacebookShare was given 0 coins, so it schedules no grant itself; passing ShareCoins there
    // as well would pay twice. The 2 s wait runs on AdManager because this page is hidden straight
    // away.
    if (AdManager::instance->ShareCoins > 0)
      AdManager::instance->StartCoroutine(AdManager::instance->AddCoinsWithDelay(
          2.f, AdManager::instance->ShareCoins, AdManager::RewardDescType::Sharing));
  }
  Close();
}

void SharePage::Close() { gameObject()->SetActive(false); }

void SharePage::RegisterOperations(engine::OperationTable<SharePage>& t) {
  t.Add("Open", &SharePage::Open);
  t.Add("ShareClick", &SharePage::ShareClick);
  t.Add("Close", &SharePage::Close);
}

void PreLFPage::Awake() {
  instance = this;
  gameObject()->SetActive(false);
}

void PreLFPage::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PreLFPage::Open() {
  if (AdManager::instance) AdManager::instance->RunActions(AdManager::PageType::PreLF, 1, 0);
  gameObject()->SetActive(true);
  if (Desc) Desc->text = "You Crashed";
  if (WatchToContinueBtn) WatchToContinueBtn->SetActive(true);
  SlideIn(PopUp);
  GrowIn(CloseBtn, 0.5f, 0.5f);
}

void PreLFPage::WatchToContinueClick() { gameObject()->SetActive(false); }

void PreLFPage::Close() { gameObject()->SetActive(false); }

void PreLFPage::RegisterOperations(engine::OperationTable<PreLFPage>& t) {
  t.Add("Open", &PreLFPage::Open);
  t.Add("WatchToContinueClick", &PreLFPage::WatchToContinueClick);
  t.Add("Close", &PreLFPage::Close);
}

}  // namespace game
