// The rate page, the more-games panel, the exit view and the notification page drawn in a window
// at 1280x800, 1920x1080 and 2400x1080. The pictures are saved in the build folder to be looked at;
// the test checks that each pop-up covers the middle of the screen with its own card.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "engine/anim/Tween.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"
#include "game/scenes/BuildList.h"
#include "game/services/AdManager.h"
#include "game/services/MenuAdPage.h"
#include "game/services/RatePage.h"
#include "game/services/SocialBtnsController.h"
#include "game/services/WebViewController.h"

using namespace engine;

namespace {

struct Size {
  int w, h;
};

class Panels : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override {
    setenv("BUSGAME_FILEHOST_DIR", (std::string(BUSGAME_BINARY_DIR) + "/filehost").c_str(), 1);
    unsetenv("BUSGAME_FILE_HOST");
    Engine::Reset();
    Input::Reset();
    Log::SetEcho(false);
    Screen::fullScreen = false;
    ASSERT_TRUE(window.Open("services", GetParam().w, GetParam().h, false)) << "no display";
    renderer = &Renderer::Install(&window);
    store.OpenInMemory();
    PlayerPrefs::Use(&store);
    PlayerPrefs::SetString("IsGotWelcomeGift", "true");
    Engine::AddSystem(&Input::System());
    UiSystem::Install();
    Tween::Install();
    SceneManager::deterministicLoads = true;
    SceneManager::SetBuildList(game::BuildList());
    SceneManager::LoadScene(0);
    SceneManager::ProcessPendingLoad();
    game::AdManager::instance->IsMenuAdOpened = true;  // the menu advert has its own pictures elsewhere
    for (int i = 0; i < 5 && SceneManager::GetActiveScene().name() != "MenuManager"; ++i) Engine::Frame(0.05f);
    ASSERT_EQ(SceneManager::GetActiveScene().name(), "MenuManager");
    Frames(4);  // the more-games pictures arrive one a frame
  }
  void TearDown() override {
    Renderer::Uninstall();
    Engine::Reset();
    PlayerPrefs::Use(nullptr);
    window.Close();
    Log::SetEcho(true);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(0.05f);
  }
  std::string Shoot(const std::string& what) {
    Frames(10);  // the slide-in (0.4 s) settles
    std::string file = std::string(BUSGAME_BINARY_DIR) + "/services_" + what + "_" + std::to_string(GetParam().w) +
                       "x" + std::to_string(GetParam().h) + ".png";
    EXPECT_TRUE(renderer->ReadPixels(pixels, width, height));
    EXPECT_TRUE(renderer->SaveScreenshot(file));
    return file;
  }
  // The point `d` design units from the screen's centre (x right, y up), as fractions from the
  // top-left: the interface scales by the geometric mean of the width and height ratios.
  std::pair<float, float> Design(float dx, float dy) const {
    float s = std::sqrt(static_cast<float>(width) / 1280.f * static_cast<float>(height) / 800.f);
    return {0.5f + dx * s / static_cast<float>(width), 0.5f - dy * s / static_cast<float>(height)};
  }
  std::array<double, 3> AtDesign(float dx, float dy) const {
    auto [fx, fy] = Design(dx, dy);
    return At(fx, fy);
  }
  // Mean colour of a small square around (fx, fy), fractions from the top-left.
  std::array<double, 3> At(float fx, float fy) const {
    std::array<double, 3> m{0, 0, 0};
    int cx = static_cast<int>(fx * static_cast<float>(width)), cy = static_cast<int>(fy * static_cast<float>(height));
    int n = 0;
    for (int y = cy - 4; y <= cy + 4; ++y)
      for (int x = cx - 4; x <= cx + 4; ++x) {
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        for (int k = 0; k < 3; ++k) m[static_cast<size_t>(k)] += pixels[i + static_cast<size_t>(k)];
        ++n;
      }
    for (auto& v : m) v /= n;
    return m;
  }
  Window window;
  Renderer* renderer = nullptr;
  PersistentStore store;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
};

TEST_P(Panels, RatePageWithFiveStarsLit) {
  game::RatePage::instance->Open();
  game::RatePage::instance->StarClick(5);
  Shoot("rate");
  auto star = AtDesign(0, -5);  // the middle star is lit: gold
  EXPECT_GT(star[0], 180);
  EXPECT_GT(star[1], 120);
  EXPECT_LT(star[2], 120);
}

TEST_P(Panels, MoreGamesPanelAndView) {
  ASSERT_EQ(game::AdManager::instance->MgImgList.size(), 3u);
  game::LCMoreGames::instance->Open();
  Shoot("moregames_panel");
  game::LCMoreGames::instance->Close();
  game::WebViewController::instance->ShowMoreGames();
  Shoot("moregames_view");
  auto card = AtDesign(-480, -200);  // the card's navy body, left of the tiles
  EXPECT_LT(card[0], 90);
  EXPECT_LT(card[1], 110);
  EXPECT_GT(card[2], 60);
  auto taxi = AtDesign(0, 40);  // the middle tile of three: the taxi game's yellow
  EXPECT_GT(taxi[0], 180);
  EXPECT_GT(taxi[1], 120);
}

TEST_P(Panels, ExitViewFromTheBackKey) {
  Input::FeedKey(KeyCode::Escape, true);
  Frames(1);
  Input::FeedKey(KeyCode::Escape, false);
  Frames(1);
  ASSERT_TRUE(game::WebViewController::instance->showExitView);
  Shoot("exit");
  auto card = AtDesign(150, -120);  // the exit card's body under its text
  EXPECT_LT(card[0], 90);
  EXPECT_GT(card[2], 60);
}

TEST_P(Panels, NotificationPage) {
  SceneManager::LoadScene("PushController");
  Frames(2);
  ASSERT_EQ(SceneManager::GetActiveScene().name(), "PushController");
  Shoot("push");
  EXPECT_TRUE(game::LCMoreGames::instance->showing());
  EXPECT_EQ(PlayerPrefs::GetInt("LastShownMGIndex"), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Panels, ::testing::Values(Size{1280, 800}, Size{1920, 1080}, Size{2400, 1080}),
                         [](const ::testing::TestParamInfo<Size>& i) {
                           return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
