// Start-up: the welcome gift on the first start, the menu after it or after 8 seconds, the loading
// screen and the hand-offs between scenes.
#include "GameFixture.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/ScreenElements.h"
#include "game/core/Loading.h"
#include "game/services/AdManager.h"
#include "game/services/WelcomeGiftPage.h"

using namespace engine;
using game::AdManager;

namespace {

class Startup : public GameFixture {};

TEST_F(Startup, FirstStartOffersTheGiftAndOpensTheMenuOnlyAfterThePageCloses) {
  Boot();
  Frames(1);
  EXPECT_EQ(LogCount("------Give welcome gift"), 1);
  EXPECT_EQ(PlayerPrefs::GetString("IsGotWelcomeGift"), "true");
  ASSERT_NE(game::WelcomeGiftPage::instance, nullptr);
  EXPECT_TRUE(game::WelcomeGiftPage::instance->showing());
  EXPECT_FALSE(RunUntilScene("MenuManager", 20.0));  // waits for the player, however long
  Frames(20);  // let the slide-in settle
  Click("ClaimBtn");
  EXPECT_EQ(PlayerPrefs::GetInt("Total_Coins"), 500);
  EXPECT_FALSE(game::WelcomeGiftPage::instance->showing());
  EXPECT_EQ(LogCount("------OpenMenuScene"), 1);
  EXPECT_TRUE(RunUntilScene("MenuManager", 8.2));
  EXPECT_EQ(LogCount("-------- CallToOpenMenuScene IsFromXml=False"), 1);
  // The services survived the load and know the menu is open.
  ASSERT_NE(AdManager::instance, nullptr);
  EXPECT_TRUE(AdManager::instance->IsMenuLoaded);
  EXPECT_EQ(AdManager::instance->gameObject()->name, "AdManager");
}

TEST_F(Startup, ClosingTheGiftWithoutClaimingGrantsNothingButOpensTheMenu) {
  Boot();
  Frames(20);
  Click("CloseBtn");
  EXPECT_EQ(PlayerPrefs::GetInt("Total_Coins"), 0);
  EXPECT_TRUE(RunUntilScene("MenuManager", 8.2));
}

TEST_F(Startup, LaterStartOpensTheMenuAfterEightSecondsOfGameTime) {
  PlayerPrefs::SetString("IsGotWelcomeGift", "true");
  Boot();
  Frames(1);
  EXPECT_EQ(LogCount("------Give welcome gift"), 0);
  EXPECT_FALSE(game::WelcomeGiftPage::instance->showing());
  ASSERT_NE(AdManager::instance->Loading, nullptr);
  EXPECT_TRUE(AdManager::instance->Loading->activeSelf());  // the loading panel covers the wait
  EXPECT_FALSE(RunUntilScene("MenuManager", 7.8));
  EXPECT_TRUE(RunUntilScene("MenuManager", 0.4));
  EXPECT_FALSE(AdManager::instance->Loading->activeSelf());
  // A pause in the start scene would hold the wait: it is game time.
}

TEST_F(Startup, TheWaitIsGameTimeAndHoldsWhileTimeStands) {
  PlayerPrefs::SetString("IsGotWelcomeGift", "true");
  Boot();
  Frames(1);
  Time::timeScale = 0.f;
  for (int i = 0; i < 400; ++i) Engine::Frame(0.05f);
  EXPECT_EQ(Scene(), "Start");
  Time::timeScale = 1.f;
  EXPECT_TRUE(RunUntilScene("MenuManager", 8.2));
}

TEST_F(Startup, MenuPictureAlreadyThereOpensTheMenuAtOnceAndShowsTheAdvertOnce) {
  PlayerPrefs::SetString("IsGotWelcomeGift", "true");
  Boot();
  AdManager::instance->menuAdImg = Texture::Solid(4, 4, 255, 0, 0);
  Frames(2);
  EXPECT_EQ(Scene(), "MenuManager");
  EXPECT_TRUE(AdManager::instance->IsMenuAdOpened);
  Frames(30);  // menuAdDelay is 1 s
  GameObject* ad = GameObject::Find("MenuAdPage");
  ASSERT_NE(ad, nullptr);
  // Back to the menu later in the run: panel hidden again, no second advert.
  ad->SetActive(false);
  AdManager::instance->Loading->SetActive(true);
  game::Loading::levelName = "MenuManager";
  SceneManager::LoadScene("Loading");
  EXPECT_TRUE(RunUntilScene("Loading", 1.0));
  EXPECT_TRUE(RunUntilScene("MenuManager", 2.0));
  EXPECT_FALSE(AdManager::instance->Loading->activeSelf());
  Frames(40);
  EXPECT_EQ(GameObject::Find("MenuAdPage"), nullptr);
}

TEST_F(Startup, RacingRoutinesOpenTheMenuOnce) {
  PlayerPrefs::SetString("IsGotWelcomeGift", "true");
  Boot();
  Frames(1);
  // The configuration reader's immediate request arrives while the 8-second fallback is pending.
  AdManager::instance->StartCoroutine(AdManager::instance->OpenMenuScene(0.f, true));
  Frames(1);
  EXPECT_EQ(Scene(), "MenuManager");
  EXPECT_FALSE(RunUntilScene("Start", 10.0));
  EXPECT_EQ(LogCount("-------- CallToOpenMenuScene"), 1);
  EXPECT_EQ(LogCount("-------- CallToOpenMenuScene IsFromXml=True"), 1);
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
}

TEST_F(Startup, LoadsOfOtherScenesLeaveThePanelAndAdvertAlone) {
  PlayerPrefs::SetString("IsGotWelcomeGift", "true");
  Boot();
  Frames(1);
  AdManager::instance->StopAllCoroutines();  // keep the start scene's menu hand-off out of the way
  AdManager::instance->menuAdImg = Texture::Solid(4, 4, 255, 0, 0);
  ASSERT_TRUE(AdManager::instance->Loading->activeSelf());
  SceneManager::LoadScene("LevelFailed");
  Frames(2);
  EXPECT_EQ(Scene(), "LevelFailed");
  EXPECT_TRUE(AdManager::instance->Loading->activeSelf());
  EXPECT_FALSE(AdManager::instance->IsMenuAdOpened);
}

TEST_F(Startup, LoadingBarStartsAtATenthAndTheLabelAtTenPercent) {
  Boot();
  game::Loading::levelName = "LevelComplete";
  SceneManager::LoadScene("Loading");
  Frames(2);  // the switch at the end of the first, the screen's first frame in the second
  ASSERT_EQ(Scene(), "Loading");
  auto* loading = GameObject::FindObjectOfType<game::Loading>();
  ASSERT_NE(loading, nullptr);
  // Pictures resized by the design-screen rule (the headless screen is 1280 x 800).
  EXPECT_FLOAT_EQ(loading->title->pixelInset.width, 856.f);
  EXPECT_FLOAT_EQ(loading->bar_1->pixelInset.height, 20.f);
  EXPECT_FLOAT_EQ(loading->diff, 406.f);
  EXPECT_EQ(loading->percentage->fontSize, 1280 / 30);
  // The first frame of the screen shows the load's start: progress 0.
  EXPECT_NEAR(loading->bar_2->pixelInset.width, 40.6f, 1e-3f);
  EXPECT_EQ(loading->percentage->text, "10%");
  // What the player sees: the backdrop first, the title and the bar over it.
  const auto& quads = engine::UiDrawList::Current().quads();
  GameObject* backdropObject = GameObject::Find("Backdrop");
  ASSERT_NE(backdropObject, nullptr);
  auto* backdropPicture = backdropObject->GetComponent<ScreenPicture>();
  ASSERT_NE(backdropPicture, nullptr);
  int title = -1, backdrop = -1;
  for (size_t i = 0; i < quads.size(); ++i) {
    if (quads[i].texture == loading->title->texture) title = static_cast<int>(i);
    if (quads[i].texture == backdropPicture->texture) backdrop = static_cast<int>(i);
  }
  ASSERT_GE(title, 0) << "the title is not drawn";
  ASSERT_GE(backdrop, 0) << "the backdrop is not drawn";
  EXPECT_LT(backdrop, title) << "the backdrop is drawn over the title";
  EXPECT_TRUE(RunUntilScene("LevelComplete", 1.0));
  EXPECT_GE(LogCount("Progress: "), 1);
}

TEST_F(Startup, RetryWithoutSettingTheTargetReloadsThePreviousOne) {
  Boot();
  game::Loading::levelName = "Levels";
  SceneManager::LoadScene("Loading");
  EXPECT_TRUE(RunUntilScene("Levels", 1.0));
  SceneManager::LoadScene("LevelFailed");
  EXPECT_TRUE(RunUntilScene("LevelFailed", 0.2));
  SceneManager::LoadScene("Loading");  // Retry: the name is still "Levels"
  EXPECT_TRUE(RunUntilScene("Loading", 0.2));
  EXPECT_TRUE(RunUntilScene("Levels", 1.0));
}

TEST_F(Startup, ATargetThatIsNoSceneFallsBackToTheMenu) {
  Boot();
  game::Loading::levelName = "Nowhere";
  SceneManager::LoadScene("Loading");
  EXPECT_TRUE(RunUntilScene("MenuManager", 1.0));
  EXPECT_TRUE(Log::Contains("scene \"Nowhere\" is not in the build list"));
}

TEST_F(Startup, PrivacyOpensOnlyTheConfiguredAddress) {
  Boot();
  Frames(20);
  Click("PrivacyBtn");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
}

TEST_F(Startup, StoredValuesOfUnexpectedTypesDoNotCrashTheStart) {
  // A presence test: any type counts as "the gift was offered".
  PlayerPrefs::SetInt("IsGotWelcomeGift", 7);
  PlayerPrefs::SetString("Total_Coins", "lots");
  Boot();
  Frames(1);
  EXPECT_EQ(LogCount("------Give welcome gift"), 0);
  EXPECT_TRUE(RunUntilScene("MenuManager", 8.2));
}

TEST(AdRotation, SetInitialAdIndexStepsAtMostThreeTimes) {
  struct Case {
    std::vector<int> list;
    int position;
    int steps;
  } cases[] = {
      {{1, 2, 3}, 0, 1}, {{0, 2, 0}, 1, 2}, {{0, 0, 3}, 2, 3}, {{0, 0, 0}, 2, 3}, {{0, 0, 0, 0, 5}, 2, 3}, {{}, -1, 0},
  };
  Engine::Reset();
  Log::SetEcho(false);
  for (auto& c : cases) {
    auto* ads = GameObject::Create("ads")->AddComponent<AdManager>();
    ads->RotationAdsList = c.list;
    ads->RotationVideoAdsList = c.list;
    ads->SetInitialAdIndex();
    EXPECT_EQ(ads->AdIndexAtRAdsList, c.position);
    EXPECT_EQ(ads->RotationAdCheckCount, c.steps);
    EXPECT_EQ(ads->AdIndexAtVideoRAdsList, c.position);
  }
  EXPECT_TRUE(Log::Contains("---- SetInitialAdIndex"));
  Engine::Reset();
  Log::SetEcho(true);
}

}  // namespace
