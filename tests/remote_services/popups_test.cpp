// The engagement pop-ups: rate with stars, share, the crash offer, the follow panel and the
// more-games panel, with their keys, store links and delayed coins.
#include "../game/GameFixture.h"
#include "engine/core/Operations.h"
#include "engine/platform/PluginBridge.h"
#include "engine/render/Texture.h"
#include "game/services/AdManager.h"
#include "game/services/ButtonHandlers.h"
#include "game/services/CoinsAddedPopUp.h"
#include "game/services/PushController.h"
#include "game/services/RatePage.h"
#include "game/services/SharePage.h"
#include "game/services/SocialActions.h"
#include "game/services/SocialBtnsController.h"
#include "game/services/Toast.h"
#include "game/services/WebViewController.h"

using namespace engine;
using game::AdManager;

namespace {

// The services of the start scene, on their defaults (no documents).
class PopUps : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Must be set before Boot: on a first start the welcome gift goes up and holds the start scene
    // until it is claimed.
    PlayerPrefs::SetString("IsGotWelcomeGift", "true");
    Boot();
    Frames(1);
  }
  // A missing object counts as not shown, so a misspelt name would satisfy an EXPECT_FALSE on
  // this.
  bool Shown(const std::string& name) {
    GameObject* g = GameObject::Find(name);
    return g && g->activeInHierarchy();
  }
  // Opens a pop-up the way the services object does: by its object's name and its "Open".
  void OpenByName(const std::string& name) {
    // Closed pop-ups are hidden, so they are looked up under the services canvas.
    GameObject* canvas = GameObject::Find("ServicesCanvas");
    // A failed ASSERT leaves this helper but not the calling test, which carries on; it also
    // requires the helper to return void.
    ASSERT_NE(canvas, nullptr);
    Transform* t = canvas->transform()->Find(name);
    ASSERT_NE(t, nullptr) << name;
    GameObject* page = t->gameObject();
    bool called = false;
    // The pop-up's class is not named here: the components are searched for one whose class has a
    // registered Open operation, and that one is called by name.
    for (auto& c : page->components())
      if (Operations::Exists(std::string(c->ClassName()) + ".Open")) called = Operations::Call(*c, "Open");
    ASSERT_TRUE(called) << name;
    Frames(20);  // the slide-in
  }
  int Coins() { return PlayerPrefs::GetInt("Total_Coins"); }
  bool Opened(const std::string& fragment) {
    for (auto& u : opened)
      if (u.find(fragment) != std::string::npos) return true;
    return false;
  }
};

// Four or five stars offer RateBtn, three or fewer offer ThankYouBtn; the tests here click 5 and 4
// on one side and 3, 2 and 1 on the other. The buttons follow the latest click, while lit stars go
// dark only when the page is opened again.
TEST_F(PopUps, StarsLightUpToTheChoiceAndAHigherChoiceStaysLit) {
  AdManager::instance->RateDesc = "Five stars keep the bus rolling!";
  OpenByName("RatePage");
  EXPECT_TRUE(Shown("RatePage"));
  auto* rate = game::RatePage::instance;
  EXPECT_EQ(rate->Desc->text, "Five stars keep the bus rolling!");
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(Shown("FillStar" + std::to_string(i)));
  EXPECT_FALSE(Shown("RateBtn"));
  EXPECT_FALSE(Shown("ThankYouBtn"));

  Click("Star5");
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(Shown("FillStar" + std::to_string(i)));
  EXPECT_TRUE(Shown("RateBtn"));
  EXPECT_FALSE(Shown("ThankYouBtn"));
  EXPECT_EQ(LogCount("rate pop-up choice=True"), 1);

  Click("Star2");
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(Shown("FillStar" + std::to_string(i)));  // stay lit
  EXPECT_FALSE(Shown("RateBtn"));
  EXPECT_TRUE(Shown("ThankYouBtn"));
  EXPECT_EQ(LogCount("rate pop-up choice=False"), 1);

  // Going from two stars back up to four must bring RateBtn back, so a low choice is not final
  // until ThankYouBtn is pressed.
  Click("Star4");
  EXPECT_TRUE(Shown("RateBtn"));
  rate->Close();
  AdManager::instance->RateDesc = "";
  OpenByName("RatePage");  // opened again: all dark, the text of the last opening stays
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(Shown("FillStar" + std::to_string(i)));
  EXPECT_EQ(rate->Desc->text, "Five stars keep the bus rolling!");
}

