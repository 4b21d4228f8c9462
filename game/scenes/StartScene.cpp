#include "game/scenes/StartScene.h"

#include <chrono>

#include "engine/platform/Input.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/core/Loading.h"
#include "game/core/SmoothFollow.h"
#include "game/scenes/ServicePanels.h"
#include "game/scenes/ServicePages.h"
#include "game/scenes/UiKit.h"
#include "game/services/AdController.h"
#include "game/services/AdManager.h"
#include "game/services/CallbacksController.h"
#include "game/services/CoinsAddedPopUp.h"
#include "game/services/DontDestroyOnLoad.h"
#include "game/services/GaAnalyticsManager.h"
#include "game/services/MenuAdPage.h"
#include "game/services/PlayServicesController.h"
#include "game/services/WebViewController.h"
#include "game/services/WelcomeGiftPage.h"
#include "game/services/XMLReader.h"
#include "game/services/bannerAd.h"

namespace game {
using namespace engine;

namespace {

// While the level loads on its worker, the loading screen's frames have time to spare: the
// renderer spends it making ready the shaders the level's first frame would otherwise wait for,
// those of the coming weather's fog first. A step at a time, and only while the worker is still
// at it, so the level comes up as soon as it is made, a step later at most; up to kBudgetMs a
// frame, so the bar keeps moving at about the level's 20 frames a second.
class RendererWarmUp : public Behaviour {
  BUSGAME_COMPONENT(RendererWarmUp)
 public:
  void Start() override {
    if (Renderer* r = Renderer::instance()) r->PreferWarmUpFog(SmoothFollow::FoggySky(SmoothFollow::SkyForNextStart()));
  }
  void Update() override {
    Renderer* r = Renderer::instance();
    if (!r) return;
    const Loading* loading = GetComponent<Loading>();
    const AsyncOperation* load = loading ? loading->checkThisForProgress.get() : nullptr;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() < kBudgetMs) {
      if (load && load->progress() >= kMade) break;
      if (r->WarmUp(kStepMs)) break;
    }
  }

 private:
  static constexpr double kBudgetMs = 35.0;
  static constexpr double kStepMs = 1.0;  // WarmUp makes a step, and more while under this
  static constexpr float kMade = 0.9f;    // the progress of a load whose worker is done
};

constexpr int kWelcomeGiftCoins = 500;
constexpr int kMoreVideoCoins = 100;

GameObject* BuildLoadingPanel(Transform* canvas) {
  GameObject* panel = ui::FullPanel(canvas, "LoadingPanel");
  ui::Fill(panel, ui::kNavy);
  ui::Text(panel->transform(), "LoadingText", "Loading...", 56, {0.5f, 0.5f}, {0, -40}, {800, 90}, ui::kYellow, true);
  ui::Text(panel->transform(), "LoadingTitle", "SCHOOL BUS DRIVER", 72, {0.5f, 0.5f}, {0, 80}, {1100, 110},
           ui::kWhite, true);
  return panel;
}

WelcomeGiftPage* BuildWelcomeGift(Transform* canvas) {
  GameObject* page = ui::FullPanel(canvas, "WelcomeGiftPage");
  ui::Fill(page, ui::kDim);
  auto* gift = page->AddComponent<WelcomeGiftPage>();
  GameObject* pop = ui::Panel(page->transform(), "PopUp", {0.5f, 0.5f}, {0, 0}, {800, 500});
  ui::Image(pop, "panelBg");
  ui::Text(pop->transform(), "Title", "WELCOME GIFT", 54, {0.5f, 1.f}, {0, -70}, {700, 80}, ui::kYellow, true);
  ui::Image(ui::Panel(pop->transform(), "Coin", {0.5f, 0.5f}, {0, 40}, {96, 96}), "coinIcon");
  gift->Desc = ui::Text(pop->transform(), "Desc",
                        "Here are " + std::to_string(kWelcomeGiftCoins) +
                            " coins to start your driving career. Save up for a faster bus!",
                        30, {0.5f, 0.5f}, {0, -50}, {680, 90});
  gift->ClaimBtn = ui::Button(pop->transform(), "ClaimBtn", "CLAIM", {0.5f, 0.f}, {0, 80}, {300, 90},
                              [gift] { gift->claimBtnClick(); })
                       ->gameObject();
  ui::Button(pop->transform(), "CloseBtn", "X", {1.f, 1.f}, {-10, -10}, {70, 70}, [gift] { gift->Close(); });
  ui::Button(pop->transform(), "PrivacyBtn", "Privacy", {0.f, 0.f}, {110, 40}, {170, 50},
             [gift] { gift->Prviacy(); });
  gift->PopUp = pop;
  return gift;
}

void BuildCoinsPopUp(Transform* canvas) {
  GameObject* page = ui::FullPanel(canvas, "CoinsAddedPopUp");
  ui::Fill(page, ui::kDim);
  page->AddComponent<ScreenButtonShield>();  // the menu's screen-picture buttons wait under it
  auto* popup = page->AddComponent<CoinsAddedPopUp>();
  GameObject* pop = ui::Panel(page->transform(), "PopUp", {0.5f, 0.5f}, {0, 0}, {700, 420});
  ui::Image(pop, "panelBg");
  popup->Desc = ui::Text(pop->transform(), "Desc", "Thank you!", 44, {0.5f, 1.f}, {0, -80}, {640, 70}, ui::kYellow, true);
  popup->RewardDesc = ui::Text(pop->transform(), "RewardDesc", "", 34, {0.5f, 0.5f}, {0, 0}, {640, 60});
  popup->CloseBtn = ui::Button(pop->transform(), "CloseBtn", "OK", {0.5f, 0.f}, {-140, 70}, {240, 80},
                               [popup] { popup->Close(); })
                        ->gameObject();
  // One more video for more coins (AdManager.RewardToWatchAnotherVideo).
  GameObject* more = ui::Panel(pop->transform(), "CoinsWatchVideoBtn", {0.5f, 0.f}, {140, 70}, {240, 80});
  ui::Image(more, "videoBadge");
  more->AddComponent<UiButton>()->AddListener([popup] { popup->WatchVideoClick(); });
  ui::Text(more->transform(), "CoinsWatchVideoLabel", "+" + std::to_string(kMoreVideoCoins), 30, {0.5f, 0.5f},
           {36, 0}, {130, 60}, ui::kWhite, true);
  popup->PopUp = pop;
}

void BuildMenuAd(Transform* canvas) {
  GameObject* page = ui::FullPanel(canvas, "MenuAdPage");
  ui::Fill(page, ui::kDim);
  auto* ad = page->AddComponent<MenuAdPage>();
  GameObject* img = ui::Panel(page->transform(), "MenuAdImg", {0.5f, 0.5f}, {0, 0}, {900, 560});
  ad->MenuAdImg = ui::Image(img, "panelBg");
  img->AddComponent<UiButton>()->AddListener([ad] { ad->MenuAdClick(); });
  ad->CloseBtn = ui::Button(page->transform(), "CloseBtn", "X", {0.5f, 0.5f}, {450, 280}, {70, 70},
                            [ad] { ad->Close(); })
                     ->gameObject();
}

}  // namespace

