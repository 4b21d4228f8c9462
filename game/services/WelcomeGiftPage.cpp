/*
 * Shows the welcome gift and holds start-up until the page is closed. Claiming grants the coins,
 * disables the claim button and then closes, while closing directly grants nothing. Both routes
 * end in Close, which asks AdManager to load the first scene. XMLReader checks whether this page
 * is showing before it opens the menu scene.
 */
#include "game/services/WelcomeGiftPage.h"

#include "engine/platform/AddressOpener.h"
#include "game/services/AdManager.h"
#include "game/services/CallbacksController.h"
#include "game/services/PopUpMotion.h"
#include "game/services/ServiceSettings.h"

namespace game {

WelcomeGiftPage* WelcomeGiftPage::instance = nullptr;

void WelcomeGiftPage::Awake() {
  instance = this;
  gameObject()->SetActive(false);
}

void WelcomeGiftPage::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void WelcomeGiftPage::Open() {
  gameObject()->SetActive(true);
  SlideIn(PopUp);
}

void WelcomeGiftPage::claimBtnClick() {
  // The coins are given before Close, which starts the scene load; if either object is missing,
  // the page still closes without a grant.
  if (CallbacksController::instance && AdManager::instance)
    CallbacksController::instance->AddCoins(AdManager::instance->WelcomeGiftReward,
                                            AdManager::RewardDescType::WelcomeGift,
                                            AdManager::RewardType::WelcomeGift);
  if (ClaimBtn)
    if (auto* b = ClaimBtn->GetComponent<engine::UiButton>()) b->interactable = false;
  Close();
}

void WelcomeGiftPage::Close() {
  gameObject()->SetActive(false);
  if (AdManager::instance) AdManager::instance->LoadFirstScene();
}

// The page stays open, so start-up does not move on when the policy is read.
void WelcomeGiftPage::Prviacy() { engine::AddressOpener::Open(ServiceSettings::PrivacyPolicyUrl()); }

void WelcomeGiftPage::RegisterOperations(engine::OperationTable<WelcomeGiftPage>& t) {
  t.Add("Open", &WelcomeGiftPage::Open);
  t.Add("claimBtnClick", &WelcomeGiftPage::claimBtnClick);
  t.Add("Close", &WelcomeGiftPage::Close);
  t.Add("Prviacy", &WelcomeGiftPage::Prviacy);
}

}  // namespace game