TEST_F(PopUps, RatingOpensTheStorePageAndGrantsTheCoinsTwoSecondsLater) {
  AdManager::instance->RateCoins = 500;
  int told = 0;
  int token = game::RatePage::AddRateSuccessListener([&] { ++told; });
  OpenByName("RatePage");
  Click("Star5");
  Click("RateBtn");
  // The listener writes to a local variable by reference, so it has to be removed before the test
  // ends, or a later rating would write to a dead variable.
  game::RatePage::RemoveRateSuccessListener(token);
  EXPECT_EQ(PlayerPrefs::GetString("IsRated"), "true");
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), "market://details?id=com.quillon.coachvale");
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(Shown("RatePage"));
  Frames(36);  // 1.8 s
  EXPECT_EQ(Coins(), 0);
  // A frame is 0.05 s here, so 36 frames stop short of the two seconds and 42 frames, 2.1 s, are
  // just past them. The page is already closed by then, so the grant does not depend on it staying
  // open.
  Frames(6);
  EXPECT_EQ(Coins(), 500);
}

TEST_F(PopUps, ThankYouEndsTheOffersAndEarnsNothing) {
  AdManager::instance->RateCoins = 500;
  int told = 0;
  int token = game::RatePage::AddRateSuccessListener([&] { ++told; });
  OpenByName("RatePage");
  Click("Star1");
  Click("ThankYouBtn");
  game::RatePage::RemoveRateSuccessListener(token);
  EXPECT_EQ(PlayerPrefs::GetString("IsRated"), "true");
  // The listeners are told here too, although no store page was opened: the event means that the
  // rating question is settled, not that a rating was given.
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(opened.empty());
  // Four seconds, twice the delay of the coins, so a late grant would show.
  Frames(80);
  EXPECT_EQ(Coins(), 0);
}

TEST_F(PopUps, RateButtonTurnsOffOnceRated) {
  GameObject* canvas = GameObject::Find("ServicesCanvas");
  ASSERT_NE(canvas, nullptr);
  // The handler goes on last, when the UiButton that it switches off is already on the object.
  auto make = [&](const std::string& name) {
    GameObject* g = GameObject::Create(name, canvas->transform());
    g->AddComponent<UiRect>()->SetAnchored({0.1f, 0.1f}, {0, 0}, {100, 60});
    g->AddComponent<UiImage>();
    auto* b = g->AddComponent<UiButton>();
    g->AddComponent<game::RateBtnHandler>();
    return b;
  };
  UiButton* before = make("RateUsBtn");
  Frames(1);
  EXPECT_TRUE(before->interactable);
  Click("RateUsBtn");
  Frames(20);
  EXPECT_TRUE(Shown("RatePage"));
  Click("Star3");
  Click("ThankYouBtn");
  EXPECT_FALSE(before->interactable);  // told by the rate event
  // This button is created after the rate event was sent, so only the stored key can turn it off;
  // the first button covers the other way, being told while it is alive.
  UiButton* after = make("RateUsBtn2");
  Frames(1);
  EXPECT_FALSE(after->interactable);  // "IsRated" was already "true"
}

