// The level's screens drawn for real at the shape of the X screen this runs in (BUSGAME_SCREEN):
// the window opens at 1280 x 800 and the level switches it to full screen, so every picture was
// laid out before the screen took its shape. The parts of each composite element must still be
// together: the timer in its window, the needles on their dials, the bars in their frame, the
// buttons on their panels, the labels on their buttons. Each picture is saved in the build folder.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Renderer.h"
#include "engine/render/UiDrawList.h"
#include "engine/render/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/GUI.h"
#include "engine/ui/ScreenElements.h"
#include "engine/ui/UiSystem.h"
#include "game/core/InGameManager.h"
#include "game/core/PausePage.h"
#include "game/core/QuickStart.h"
#include "game/core/RouteMap.h"
#include "game/scenes/BuildList.h"
#include "tests/support/GameWindow.h"
#include "game/services/HouseAdView.h"
#include "game/ui/MenuNew.h"
#include "game/ui/busselection.h"
#include "game/vehicle/CarControllerV22.h"

using namespace engine;

namespace {

struct Px {
  int r, g, b;
};

bool Inside(const Rect& inner, const Rect& outer, float slack = 1.f) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
         inner.x + inner.width <= outer.x + outer.width + slack &&
         inner.y + inner.height <= outer.y + outer.height + slack;
}

std::string Describe(const Rect& r) {
  return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + ", " +
         std::to_string(static_cast<int>(r.width)) + " x " + std::to_string(static_cast<int>(r.height)) + ")";
}

