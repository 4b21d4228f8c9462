// The older menu's main page and the older level-complete screen drawn in a real window at the
// design shape, at 16:9 and at a 20:9 phone shape: the pictures must be where the layout puts them, in
// their colours, with the 3D street behind the menu. Every page is also saved for people to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"
#include "game/scenes/BuildList.h"
#include "game/ui/older/Clock.h"
#include "game/ui/older/Interface.h"
#include "game/ui/older/Menu.h"

using namespace engine;

namespace {

// Drives the real renderer in a window of each tested shape and judges the result by sampling
// pixel colours. SetUp wires window, renderer, input, UI, tweens and an in-memory store; a test
// then loads a scene, runs frames until its movement is over, calls Grab, and samples with At or
// AtElement. The samplers read the picture last stored by Grab, so a new Grab is needed after each
// page change before any colour is checked. Tap feeds pointer input at an element's place to move
// between pages.
struct Rgb {
  int r = 0, g = 0, b = 0;
};
std::ostream& operator<<(std::ostream& o, Rgb c) { return o << c.r << "," << c.g << "," << c.b; }

// The parameter is the window's width and height in pixels.
class OlderPicture : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override {
    Engine::Reset();
    RenderSettings::Reset();
    Screen::fullScreen = false;
    auto [w, h] = GetParam();
    // A failed open ends SetUp here and the test body is skipped; the renderer below needs the
    // window to be open.
    ASSERT_TRUE(window.Open("older screens", w, h, false)) << "no display";
    renderer = &Renderer::Install(&window);
    Engine::AddSystem(&Input::System());
    UiSystem::Install();
    Tween::Install();
    store.OpenInMemory();
    PlayerPrefs::Use(&store);
    SceneManager::deterministicLoads = true;
    SceneManager::SetBuildList(game::BuildList());
    game::ChooseOlderInterface(true);
    using namespace std::chrono;
    // The clock is pinned so that whatever the screens read from it is the same on every run;
    // TearDown gives the system clock back.
    game::UtcClock::Set(sys_days{year{2026} / 3 / 10} + hours{12});
  }
  // Undoes the static state one test would leave to the next. The renderer goes before the window
  // it was installed on, and PlayerPrefs lets go of the store before that member is destroyed with
  // the fixture.
  void TearDown() override {
    game::UtcClock::UseSystem();
    game::Menu::menuNumber = 0;
    Renderer::Uninstall();
    Engine::Reset();
    PlayerPrefs::Use(nullptr);
    window.Close();
  }
  // The shape is part of the name, so the runs do not overwrite each other's pictures:
  // older_main_1920x1080.png, for example.
  std::string Name(const std::string& what) const {
    auto [w, h] = GetParam();
    return std::string(BUSGAME_BINARY_DIR) + "/older_" + what + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
  }
  void Frames(int n) {
    // Each frame is 0.05 seconds of game time, so the usual 50 frames give a page 2.5 seconds to
    // settle.
    for (int i = 0; i < n; ++i) Engine::Frame(0.05f);
  }
  void Grab(const std::string& what) {
    ASSERT_TRUE(renderer->ReadPixels(pixels, width, height));
    renderer->SaveScreenshot(Name(what));
  }
  // The colour at a screen fraction from the bottom-left.
  Rgb At(float fx, float fy) const {
    int x = static_cast<int>(fx * static_cast<float>(width));
    // Rows are stored from the top, hence the flip: in an 800-pixel-high picture, fy 0.5 reads row
    // 799 - 400 = 399. Both fractions must stay inside the picture, since fx = 1 gives a column
    // past the row's end and fy = 1 gives row -1.
    int y = height - 1 - static_cast<int>(fy * static_cast<float>(height));
    // Four bytes per pixel, of which the first three are returned.
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
  // A design-pixel point (x, y from the bottom-left of an element placed at fx, fy).
  Rgb AtElement(float fx, float fy, float px, float py) const {
    // Offsets are scaled per axis from the 1280 by 800 design, so 30 design pixels across are 45
    // in a 1920-wide window.
    return At(fx + px / 1280.f, fy + py / 800.f);
  }
  // The low blue limit keeps white out, which would pass on red and green alone.
  static bool Yellow(Rgb c) { return c.r > 200 && c.g > 140 && c.b < 90; }
  // Blue has to lead red by more than 25, so a dark grey such as 40,40,40 fails while 20,30,60
  // passes.
  static bool Navy(Rgb c) { return c.b > c.r + 25 && c.r < 70 && c.g < 90; }
  void Tap(const std::string& name) {
    GameObject* g = GameObject::Find(name);
    ASSERT_NE(g, nullptr) << name;
    Rect r;
    // The first component that reports a screen rectangle decides where to press.
    for (auto& c : g->components())
      if (c->GetScreenRect(r)) break;
    // Press and release each get a frame of their own, so the UI sees the pointer go down and then
    // up.
    Input::FeedPointer(true, r.center());
    Frames(1);
    Input::FeedPointer(false, r.center());
    Frames(1);
  }

  Window window;
  Renderer* renderer = nullptr;
  PersistentStore store;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
};

TEST_P(OlderPicture, TheMainPageAndItsPages) {
  PlayerPrefs::SetInt("Total_Coins", 12345);
  PlayerPrefs::SetInt("Unlock_Levels", 5);
  game::Menu::menuNumber = 0;
  SceneManager::LoadScene("MenuManager");
  // Carries out the requested load now, so the frames that follow belong to the new scene.
  SceneManager::ProcessPendingLoad();
  Frames(70);
  Grab("bonus");
  EXPECT_TRUE(Navy(At(0.3f, 0.62f))) << "the bonus board " << At(0.3f, 0.62f);
  EXPECT_TRUE(Yellow(AtElement(0.145f, 0.3f, 15, 85))) << "day 1, the one due, is bright";
  // With page 0 the bonus board covers the menu; claiming day 1 clears the way to the main page.
  Tap("day1");
  Frames(50);
  Grab("main");
  ASSERT_GT(width, 0);
  // Career and free ride in the yellow of their buttons, the top bar navy, the coin box's coin.
  EXPECT_TRUE(Yellow(AtElement(0.4f, 0.17f, 30, 42))) << "career button";
  EXPECT_TRUE(Yellow(AtElement(0.4f, 0.05f, 30, 42))) << "free-ride button";
  EXPECT_TRUE(Navy(At(0.02f, 0.98f))) << "top bar";
  EXPECT_TRUE(Yellow(AtElement(0.f, 0.76f, 1026, 102))) << "the coin in the coin box";
  EXPECT_TRUE(Yellow(AtElement(0.85f, 0.05f, 20, 55))) << "settings button";
  // Behind them the street with a yellow bus on it: no flat backdrop.
  long yellow = 0;
  // A grid of roughly 1400 points over the middle of the screen, of which more than 60 must be
  // yellow. Counting avoids depending on the exact spot where the bus stands.
  for (float x = 0.3f; x < 0.7f; x += 0.01f)
    for (float y = 0.3f; y < 0.65f; y += 0.01f) yellow += Yellow(At(x, y)) ? 1 : 0;
  EXPECT_GT(yellow, 60) << "no bus in the middle of the menu";

  Tap("start_Career");
  Frames(50);
  Grab("levels");
  EXPECT_TRUE(Yellow(AtElement(0.24f, 0.25f, 100, 20))) << "the first level tile";
  // Level 4 can be tapped because five levels were unlocked at the start.
  Tap("Level4");
  Frames(50);
  Grab("bus");
  EXPECT_TRUE(Yellow(AtElement(0.82f, 0.11f, 30, 45))) << "the play button";
  Tap("bus_Selection_Right");
  Frames(2);
  Grab("bus2");
  // Reloading with page 1 returns straight to the main page, without the bonus board, so the next
  // button can be tapped.
  game::Menu::menuNumber = 1;
  SceneManager::LoadScene("MenuManager");
  SceneManager::ProcessPendingLoad();
  Frames(40);
  Tap("start_FreeRide");
  Frames(50);
  Grab("freeride");
  game::Menu::menuNumber = 1;
  SceneManager::LoadScene("MenuManager");
  SceneManager::ProcessPendingLoad();
  Frames(40);
  Tap("start_Settings");
  Frames(50);
  Grab("settings");
  EXPECT_TRUE(Navy(AtElement(0.25f, 0.1f, 320, 400))) << "the settings board";
}

TEST_P(OlderPicture, TheLevelCompleteScreen) {
  PlayerPrefs::SetInt("Unlock_Levels", 4);
  PlayerPrefs::SetInt("CurrentLevel", 4);
  // 42 seconds left earns all three stars checked below, and level 4 brings up no rating prompt
  // that would hold the board back.
  PlayerPrefs::SetFloat("Time", 42.f);
  PlayerPrefs::SetInt("Total_Coins", 3000);
  SceneManager::LoadScene("LevelComplete");
  SceneManager::ProcessPendingLoad();
  Frames(60);
  Grab("complete");
  // A failed assertion inside Grab only returns from Grab, so this stops the test before it would
  // index an empty picture.
  ASSERT_GT(width, 0);
  EXPECT_TRUE(Yellow(AtElement(0.15f, 0.15f, 60, 530))) << "the board's title band";
  EXPECT_TRUE(Navy(AtElement(0.15f, 0.15f, 100, 200))) << "the board";
  for (float x : {0.35f, 0.46f, 0.57f}) EXPECT_TRUE(Yellow(AtElement(x, 0.62f, 60, 60))) << "star at " << x;
  EXPECT_TRUE(Yellow(AtElement(0.65f, 0.175f, 20, 50))) << "next button";
  // The counted-up coin line: white or yellow glyphs on the line's dark box.
  long lit = 0;
  // The offsets run downwards from the line's anchor, 1500 points in all. Blue is not tested, so
  // white and yellow glyphs both count, and more than 20 hits are enough because glyphs are thin.
  for (float px = 0; px < 200; px += 2)
    for (float py = -30; py < 0; py += 2) {
      Rgb c = AtElement(0.53f, 0.4f, px, py);
      lit += (c.r > 200 && c.g > 150) ? 1 : 0;
    }
  EXPECT_GT(lit, 20) << "no coin total drawn";

  // This screen is only saved as a picture; no colours are checked on it.
  PlayerPrefs::SetInt("Health", 3);
  PlayerPrefs::SetFloat("Time", 1.f);
  SceneManager::LoadScene("LevelFailed");
  SceneManager::ProcessPendingLoad();
  Frames(10);
  Grab("failed");
}

INSTANTIATE_TEST_SUITE_P(Shapes, OlderPicture, ::testing::Values(std::pair{1280, 800}, std::pair{1920, 1080}, std::pair{2400, 1080}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, which a
                           // form like 1280x800 meets.
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