TEST_F(PopUps, ShareSetsTheKeySharesTheLinkAndGrantsOnlyItsShareCoins) {
  struct Case {
    int shareCoins;
    int want;
  } cases[] = {{0, 0}, {300, 300}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.shareCoins);
    // Both cases run in one booted game, so the total, the key and the list of opened addresses
    // are put back by hand.
    PlayerPrefs::SetInt("Total_Coins", 0);
    PlayerPrefs::SetString("IsFBShared", "false");
    opened.clear();
    AdManager::instance->ShareCoins = c.shareCoins;
    AdManager::instance->ShareUrl = "https://share.example/bus?x=1";
    AdManager::instance->ShareDesc = "Share and earn!";
    OpenByName("SharePage");
    EXPECT_EQ(game::SharePage::instance->Desc->text, "Share and earn!");
    Click("ShareBtn");
    EXPECT_EQ(PlayerPrefs::GetString("IsFBShared"), "true");
    ASSERT_EQ(opened.size(), 1u);
    // The shared address is percent-encoded as a whole, with ? as %3F and = as %3D, so its own
    // query stays inside the u parameter and does not become part of the outer address.
    EXPECT_EQ(opened[0], "https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fshare.example%2Fbus%3Fx%3D1");
    EXPECT_FALSE(Shown("SharePage"));
    // 2.5 s, past the two-second delay, so that the coins of this case have landed before the next
    // one sets the total to 0.
    Frames(50);
    EXPECT_EQ(Coins(), c.want);
  }
}

TEST_F(PopUps, ShareThatCannotBeMadeEarnsNothing) {
  AdManager::instance->ShareCoins = 300;
  AdManager::instance->ShareUrl = "https://share.example/bus";
  PluginBridge::Serve(game::WebViewController::kPluginClass, {});  // no plug-in in this build
  OpenByName("SharePage");
  Click("ShareBtn");
  // Three seconds, so coins granted with the usual delay would have arrived by now.
  Frames(60);
  EXPECT_EQ(Coins(), 0);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(LogCount("toast: Sharing is not available right now"), 1);
  // A share through the button handler grants nothing either.
  EXPECT_FALSE(game::SocialActions::FacebookShare(100));
}

// The page has two ways out, the watch button and the close button, and each is tried on an
// opening of its own.
TEST_F(PopUps, CrashOfferRunsItsPageActionAndCloses) {
  OpenByName("PreLFPage");
  EXPECT_EQ(LogCount("----- RunActions pageType=PreLF"), 1);
  EXPECT_TRUE(Shown("PreLFPage"));
  EXPECT_EQ(game::PreLFPage::instance->Desc->text, "You Crashed");
  EXPECT_TRUE(Shown("WatchToContinueBtn"));
  Click("WatchToContinueBtn");
  EXPECT_FALSE(Shown("PreLFPage"));
  OpenByName("PreLFPage");
  Frames(20);  // the close button grows in after 0.5 s
  Click("PreLFCloseBtn");
  EXPECT_FALSE(Shown("PreLFPage"));
}

TEST_F(PopUps, FollowActionsOpenTheirPageSetTheirKeyAndGrantAfterTwoSeconds) {
  struct Case {
    // The actions share one signature, with the coins to grant as argument, so a single loop
    // drives them. The expected page comes from a function as well, which keeps the addresses out
    // of the test. Facebook runs twice to show that a follow worth 0 coins still opens the page
    // and sets the key.
    void (*action)(int);
    const char* key;
    std::string (*page)();
    int coins;
  } cases[] = {
      {game::SocialActions::FBLike, "FacebookUsed", game::SocialActions::FacebookPage, 0},
      {game::SocialActions::FBLike, "FacebookUsed", game::SocialActions::FacebookPage, 200},
      {game::SocialActions::TwitterFollow, "TwitterUsed", game::SocialActions::TwitterPage, 150},
      {game::SocialActions::YoutubeSubscribe, "YoutubeUsed", game::SocialActions::YoutubePage, 120},
      {game::SocialActions::InstagramFollow, "InstagramUsed", game::SocialActions::InstagramPage, 100},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.coins));
    PlayerPrefs::SetInt("Total_Coins", 0);
    PlayerPrefs::SetString(c.key, "false");
    opened.clear();
    c.action(c.coins);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], c.page());
    EXPECT_EQ(PlayerPrefs::GetString(c.key), "true");
    // 38 frames are 1.9 s and four more make 2.1 s, which brackets the two-second delay from both
    // sides.
    Frames(38);
    EXPECT_EQ(Coins(), 0);
    Frames(4);
    EXPECT_EQ(Coins(), c.coins);
    if (c.coins > 0) {
      EXPECT_TRUE(Shown("CoinsAddedPopUp"));
      // Closed by hand, or the pop-up left from this case would satisfy the check in the next one.
      game::CoinsAddedPopUp::instance->Close();
    }
  }
}