class LayoutPicture : public testsupport::GameWindow {
 protected:
  LayoutPicture() : GameWindow("layout") {}
  bool RunUntilScene(const std::string& name, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (SceneManager::GetActiveScene().name() == name) return true;
      Frames(1);
    }
    return SceneManager::GetActiveScene().name() == name;
  }
  // Boots the start scene and drives straight into a level, as the runner's --level does.
  void EnterLevel(bool freeRide, int level) {
    SceneManager::LoadScene(0);
    SceneManager::ProcessPendingLoad();
    Frames(2);
    if (freeRide)
      game::StartFreeRide();
    else
      game::StartCareerLevel(level);
    ASSERT_TRUE(RunUntilScene("Levels", 400));
    Frames(12);
    ExpectShape();
  }
  void ExpectShape() {
    if (shape.empty()) return;
    auto now = [] { return std::to_string(Screen::width) + "x" + std::to_string(Screen::height); };
    // The X server answers the switch in its own time: let its size events arrive.
    for (int i = 0; i < 60 && now() != shape; ++i) {
      SDL_Delay(20);
      Frames(1);
    }
    std::string got = now();
    ASSERT_EQ(got, shape) << "the level did not take the screen's shape";
  }
  void Shoot(const std::string& name) {
    int w = 0, h = 0;
    ASSERT_TRUE(renderer->ReadPixels(pixels, w, h));
    width = w;
    height = h;
    renderer->SaveScreenshot(std::string(BUSGAME_BINARY_DIR) + "/layout_" + name + "_" +
                             std::to_string(Screen::width) + "x" + std::to_string(Screen::height) + ".png");
  }
  // Pixel at a bottom-left screen point (the picture's rows run from the top).
  Px At(float x, float y) const {
    int ix = std::clamp(static_cast<int>(x), 0, width - 1);
    int iy = std::clamp(height - 1 - static_cast<int>(y), 0, height - 1);
    size_t i = (static_cast<size_t>(iy) * static_cast<size_t>(width) + static_cast<size_t>(ix)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
  // Share of pixels in a bottom-left rectangle that pass a test.
  template <class F> double Share(const Rect& r, F&& test) const {
    long hit = 0, n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
        ++n;
        if (test(At(static_cast<float>(x), static_cast<float>(y)))) ++hit;
      }
    return n ? static_cast<double>(hit) / static_cast<double>(n) : 0.0;
  }
  static Rect Of(const ScreenPicture* p) { return p->ScreenRect(); }
  static bool Shown(const Component* c) { return c && c->gameObject()->activeInHierarchy(); }
  game::InGameManager* Manager() const { return GameObject::FindObjectOfType<game::InGameManager>(); }
  game::CarControllerV22* Bus() const {
    GameObject* g = GameObject::FindWithTag("Player");
    return g ? g->GetComponent<game::CarControllerV22>() : nullptr;
  }
  // What the bus draws in its interface pass now (the renderer empties the frame's list once drawn),
  // the quads with this texture.
  std::vector<DrawQuad> BusQuadsWith(game::CarControllerV22* bus, const std::shared_ptr<Texture>& tex) const {
    UiDrawList::Current().Clear();
    GUI::BeginPass();
    bus->OnGUI();
    GUI::EndPass();
    std::vector<DrawQuad> out;
    for (const DrawQuad& q : UiDrawList::Current().quads())
      if (tex && q.texture == tex) out.push_back(q);
    UiDrawList::Current().Clear();
    return out;
  }
  // Every text on a page button fits the button: the label is on its button at this shape.
  void ExpectLabelsOnTheirButtons(const std::string& screen) {
    int checked = 0;
    for (GameObject* o : SceneManager::GetActiveScene().GetRootGameObjects()) {
      for (UiText* t : o->GetComponentsInChildren<UiText>(false)) {
        if (t->text.empty()) continue;
        Transform* p = t->transform()->parent();
        if (!p || !p->gameObject()->GetComponent<UiSelectable>()) continue;
        UiRect* button = p->gameObject()->GetComponent<UiRect>();
        if (!button) continue;
        Rect br = button->ComputeScreenRect();
        Vector2 size = Font::Measure(t->text, t->pixelFontSize(), t->bold, t->wrap ? static_cast<int>(br.width) : 0);
        EXPECT_LE(size.x, br.width + 1.f) << screen << ": \"" << t->text << "\" wider than its button";
        EXPECT_LE(size.y, br.height + 1.f) << screen << ": \"" << t->text << "\" taller than its button";
        ++checked;
      }
    }
    EXPECT_GT(checked, 0) << screen << " has no labelled buttons";
  }
  // Every button of the page lies on the screen.
  void ExpectOnScreen(const std::string& screen) {
    Rect all{0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
    for (const auto& target : UiSystem::Instance().HitTargets())
      if (target.object->GetComponent<UiSelectable>()) {
        EXPECT_TRUE(Inside(target.rect, all, 2.f)) << screen << ": " << target.object->name << " at "
                                                  << Describe(target.rect) << " leaves the screen";
      }
  }

  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
};

TEST_F(LayoutPicture, HeadUpDisplayHoldsTogether) {
  PlayerPrefs::SetInt("Started", 1);
  EnterLevel(false, 2);
  game::InGameManager* m = Manager();
  game::CarControllerV22* bus = Bus();
  ASSERT_TRUE(m && bus);
  Shoot("hud");

  // The timer in the dashboard's TIME window, readable: light glyphs on the window's dark ground.
  Rect dash = Of(m->speedoMeter);
  Vector2 a = m->speedoMeter->DesignPointOnScreen({348, 16});
  Vector2 b = m->speedoMeter->DesignPointOnScreen({444, 60});
  Rect timeWindow{a.x, a.y, b.x - a.x, b.y - a.y};
  Rect timer = m->timer->ScreenRect();
  EXPECT_TRUE(Inside(timer, timeWindow)) << "timer " << Describe(timer) << " window " << Describe(timeWindow);
  EXPECT_GT(Share(timer, [](Px p) { return p.r > 200 && p.g > 200 && p.b > 200; }), 0.08) << "no digits drawn";

  // The three bars in their frame, each drawn green where it should be.
  Rect frame = Of(m->healthBG);
  for (ScreenPicture* bar : {m->bar_1, m->bar_2, m->bar_3}) {
    Rect r = Of(bar);
    EXPECT_TRUE(Inside(r, frame)) << bar->gameObject()->name << " " << Describe(r) << " frame " << Describe(frame);
    Px c = At(r.x + r.width / 2, r.y + r.height / 2);
    EXPECT_TRUE(c.g > c.r + 30 && c.g > c.b + 30) << bar->gameObject()->name << " is not drawn at its place";
  }

  // Each needle turns about its dial's centre, and the red needle shows on the dial face.
  auto needles = BusQuadsWith(bus, bus->kiloMeterNeedle);
  ASSERT_EQ(needles.size(), 2u) << "both needles are drawn while driving";
  for (Vector2 centre : {Vector2{108, 40}, Vector2{260, 30}}) {
    Vector2 c = m->speedoMeter->DesignPointOnScreen(centre);
    bool found = false;
    for (const DrawQuad& q : needles)
      if (std::fabs(q.pivot.x - c.x) < 1.5f && std::fabs(q.pivot.y - c.y) < 1.5f &&
          std::fabs(q.rect.x + q.rect.width / 2 - c.x) < 1.5f && std::fabs(q.rect.y + q.rect.height / 2 - c.y) < 1.5f)
        found = true;
    EXPECT_TRUE(found) << "no needle on the dial at " << c.x << ", " << c.y;
    float k = DesignLayout::UniformScale() * 12.f;
    EXPECT_GT(Share({c.x - k, c.y - k, 2 * k, 2 * k}, [](Px p) { return p.r > 180 && p.g < 110 && p.b < 110; }), 0.05)
        << "no red needle hub at the dial centre";
  }
  EXPECT_TRUE(Inside(dash, {0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)}));

  // The speed dial's marks run 0 to dialTopSpeed: at half of it the needle stands straight up, and
  // the number readout is written in its window under the hub.
  bus->Speed = bus->dialTopSpeed / 2.f;
  UiDrawList::Current().Clear();
  GUI::BeginPass();
  bus->OnGUI();
  GUI::EndPass();
  EXPECT_NEAR(bus->kMHneedleRotation, 96.f, 0.5f);
  Vector2 ra = m->speedoMeter->DesignPointOnScreen({80, 12});
  Vector2 rb = m->speedoMeter->DesignPointOnScreen({136, 32});
  Rect readout{ra.x, ra.y, rb.x - ra.x, rb.y - ra.y};
  int digits = 0;
  for (const DrawQuad& q : UiDrawList::Current().quads())
    if (q.texture && q.texture != bus->kiloMeterNeedle && q.texture != bus->steeringWheelTexture &&
        Inside(q.rect, readout, 1.f))
      ++digits;
  UiDrawList::Current().Clear();
  EXPECT_EQ(digits, 1) << "no speed readout in its window";

  // The wheel sits in the bottom-left corner and stays below the indicator buttons.
  auto wheel = BusQuadsWith(bus, bus->steeringWheelTexture);
  ASSERT_EQ(wheel.size(), 1u);
  EXPECT_LT(wheel[0].rect.y + wheel[0].rect.height, Of(m->leftIndicator).y) << "the wheel covers the indicators";
}