void BuildStartScene(Scene&, const std::shared_ptr<void>&) {
  GameObject* root = GameObject::Create("Services");
  root->AddComponent<DontDestroyOnLoad>();
  auto* ads = root->AddComponent<AdManager>();
  ads->Game_Category = AdManager::GameCategory::Driving;
  ads->WelcomeGiftReward = kWelcomeGiftCoins;
  ads->RewardToWatchAnotherVideo = kMoreVideoCoins;
  root->AddComponent<CallbacksController>();
  root->AddComponent<AdController>();
  root->AddComponent<bannerAd>();
  root->AddComponent<GaAnalyticsManager>();
  root->AddComponent<WebViewController>();
  root->AddComponent<XMLReader>();  // starts fetching the configuration at once
  // The level achievements, in order: the first drive, then levels 5, 10, 20 and the last one.
  root->AddComponent<PlayServicesController>()->UnlockAchievementsInLvls = {1, 5, 10, 20, 30};

  GameObject* canvas = ui::Canvas("ServicesCanvas", 100, root->transform());
  ads->Loading = BuildLoadingPanel(canvas->transform());
  ads->Loading->SetActive(false);
  BuildWelcomeGift(canvas->transform());
  BuildCoinsPopUp(canvas->transform());
  BuildMenuAd(canvas->transform());
  BuildServicePanels(canvas->transform());
  BuildPlayServicesPages(root->transform());
  BuildHouseAds(root->transform());
  BuildToast(root->transform());
}

void BuildLoadingScene(Scene&, const std::shared_ptr<void>&) {
  // The backdrop is a screen picture too: page panels always draw over screen pictures.
  GameObject* bg = GameObject::Create("Backdrop");
  bg->transform()->set_localPosition({0, 0, -10});
  auto* back = bg->AddComponent<ScreenPicture>();
  back->texture = Texture::Solid(4, 4, 19, 33, 69);
  back->pixelInset = {0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
  auto* loading = GameObject::Create("Loading")->AddComponent<Loading>();
  loading->gameObject()->AddComponent<RendererWarmUp>();
  loading->title = ui::Picture("title", "loadingTitle", {0.166f, 0.55f, 1});
  loading->bar_1 = ui::Picture("bar_1", "loadingBarBg", {0.341f, 0.3f, 1});
  loading->bar_2 = ui::Picture("bar_2", "loadingBar", {0.341f, 0.3f, 2});
  GameObject* label = GameObject::Create("percentage");
  label->transform()->set_localPosition({0.5f, 0.24f, 3});
  loading->percentage = label->AddComponent<ScreenText>();
  loading->percentage->anchor = TextAnchor::UpperCenter;
  loading->percentage->color = ui::kYellow;
  loading->percentage->bold = true;
}

}  // namespace game