TEST_F(PopUps, MoreGamesPanelShowsTheNextGameEachTimeAndOpensItsLink) {
  auto* mg = game::LCMoreGames::instance;
  ASSERT_NE(mg, nullptr);
  mg->Open();
  EXPECT_FALSE(mg->showing());  // no pictures yet: nothing to offer
  AdManager& a = *AdManager::instance;
  a.MgImgList = {Texture::Solid(4, 4, 255, 0, 0), Texture::Solid(4, 4, 0, 255, 0), Texture::Solid(4, 4, 0, 0, 255)};
  a.MgLinkToList = {"market://details?id=a", "market://details?id=b", "market://details?id=c"};
  // Copies the loaded pictures onto the tiles, so the picture and link lists have to be filled
  // first.
  mg->CreateMGList(3);
  EXPECT_EQ(mg->MGList[1]->GetComponent<UiImage>()->sprite, a.MgImgList[1]);
  // The turn wraps after the third game. It begins at 0, so the earlier Open without pictures did
  // not use up a turn.
  int expected[] = {0, 1, 2, 0};
  for (int want : expected) {
    mg->Open();
    EXPECT_TRUE(mg->showing());
    // All ten tiles are checked, so the seven that got no picture must stay off as well.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(mg->MGList[static_cast<size_t>(i)]->activeSelf(), i == want) << want << " " << i;
    EXPECT_EQ(PlayerPrefs::GetInt("LastShownMGIndex"), want);
    mg->Close();
  }
  // The loop ended on game 0, so this opening shows game 1, and that is the tile to click.
  mg->Open();
  Frames(1);
  Click("MGTile1");
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), "market://details?id=b");
  size_t n = opened.size();
  // Index 7 is an existing tile beyond the three links and -1 is below the range; both clicks must
  // be ignored without opening anything.
  mg->MGBtnClick(7);  // a tile without an address
  mg->MGBtnClick(-1);
  EXPECT_EQ(opened.size(), n);
}

// The follow panel on the notification page: one button, the next unused service in turn.
class FollowPanel : public PopUps {
 protected:
  // From the menu, as the services' push action goes there (the start-up's panel is gone by then).
  void OpenPage() {
    // The menu is loaded once per boot. A test that calls this again skips the wait, which can
    // last the full eight seconds of the start-up fallback.
    if (!AdManager::instance->IsMenuLoaded) {
      ASSERT_TRUE(RunUntilScene("MenuManager", 8.2));
    }
    SceneManager::LoadScene("PushController");
    Frames(2);
    ASSERT_EQ(Scene(), "PushController");
  }
  std::string ShownButton() {
    std::string shown;
    for (const char* b : {"FacebookBtn", "YoutubeBtn", "TwitterBtn", "InstagramBtn"})
      if (Shown(b)) {
        // Names are joined with commas, so two buttons visible at once give a text that matches no
        // single name; with none visible the result is empty.
        if (!shown.empty()) shown += ",";
        shown += b;
      }
    return shown;
  }
};