TEST_F(LayoutPicture, MinimapAndBayDistanceShowTheWay) {
  PlayerPrefs::SetInt("Started", 1);
  EnterLevel(false, 3);
  game::InGameManager* m = Manager();
  game::RouteMap* map = GameObject::FindObjectOfType<game::RouteMap>();
  GameObject* bus = GameObject::FindWithTag("Player");
  ASSERT_TRUE(m && map && bus);
  // The level's own traffic put away, and one car 30 m ahead of the bus.
  for (const char* tag : {"AI_1", "AI_2", "AI_3", "AI_4", "AI_5"})
    for (GameObject* c : GameObject::FindGameObjectsWithTag(tag)) c->SetActive(false);
  GameObject* car = GameObject::Create("TestCar");
  car->tag = "AI_2";
  Vector3 f = bus->transform()->forward();
  car->transform()->set_position(bus->transform()->position() + Vector3(f.x, 0.f, f.z) * 30.f);
  Frames(2);
  Shoot("minimap");
  ASSERT_TRUE(map->mapShown());
  const float H = static_cast<float>(Screen::height);
  Rect g = map->mapRect();
  Rect r{g.x, H - g.y - g.height, g.width, g.height};  // bottom-left pixels
  Rect all{0, 0, static_cast<float>(Screen::width), H};
  EXPECT_TRUE(Inside(r, all));
  EXPECT_NEAR(r.width, r.height, 1.f) << "the map is square";
  // Clear of the buttons around it.
  for (ScreenPicture* p : {m->pauseButton, m->hazard, m->leftIndicator, m->rightIndicator, m->healthBG}) {
    Rect o = Of(p);
    bool apart = o.x >= r.x + r.width || o.x + o.width <= r.x || o.y >= r.y + r.height || o.y + o.height <= r.y;
    EXPECT_TRUE(apart) << "the map covers " << p->gameObject()->name;
  }
  EXPECT_GT(map->roadSegmentsDrawn(), 0u);
  EXPECT_GT(map->routeSegmentsDrawn(), 0u);
  ASSERT_EQ(map->trafficDots().size(), 1u);
  // The car ahead is drawn straight above the bus, in red.
  game::RouteMap::Dot dot = map->trafficDots()[0];
  EXPECT_NEAR(dot.at.x, 0.f, 2.f);
  EXPECT_LT(dot.at.y, -5.f);
  Px red = At(r.x + r.width / 2 + dot.at.x, r.y + r.height / 2 - dot.at.y);
  EXPECT_TRUE(red.r > 180 && red.g < 120) << "no red dot where the car is";
  EXPECT_GT(Share(r, [](Px q) { return q.r > 200 && q.g > 150 && q.b < 90; }), 0.004) << "no route drawn";
  EXPECT_GT(Share(r, [](Px q) { return q.g > 170 && q.r < 140 && q.b < 140; }), 0.0005) << "no bay drawn";

  // The distance under the arrow, readable, on the screen.
  ASSERT_TRUE(map->distanceShown());
  EXPECT_NE(map->distanceText().find(" m"), std::string::npos);
  Rect d = map->distanceRect();
  EXPECT_TRUE(Inside({d.x, H - d.y - d.height, d.width, d.height}, all));

  // Switched off in the settings, each goes on its own.
  PlayerPrefs::SetInt("MiniMap", 1);
  Frames(1);
  EXPECT_FALSE(map->mapShown());
  EXPECT_TRUE(map->distanceShown());
  PlayerPrefs::SetInt("BayDistance", 1);
  Frames(1);
  EXPECT_FALSE(map->distanceShown());
  PlayerPrefs::SetInt("MiniMap", 0);
  PlayerPrefs::SetInt("BayDistance", 0);
  // Paused, neither is drawn.
  PlayerPrefs::SetInt("Pause", 1);
  Frames(2);
  EXPECT_FALSE(map->mapShown());
  EXPECT_FALSE(map->distanceShown());
}

