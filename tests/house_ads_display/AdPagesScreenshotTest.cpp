// The interstitial, the rewarded clip and the leaderboard page drawn in a real window at
// 1280 x 800, 1920 x 1080 and 2400 x 1080: every part of each page lies on the screen, and the
// pictures show the page's own colours where they belong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"
#include "game/scenes/BuildList.h"
#include "game/services/AdController.h"
#include "game/services/AdManager.h"
#include "game/services/HouseAdView.h"
#include "game/services/PlayServicesController.h"
#include "game/services/bannerAd.h"

using namespace engine;

namespace {

struct Shape {
  int w, h;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.w << "x" << s.h; }

class AdPages : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    Engine::Reset();
    Screen::fullScreen = false;
    const Shape s = GetParam();
    ASSERT_TRUE(window.Open("house adverts", s.w, s.h, false)) << "no display";
    renderer = &Renderer::Install(&window);
    store.OpenInMemory();
    PlayerPrefs::Use(&store);
    UiSystem::Install();
    Tween::Install();
    SceneManager::deterministicLoads = true;
    SceneManager::SetBuildList(game::BuildList());
    PlayerPrefs::SetString("IsGotWelcomeGift", "true");
    SceneManager::LoadScene(0);
    SceneManager::ProcessPendingLoad();
    Engine::Frame(0.05f);
    game::AdManager::instance->StopAllCoroutines();
    game::AdManager::instance->Loading->SetActive(false);
    for (int i = 0; i < 25; ++i) Engine::Frame(0.05f);  // the adverts load
  }
  void TearDown() override {
    Renderer::Uninstall();
    Engine::Reset();
    PlayerPrefs::Use(nullptr);
    window.Close();
  }
  std::string Name(const std::string& page) const {
    return page + "-" + std::to_string(GetParam().w) + "x" + std::to_string(GetParam().h) + ".png";
  }
  // Draws a frame, keeps its pixels and saves it.
  void Shoot(const std::string& page) {
    Engine::Frame(0.05f);
    ASSERT_TRUE(renderer->ReadPixels(pixels, width, height));
    ASSERT_EQ(width, Screen::width);
    renderer->SaveScreenshot(std::string(BUSGAME_BINARY_DIR) + "/" + Name(page));
  }
  // The pixel at (x, y) in 0..1 from the bottom-left.
  Color At(float x, float y) const {
    int px = static_cast<int>(x * (width - 1)), py = static_cast<int>((1.f - y) * (height - 1));
    size_t i = (static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)) * 4;
    return {pixels[i] / 255.f, pixels[i + 1] / 255.f, pixels[i + 2] / 255.f, 1.f};
  }
  // Share of the pixels of a region (0..1 from the bottom-left) that pass `test`.
  template <class F> double Share(float x0, float y0, float x1, float y1, F test) const {
    long hit = 0, n = 0;
    for (float y = y0; y <= y1; y += 0.005f)
      for (float x = x0; x <= x1; x += 0.005f, ++n)
        if (test(At(x, y))) ++hit;
    return n ? static_cast<double>(hit) / static_cast<double>(n) : 0.0;
  }
  static bool Yellow(Color c) { return c.r > 0.8f && c.g > 0.6f && c.b < 0.3f; }
  // Every shown rectangle of the page lies on the screen.
  static void OnScreen(const std::string& page) {
    GameObject* g = GameObject::Find(page);
    ASSERT_NE(g, nullptr) << page;
    for (UiRect* r : g->GetComponentsInChildren<UiRect>()) {
      Rect px = r->ComputeScreenRect();
      EXPECT_GE(px.x, -0.5f) << r->name();
      EXPECT_GE(px.y, -0.5f) << r->name();
      EXPECT_LE(px.x + px.width, Screen::width + 0.5f) << r->name();
      EXPECT_LE(px.y + px.height, Screen::height + 0.5f) << r->name();
    }
  }
  Window window;
  Renderer* renderer = nullptr;
  PersistentStore store;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
};

TEST_P(AdPages, InterstitialClipAndLeaderboardFitTheScreen) {
  game::AdController::instance->ShowKelvaneInterstitial();
  ASSERT_TRUE(game::HouseAdView::instance->showing());
  Shoot("interstitial");
  OnScreen("HouseInterstitial");
  // The yellow promotion title right of the picture, and nothing yellow left of the card.
  EXPECT_GT(Share(0.52f, 0.58f, 0.8f, 0.66f, Yellow), 0.1);
  EXPECT_LT(Share(0.0f, 0.3f, 0.08f, 0.7f, Yellow), 0.01);
  for (int i = 0; i < 70; ++i) Engine::Frame(0.05f);
  game::HouseAdView::instance->CloseClick();
  ASSERT_FALSE(game::HouseAdView::instance->showing());

  game::AdController::instance->ShowKelvaneRewardVideo();
  ASSERT_TRUE(game::HouseAdView::instance->showingVideo());
  for (int i = 0; i < 60; ++i) Engine::Frame(0.05f);  // half-way
  Shoot("clip");
  OnScreen("HouseVideo");
  auto skyBlue = [](Color c) { return c.b > 0.8f && c.g > 0.65f && c.r < 0.65f; };
  EXPECT_GT(Share(0.3f, 0.7f, 0.7f, 0.8f, skyBlue), 0.95);  // the clip's sky
  EXPECT_GT(Share(0.1f, 0.2f, 0.9f, 0.45f, Yellow), 0.01);  // the bus on its way
  game::HouseAdView::instance->SkipClick();

  auto* ps = game::PlayServicesController::instance;
  ps->SignIn();
  PlayerPrefs::SetInt("CurrentLevel", 3);
  ps->SubmitScoreToLB(2500);
  ps->ShowLeaderBoards();
  game::bannerAd::instance->showBanner();
  for (int i = 0; i < 5; ++i) Engine::Frame(0.05f);
  Shoot("leaderboard");
  OnScreen("LeaderboardPage");
  OnScreen("HouseBanner");
}

INSTANTIATE_TEST_SUITE_P(Screens, AdPages, ::testing::Values(Shape{1280, 800}, Shape{1920, 1080}, Shape{2400, 1080}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