// The turns are 0 Facebook, 1 YouTube, 2 Twitter, 3 Instagram. The search starts at the stored
// turn, passes over used services, wraps at the end and stores the turn after the one shown. With
// only Twitter left and turn 0, it skips 0 and 1, shows 2 and stores 3. A turn outside 0 to 3
// starts from 0, and when all are used nothing is shown and the stored turn stays as it was.
TEST_F(FollowPanel, ShowsTheNextUnusedServiceAndStoresTheTurn) {
  struct Case {
    const char* name;
    std::vector<const char*> used;
    int turn;  // -1: no stored turn
    const char* shown;
    int storedAfter;
  } cases[] = {
      {"fresh", {}, -1, "FacebookBtn", 1},
      {"facebook used", {"FacebookUsed"}, -1, "YoutubeBtn", 2},
      {"turn past the end", {}, 7, "FacebookBtn", 1},
      {"negative turn", {}, -2, "FacebookBtn", 1},
      {"turn at instagram, used", {"InstagramUsed"}, 3, "FacebookBtn", 1},
      {"only twitter left", {"FacebookUsed", "YoutubeUsed", "InstagramUsed"}, 0, "TwitterBtn", 3},
      {"all used", {"FacebookUsed", "YoutubeUsed", "TwitterUsed", "InstagramUsed"}, 1, "", 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The keys outlive a visit to the page, so each case first clears all four and then marks its
    // own.
    for (const char* k : {"FacebookUsed", "YoutubeUsed", "TwitterUsed", "InstagramUsed"}) PlayerPrefs::SetString(k, "false");
    for (const char* k : c.used) PlayerPrefs::SetString(k, "true");
    PlayerPrefs::SetInt("ScocialBtnType", c.turn == -1 ? 0 : c.turn);  // absent reads as 0
    OpenPage();
    EXPECT_EQ(ShownButton(), c.shown);
    EXPECT_EQ(game::SocialBtnsController::instance->IsFoundPossibility, std::string(c.shown) != "");
    EXPECT_EQ(PlayerPrefs::GetInt("ScocialBtnType"), c.storedAfter);
  }
}

TEST_F(FollowPanel, UsingAServiceMovesTheOfferOnAndGrantsItsCoins) {
  // With turn 0 used, the page offers YouTube, turn 1, and stores 2. The click marks YouTube used
  // and the panel chooses again from turn 2, which gives Twitter and stores 3.
  PlayerPrefs::SetString("FacebookUsed", "true");
  OpenPage();
  EXPECT_EQ(ShownButton(), "YoutubeBtn");
  EXPECT_EQ(PlayerPrefs::GetInt("ScocialBtnType"), 2);
  Click("YoutubeBtn");
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), game::SocialActions::YoutubePage());
  EXPECT_EQ(PlayerPrefs::GetString("YoutubeUsed"), "true");
  EXPECT_EQ(ShownButton(), "TwitterBtn");
  EXPECT_EQ(PlayerPrefs::GetInt("ScocialBtnType"), 3);
  Frames(45);
  EXPECT_EQ(Coins(), 200);
  // The label has to name the same amount that was just granted.
  EXPECT_EQ(game::SocialBtnsController::instance->YoutubeCoinsTxt->text, "200");
}

TEST_F(FollowPanel, RateAndShareButtonsOfThePage) {
  AdManager::instance->ShareUrl = "https://share.example/bus";
  OpenPage();
  Click("RateUsBtn");
  Frames(20);
  EXPECT_TRUE(Shown("RatePage"));
  Click("Star4");
  Click("RateBtn");
  EXPECT_FALSE(GameObject::Find("RateUsBtn")->GetComponent<UiButton>()->interactable);
  // The store page opened by RateBtn is dropped from the list, so that the share is the one
  // address counted below.
  opened.clear();
  Click("ShareUsBtn");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fshare.example%2Fbus");
}

TEST_F(FollowPanel, ContinueAndBackLeaveForTheMenu) {
  OpenPage();
  EXPECT_NE(game::PushController::instance, nullptr);
  Click("ContinueBtn");
  Frames(1);
  EXPECT_EQ(Scene(), "MenuManager");
  OpenPage();
  // The key is held for one frame and then released, so the press is seen once and does not carry
  // over into the menu.
  Input::FeedKey(KeyCode::Escape, true);
  Frames(1);
  Input::FeedKey(KeyCode::Escape, false);
  Frames(1);
  EXPECT_EQ(Scene(), "MenuManager");
}

}  // namespace