TEST_F(LayoutPicture, DriveHintPointsAtTheDrivePedal) {
  PlayerPrefs::SetInt("Started", 1);
  EnterLevel(false, 2);
  game::InGameManager* m = Manager();
  game::CarControllerV22* bus = Bus();
  ASSERT_TRUE(m && bus);
  Rect gas = Of(bus->gasPedal), brake = Of(bus->brakePedal);
  PlayerPrefs::SetInt("DrivePop", 1);
  Frames(2);
  ASSERT_TRUE(Shown(m->drive_arrow));
  Shoot("drivehint");
  // The arrow's tip (the bottom middle of its art) over the drive pedal's top, clear of the brake.
  Vector2 tip = m->drive_arrow->DesignPointOnScreen({60, 8});
  EXPECT_GT(tip.x, gas.x + gas.width * 0.25f);
  EXPECT_LT(tip.x, gas.x + gas.width * 0.75f);
  EXPECT_GE(tip.y, gas.y + gas.height - 2.f);
  EXPECT_LT(tip.y, gas.y + gas.height + 30.f * DesignLayout::Scale().y);
  EXPECT_FALSE(tip.x >= brake.x && tip.x <= brake.x + brake.width) << "the hint points at the brake";
  Px yellow = At(tip.x, tip.y + 20.f * DesignLayout::Scale().y);
  EXPECT_TRUE(yellow.r > 200 && yellow.g > 150 && yellow.b < 90) << "no arrow drawn above the pedal";
}

