/*
 * Drives two panels that each show one item at a time and keep their turn in PlayerPrefs, so the
 * rotation carries on across openings. The follow panel looks for the next service whose "used"
 * key is not set; a click sets that key through SocialActions and then picks again. The more-games
 * panel takes its pictures and links from AdManager, with tile, picture and link sharing one
 * index. XMLReader calls CreateMGList once the pictures are in, and Open then reveals the next
 * tile.
 */
#include "game/services/SocialBtnsController.h"

#include <algorithm>

#include "engine/platform/AddressOpener.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/services/AdManager.h"
#include "game/services/SocialActions.h"

namespace game {
using engine::PlayerPrefs;

SocialBtnsController* SocialBtnsController::instance = nullptr;
LCMoreGames* LCMoreGames::instance = nullptr;

namespace {
// The index is the BtnType number, so the order must match the buttons array in GetBtnDisplay and
// these stored keys must match those SocialActions writes.
const char* const kUsedKeys[4] = {"FacebookUsed", "YoutubeUsed", "TwitterUsed", "InstagramUsed"};
bool Unused(int service) { return PlayerPrefs::GetString(kUsedKeys[service], "false") == "false"; }
}  // namespace

void SocialBtnsController::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// Showing the panel opens it afresh.
void SocialBtnsController::OnEnable() {
  // Before Start has run this does nothing, as Start calls Open itself. The opening_ flag stops
  // the activation inside Open from opening a second time, which would move the turn on twice and
  // skip a service.
  if (started() && !opening_) Open();
}

void SocialBtnsController::Open() {
  opening_ = true;
  gameObject()->SetActive(true);
  opening_ = false;
  if (FBCoinsTxt) FBCoinsTxt->text = std::to_string(FBRewardCoins);
  if (YoutubeCoinsTxt) YoutubeCoinsTxt->text = std::to_string(YoutubeRewardCoins);
  if (TwitterCoinsTxt) TwitterCoinsTxt->text = std::to_string(TwitterRewardCoins);
  if (InstagramCoinsTxt) InstagramCoinsTxt->text = std::to_string(InstagramRewardCoins);
  BtnType = PlayerPrefs::GetInt("ScocialBtnType", 0);
  for (auto* b : {FacebookBtn, YoutubeBtn, TwitterBtn, InstagramBtn})
    if (b) b->SetActive(false);
  GetBtnDisplay();
}

void SocialBtnsController::Close() { gameObject()->SetActive(false); }

// Shows the button of the next unused service and stores the turn after it. With turn 2 and both
// Twitter and Instagram used, the passes store 3, then 0, and then show Facebook and store 1.
void SocialBtnsController::GetBtnDisplay() {
  engine::GameObject* buttons[4] = {FacebookBtn, YoutubeBtn, TwitterBtn, InstagramBtn};
  // At most one pass over the four services plus one reset of an out-of-range turn.
  for (int guard = 0; guard < 6; ++guard) {
    for (auto* b : buttons)
      if (b) b->SetActive(false);
    IsFoundPossibility = false;
    // Once all four are used, every button stays hidden and the stored turn is left as it was.
    if (!Unused(0) && !Unused(1) && !Unused(2) && !Unused(3)) return;
    BtnType = PlayerPrefs::GetInt("ScocialBtnType", 0);
    if (BtnType > 3 || BtnType < 0) {
      PlayerPrefs::SetInt("ScocialBtnType", 0);
      continue;
    }
    if (Unused(BtnType)) {
      if (buttons[BtnType]) buttons[BtnType]->SetActive(true);
      IsFoundPossibility = true;
      // Showing Instagram stores 4, which is out of range on purpose here: the next call resets it
      // to 0 and makes another pass.
      PlayerPrefs::SetInt("ScocialBtnType", BtnType + 1);
      return;
    }
    PlayerPrefs::SetInt("ScocialBtnType", BtnType + 1 > 3 ? 0 : BtnType + 1);
  }
}

void SocialBtnsController::FacebookBtnClick() {
  // This stores the used key before GetBtnDisplay runs, so the button just clicked is not offered
  // again.
  SocialActions::FBLike(FBRewardCoins);
  GetBtnDisplay();
}
void SocialBtnsController::YoutubeBtnClick() {
  SocialActions::YoutubeSubscribe(YoutubeRewardCoins);
  GetBtnDisplay();
}
void SocialBtnsController::TwitterBtnClick() {
  SocialActions::TwitterFollow(TwitterRewardCoins);
  GetBtnDisplay();
}
void SocialBtnsController::InstagramBtnClick() {
  SocialActions::InstagramFollow(InstagramRewardCoins);
  GetBtnDisplay();
}

void SocialBtnsController::RegisterOperations(engine::OperationTable<SocialBtnsController>& t) {
  t.Add("Open", &SocialBtnsController::Open);
  t.Add("Close", &SocialBtnsController::Close);
  t.Add("GetBtnDisplay", &SocialBtnsController::GetBtnDisplay);
  t.Add("FacebookBtnClick", &SocialBtnsController::FacebookBtnClick);
  t.Add("YoutubeBtnClick", &SocialBtnsController::YoutubeBtnClick);
  t.Add("TwitterBtnClick", &SocialBtnsController::TwitterBtnClick);
  t.Add("InstagramBtnClick", &SocialBtnsController::InstagramBtnClick);
}

// ---- more games ----

void LCMoreGames::Awake() {
  instance = this;
  gameObject()->SetActive(false);
}

void LCMoreGames::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void LCMoreGames::CreateMGList(int count) {
  // The count and the flag are set even without AdManager; XMLReader tests the flag so as not to
  // build the list again.
  MgListCount = count;
  IsCreatedMGList = true;
  if (!AdManager::instance) return;
  auto& pics = AdManager::instance->MgImgList;
  // Pictures beyond the last tile are left out, and tiles beyond the last picture keep their
  // image.
  for (size_t i = 0; i < pics.size() && i < MGList.size(); ++i) {
    if (!MGList[i]) continue;
    if (auto* img = MGList[i]->GetComponent<engine::UiImage>()) img->sprite = pics[i];
  }
}

void LCMoreGames::Open() {
  if (!AdManager::instance || AdManager::instance->MgImgList.empty()) return;
  gameObject()->SetActive(true);
  // SetMGList only switches a tile on, so the one from the previous opening has to be hidden
  // first.
  for (auto* t : MGList)
    if (t) t->SetActive(false);
  SetMGList();
}

void LCMoreGames::SetMGList() {
  if (MGList.empty()) return;
  int last = PlayerPrefs::GetInt("LastShownMGIndex", -1);
  int next = last + 1;
  // With 4 games and 3 tiles, a last index of 1 gives 2; a last index of 2 gives 3, which passes
  // this test but is wrapped to 0 by the tile check.
  if (next >= MgListCount) next = 0;
  // More pictures than tiles: the turn wraps at the last tile.
  if (next < 0 || next >= static_cast<int>(MGList.size())) next = 0;
  // A game whose picture never arrived is passed over.
  auto hasPicture = [&](int i) {
    if (!AdManager::instance) return false;
    const auto& pics = AdManager::instance->MgImgList;
    return i < static_cast<int>(pics.size()) && pics[static_cast<size_t>(i)];
  };
  // At least 1 and at most the number of tiles, so next stays a valid index into MGList while it
  // steps.
  const int count = std::min(std::max(MgListCount, 1), static_cast<int>(MGList.size()));
  // Stops after one full round. If no tile has a picture, next is back where it started and that
  // tile is shown.
  for (int k = 0; k < count && !hasPicture(next); ++k) next = next + 1 >= count ? 0 : next + 1;
  if (MGList[static_cast<size_t>(next)]) MGList[static_cast<size_t>(next)]->SetActive(true);
  PlayerPrefs::SetInt("LastShownMGIndex", next);
}

void LCMoreGames::MGBtnClick(int index) {
  if (!AdManager::instance) return;
  auto& links = AdManager::instance->MgLinkToList;
  if (index < 0 || static_cast<size_t>(index) >= links.size()) return;  // a tile without an address
  engine::AddressOpener::Open(links[static_cast<size_t>(index)]);
}

void LCMoreGames::Close() { gameObject()->SetActive(false); }

void LCMoreGames::RegisterOperations(engine::OperationTable<LCMoreGames>& t) {
  t.Add("CreateMGList", &LCMoreGames::CreateMGList);
  t.Add("Open", &LCMoreGames::Open);
  t.Add("SetMGList", &LCMoreGames::SetMGList);
  t.Add("MGBtnClick", &LCMoreGames::MGBtnClick);
  t.Add("Close", &LCMoreGames::Close);
}

}  // namespace game