TEST_F(LayoutPicture, TutorialCardsStayOnTheirBoard) {
  // Tutorial: the card and its next button on the board.
  PlayerPrefs::SetInt("Started", 0);
  EnterLevel(true, 1);
  game::InGameManager* m = Manager();
  game::CarControllerV22* bus = Bus();
  ASSERT_TRUE(m && bus);
  Shoot("tutorial");
  Rect board = Of(m->tutBoard);
  for (ScreenPicture* p : {m->tut_1, m->tut_next})
    EXPECT_TRUE(Inside(Of(p), board)) << p->gameObject()->name << " off the board: " << Describe(Of(p));

}

TEST_F(LayoutPicture, PauseScreenAndTimeUpPanelHoldTogether) {
  // Pause: every button of the main page on the frame.
  PlayerPrefs::SetInt("Started", 1);
  EnterLevel(true, 1);
  game::InGameManager* m = Manager();
  game::CarControllerV22* bus = Bus();
  ASSERT_TRUE(m && bus);
  PlayerPrefs::SetInt("Pause", 1);
  Frames(3);
  game::PausePage* page = m->pauseScreen->GetComponent<game::PausePage>();
  ASSERT_TRUE(page && Shown(page->pauseFrame));
  Shoot("pause");
  for (ScreenPicture* p : {page->home, page->resume, page->controls, page->retry})
    EXPECT_TRUE(Inside(Of(p), Of(page->pauseFrame))) << p->gameObject()->name << " off the frame";
  // Its gear button is a round button: the yellow disc through the picture's middle is as wide as it
  // is tall on the design screen (the layout rule then stretches both axes by the screen's ratios).
  Rect gear = Of(page->controls);
  auto yellow = [](Px p) { return p.r > 200 && p.g > 150 && p.b < 90; };
  float cx = gear.x + gear.width / 2, cy = gear.y + gear.height / 2;
  int across = 0, down = 0;
  // Yellow along the middle row and the middle column (both cross the round gear mark alike).
  for (float x = gear.x; x < gear.x + gear.width; x += 1.f) across += yellow(At(x, cy)) ? 1 : 0;
  for (float y = gear.y; y < gear.y + gear.height; y += 1.f) down += yellow(At(cx, y)) ? 1 : 0;
  Vector2 sc = DesignLayout::Scale();
  ASSERT_GT(across, 0);
  ASSERT_GT(down, 0);
  EXPECT_NEAR((static_cast<float>(across) / sc.x) / (static_cast<float>(down) / sc.y), 1.f, 0.2f)
      << "the gear button is not round: " << across << " across, " << down << " down";

  // The controls page: the three schemes on the frame, the chosen one drawn strongest.
  PlayerPrefs::SetInt("Steering", 1);
  auto tap = [&](ScreenPicture* p) {
    Rect r = Of(p);
    Vector2 c{r.x + r.width / 2, r.y + r.height / 2};
    Input::FeedPointer(true, c);
    Frames(1);
    Input::FeedPointer(false, c);
    Frames(1);
  };
  tap(page->controls);
  Frames(1);
  ASSERT_TRUE(Shown(page->steer));
  EXPECT_FALSE(Shown(page->resume));
  Shoot("pausecontrols");
  for (ScreenPicture* p : {page->steer, page->tilt, page->buttons, page->controlsBack})
    EXPECT_TRUE(Inside(Of(p), Of(page->pauseFrame))) << p->gameObject()->name << " off the frame";
  auto brightness = [&](ScreenPicture* p) {
    Rect r = Of(p);
    double sum = 0;
    int n = 0;
    for (float y = r.y + 2; y < r.y + r.height - 2; y += 3)
      for (float x = r.x + 2; x < r.x + r.width - 2; x += 3, ++n) {
        Px q = At(x, y);
        sum += q.r + q.g + q.b;
      }
    return n ? sum / n : 0.0;
  };
  EXPECT_GT(brightness(page->buttons), brightness(page->steer) + 20);
  EXPECT_GT(brightness(page->buttons), brightness(page->tilt) + 20);
  tap(page->controlsBack);
  Frames(1);
  EXPECT_TRUE(Shown(page->resume));

  // Time up: the panel with its two buttons, nothing of the drive over it.
  PlayerPrefs::SetInt("Pause", 0);
  Frames(2);
  m->time = 0.5f;
  Frames(3);
  ASSERT_TRUE(Shown(m->freeRidePop));
  Shoot("timeup");
  for (ScreenPicture* p : {m->yes, m->no}) {
    EXPECT_TRUE(Inside(Of(p), Of(m->freeRidePop))) << p->gameObject()->name << " off the panel";
  }
  // Each button's caption ("drive again", "to the menu") is printed on the panel right above it:
  // yellow lettering over the button's middle, not beside it.
  Vector2 s = DesignLayout::Scale();
  for (ScreenPicture* p : {m->yes, m->no}) {
    Rect r = Of(p);
    Rect caption{r.x + r.width * 0.2f, r.y + r.height + 4 * s.y, r.width * 0.6f, 24 * s.y};
    EXPECT_GT(Share(caption, [](Px q) { return q.r > 200 && q.g > 150 && q.b < 90; }), 0.06)
        << p->gameObject()->name << ": no caption over the button";
  }
  EXPECT_TRUE(BusQuadsWith(bus, bus->kiloMeterNeedle).empty()) << "needles drawn over the time-up panel";
  EXPECT_TRUE(BusQuadsWith(bus, bus->steeringWheelTexture).empty()) << "wheel drawn over the time-up panel";
}

TEST_F(LayoutPicture, BusShopVideoBadgeShowsItsCounter) {
  Screen::fullScreen = true;
  SceneManager::LoadScene("MenuManager");
  ASSERT_TRUE(RunUntilScene("MenuManager", 20));
  Frames(3);
  ExpectShape();
  auto* menu = GameObject::FindObjectOfType<game::MenuNew>();
  ASSERT_NE(menu, nullptr);
  menu->Busselection();
  Frames(40);  // the loading cover goes after 1.5 s
  GameObject::FindObjectOfType<game::busselection>()->NextBtn();
  Frames(2);
  GameObject* badge = GameObject::Find("WatchToUnlock2");
  ASSERT_NE(badge, nullptr);
  Shoot("busshop");
  auto* pic = badge->GetComponent<ScreenPicture>();
  ScreenText* counter = GameObject::Find("WatchText2")->GetComponent<ScreenText>();
  Rect r = Of(pic);
  ASSERT_GT(r.width, 0.f) << "the badge has no picture";
  EXPECT_TRUE(Inside(counter->ScreenRect(), r)) << "the counter is off its badge";
  EXPECT_GT(Share(r, [](Px p) { return p.g > 140 && p.r < 90 && p.b < 120; }), 0.2) << "no green badge drawn";
  EXPECT_GT(Share(counter->ScreenRect(), [](Px p) { return p.r > 200 && p.g > 200 && p.b > 200; }), 0.05)
      << "no counter text drawn";
  ExpectOnScreen("bus shop");

  // The settings page with its steering, sound, privacy, map and distance controls.
  menu->settings();
  Frames(2);
  Shoot("settings");
  ExpectOnScreen("settings");
  ExpectLabelsOnTheirButtons("settings");
}

TEST_F(LayoutPicture, ResultScreensFitAndLabelTheirButtons) {
  // Straight to the result screens, which keep the level's full-screen shape (the start scene's
  // services would lay their loading cover over them).
  Screen::fullScreen = true;
  Frames(3);
  ExpectShape();
  PlayerPrefs::SetInt("CurrentLevel", 1);
  PlayerPrefs::SetInt("Unlock_Levels", 1);
  PlayerPrefs::SetFloat("Time", 20.f);
  for (const char* scene : {"LevelComplete", "LevelFailed"}) {
    SCOPED_TRACE(scene);
    SceneManager::LoadScene(scene);
    ASSERT_TRUE(RunUntilScene(scene, 20));
    Frames(30);
    Shoot(scene);
    ExpectOnScreen(scene);
    ExpectLabelsOnTheirButtons(scene);
    // The buttons beside the card stay beside it, and the road spans the screen.
    GameObject* board = GameObject::Find("Board");
    ASSERT_NE(board, nullptr);
    Rect card = board->GetComponent<UiRect>()->ComputeScreenRect();
    for (const auto& target : UiSystem::Instance().HitTargets()) {
      if (!target.object->GetComponent<UiSelectable>()) continue;
      bool onCard = false;
      for (Transform* t = target.object->transform(); t; t = t->parent())
        if (t->gameObject() == board) onCard = true;
      if (onCard) continue;
      Rect b = target.rect;
      bool apart = b.x >= card.x + card.width || b.x + b.width <= card.x || b.y >= card.y + card.height ||
                   b.y + b.height <= card.y;
      EXPECT_TRUE(apart) << target.object->name << " covers the card";
    }
    Rect road = GameObject::Find("Road")->GetComponent<UiRect>()->ComputeScreenRect();
    EXPECT_LE(road.x, 0.5f);
    EXPECT_GE(road.x + road.width, static_cast<float>(Screen::width) - 0.5f);
  }
}

}  // namespace

// The house banner strip at the top of the screen covers no page title nor the menu's logo, on
// every page that has one, at this screen's shape.
TEST_F(LayoutPicture, TheHouseBannerCoversNoTitle) {
  Screen::fullScreen = true;
  SceneManager::LoadScene(0);  // the start scene brings the services and their banner
  SceneManager::ProcessPendingLoad();
  ASSERT_TRUE(RunUntilScene("MenuManager", 400));
  Frames(3);
  ExpectShape();
  auto* menu = GameObject::FindObjectOfType<game::MenuNew>();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(game::HouseAdView::instance, nullptr);
  GameObject* banner = game::HouseAdView::instance->Banner;
  ASSERT_NE(banner, nullptr);
  struct PageCase {
    const char* name;
    std::function<void()> open;
    const char* heading;  // the object that must stay clear of the banner
  };
  const PageCase pages[] = {
      {"menu", [&] { menu->BackToMenu(); }, "Logo"},
      {"modes", [&] { menu->ModeSelect(); }, "TitleBand"},
      {"levels", [&] { menu->CareerMode(); }, "TitleBand"},
      {"weather", [&] { menu->EnviSelect(true); }, "TitleBand"},
      {"busshop", [&] { menu->Busselection(); }, "TitleBand"},
      {"settings", [&] { menu->settings(); }, "TitleBand"},
  };
  for (const PageCase& pc : pages) {
    SCOPED_TRACE(pc.name);
    pc.open();
    Frames(40);  // the loading cover of the bus page goes after 1.5 s
    game::HouseAdView::instance->SetBanner(game::BannerKind::Standard, true);
    Frames(1);
    ASSERT_TRUE(banner->activeInHierarchy());
    Shoot("banner_" + std::string(pc.name));
    const Rect b = banner->GetComponent<UiRect>()->ComputeScreenRect();
    int checked = 0;
    for (GameObject* o : SceneManager::GetActiveScene().GetRootGameObjects())
      for (UiRect* r : o->GetComponentsInChildren<UiRect>(false)) {
        if (r->gameObject()->name != pc.heading) continue;
        const Rect t = r->ComputeScreenRect();
        const bool overlap = t.x < b.x + b.width && b.x < t.x + t.width && t.y < b.y + b.height && b.y < t.y + t.height;
        EXPECT_FALSE(overlap) << pc.heading << " at " << Describe(t) << " under the banner at " << Describe(b);
        ++checked;
      }
    EXPECT_EQ(checked, 1) << "the page shows no " << pc.heading;
  }
}
