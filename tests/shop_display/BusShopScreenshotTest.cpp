// The bus shop at the shape of the X screen this runs in (BUSGAME_SCREEN): each of the ten catalogue
// buses in turn on the turntable, held still at the same angle. Each bus must be wholly in the
// picture, standing on the turntable, drawn (not the backdrop), not washed out, and look unlike
// every other bus. The pictures are saved in the build folder.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GraphicsSettings.h"
#include "game/scenes/BuildList.h"
#include "tests/support/GameWindow.h"
#include "game/ui/BusShowcase.h"
#include "game/ui/MenuNew.h"
#include "game/ui/busselection.h"
#include "game/vehicle/BusCatalogue.h"

using namespace engine;

namespace {

struct Box {
  int x0, y0, x1, y1;  // pixels, top-left origin, x1/y1 past the end
  int area() const { return std::max(0, x1 - x0) * std::max(0, y1 - y0); }
};

class ShopPicture : public testsupport::GameWindow {
 protected:
  ShopPicture() : GameWindow("bus shop") {}
  std::string Shape() const { return std::to_string(Screen::width) + "x" + std::to_string(Screen::height); }
  void Read() {
    ASSERT_TRUE(renderer->ReadPixels(pixels, width, height));
  }
  const uint8_t* Px(int x, int y) const {
    return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
  }
  // The screen box round every part of a bus, from its renderers' world boxes.
  Box ScreenBox(GameObject* bus) const {
    Camera* cam = Camera::main();
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (MeshRenderer* r : bus->GetComponentsInChildren<MeshRenderer>()) {
      Bounds b = r->bounds();
      for (int c = 0; c < 8; ++c) {
        Vector3 p = b.center + Vector3(c & 1 ? 1.f : -1.f, c & 2 ? 1.f : -1.f, c & 4 ? 1.f : -1.f) * b.extents;
        Vector3 s = cam->WorldToScreenPoint(p);
        lo[0] = std::min(lo[0], s.x);
        hi[0] = std::max(hi[0], s.x);
        // Screen points count from the bottom; pixel rows from the top.
        lo[1] = std::min(lo[1], static_cast<float>(height) - s.y);
        hi[1] = std::max(hi[1], static_cast<float>(height) - s.y);
      }
    }
    return {static_cast<int>(std::floor(lo[0])), static_cast<int>(std::floor(lo[1])), static_cast<int>(std::ceil(hi[0])),
            static_cast<int>(std::ceil(hi[1]))};
  }
  static Box Clip(Box b, int w, int h) { return {std::max(0, b.x0), std::max(0, b.y0), std::min(w, b.x1), std::min(h, b.y1)}; }

  // The menu full screen at the screen's shape, then the bus shop with its turntable held still at
  // the angle the shop first shows, so every bus is seen the same way.
  void OpenShop() {
    Screen::fullScreen = true;
    SceneManager::LoadScene("MenuManager");
    for (int i = 0; i < 20 && SceneManager::GetActiveScene().name() != "MenuManager"; ++i) Frames(1);
    ASSERT_EQ(SceneManager::GetActiveScene().name(), "MenuManager");
    Frames(3);
    for (int i = 0; i < 60 && !shape.empty() && Shape() != shape; ++i) {
      SDL_Delay(20);
      Frames(1);
    }
    if (!shape.empty()) {
      ASSERT_EQ(Shape(), shape) << "the menu did not take the screen's shape";
    }
    auto* menu = GameObject::FindObjectOfType<game::MenuNew>();
    show = GameObject::FindObjectOfType<game::BusShowcase>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(show, nullptr);
    ASSERT_EQ(show->buses.size(), game::BusCatalogue().size());
    menu->Busselection();
    Frames(40);  // the loading cover goes after 1.5 s
    page = GameObject::FindObjectOfType<game::busselection>();
    ASSERT_NE(page, nullptr);
    show->degreesPerSecond = 0.f;
    show->turntable->set_eulerAngles({0.f, 210.f, 0.f});
  }
  game::BusShowcase* show = nullptr;
  game::busselection* page = nullptr;

  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
};

TEST_F(ShopPicture, EveryCatalogueBusIsInFrameStandsOnTheTurntableAndLooksItsOwn) {
  ASSERT_NO_FATAL_FAILURE(OpenShop());
  const float tableTop = show->turntable->position().y + 0.06f;

  // The backdrop alone, to tell the bus from it.
  for (GameObject* b : show->buses) b->SetActive(false);
  Frames(1);
  Read();
  const std::vector<uint8_t> backdrop = pixels;

  std::vector<std::vector<uint8_t>> shots;
  std::vector<Box> boxes;
  const size_t n = show->buses.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string name = game::BusCatalogue()[i].name;
    SCOPED_TRACE(name);
    if (i == 0)
      page->CheckAllLocks();  // shows the bus of its index again
    else
      page->NextBtn();
    ASSERT_EQ(page->index, static_cast<int>(i));
    Frames(2);
    GameObject* bus = show->buses[i];
    ASSERT_TRUE(bus->activeInHierarchy()) << "the shop does not show the bus it browses";
    Read();
    char file[96];
    std::snprintf(file, sizeof file, "/shop_bus%02zu_%dx%d.png", i + 1, width, height);
    renderer->SaveScreenshot(std::string(BUSGAME_BINARY_DIR) + file);

    // Wholly in the picture, and large enough to look at.
    Box box = ScreenBox(bus);
    EXPECT_GE(box.x0, 0);
    EXPECT_GE(box.y0, 0);
    EXPECT_LE(box.x1, width) << "the bus runs off the right of the picture";
    EXPECT_LE(box.y1, height) << "the bus runs off the bottom of the picture";
    // Clear of its rating panel in the lower left and of the lock badge of a locked bus.
    ASSERT_LT(i, page->Specs.size());
    ASSERT_TRUE(page->Specs[i]->activeInHierarchy());
    std::vector<GameObject*> over = {page->Specs[i]};
    if (page->LockImage && page->LockImage->activeInHierarchy()) over.push_back(page->LockImage);
    EXPECT_EQ(over.size(), i == 0 ? 1u : 2u) << "the lock badge shows on an owned bus or not on a locked one";
    for (GameObject* o : over) {
      const Rect r = o->GetComponent<UiRect>()->ComputeScreenRect();  // from the bottom left
      const Box b{static_cast<int>(r.x), height - static_cast<int>(r.y + r.height), static_cast<int>(r.x + r.width),
                  height - static_cast<int>(r.y)};
      EXPECT_FALSE(box.x0 < b.x1 && b.x0 < box.x1 && box.y0 < b.y1 && b.y0 < box.y1)
          << "the bus runs under " << o->name << " (bus " << box.x0 << "," << box.y0 << " to " << box.x1 << "," << box.y1
          << "; " << o->name << " " << b.x0 << "," << b.y0 << " to " << b.x1 << "," << b.y1 << ")";
    }
    box = Clip(box, width, height);
    EXPECT_GT(box.area(), width * height / 25) << "the bus is a speck in the picture";
    EXPECT_LT(box.area(), width * height * 2 / 3) << "the bus fills the picture";
    // Standing on the turntable: its lowest point (the tyres) on the disc, not above or in it.
    float bottom = 1e9f;
    for (MeshRenderer* r : bus->GetComponentsInChildren<MeshRenderer>()) bottom = std::min(bottom, r->bounds().min().y);
    EXPECT_NEAR(bottom, tableTop, 0.12f) << "the bus floats over or sinks into the turntable";

    // Drawn: much of its box is not the backdrop; and not washed out to white.
    long drawn = 0, white = 0, all = 0;
    for (int y = box.y0; y < box.y1; ++y)
      for (int x = box.x0; x < box.x1; ++x) {
        const uint8_t* p = Px(x, y);
        const uint8_t* q = &backdrop[static_cast<size_t>(p - pixels.data())];
        if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 40) {
          ++drawn;
          if (p[0] > 248 && p[1] > 248 && p[2] > 248) ++white;
        }
        ++all;
      }
    EXPECT_GT(drawn, all / 4) << "little of the bus's box shows the bus";
    EXPECT_LT(white, drawn / 20 + 1) << "the bus is washed out to white";
    std::printf("%s at %dx%d: box %d,%d to %d,%d, %.0f%% drawn, lowest point %.2f m (table %.2f m)\n", name.c_str(), width,
                height, box.x0, box.y0, box.x1, box.y1, 100.0 * static_cast<double>(drawn) / static_cast<double>(all),
                static_cast<double>(bottom), static_cast<double>(tableTop));
    shots.push_back(pixels);
    boxes.push_back(box);
  }
  // No two buses look alike: over both their boxes the pictures differ clearly.
  for (size_t a = 0; a < shots.size(); ++a)
    for (size_t b = a + 1; b < shots.size(); ++b) {
      Box u{std::min(boxes[a].x0, boxes[b].x0), std::min(boxes[a].y0, boxes[b].y0), std::max(boxes[a].x1, boxes[b].x1),
            std::max(boxes[a].y1, boxes[b].y1)};
      double diff = 0;
      for (int y = u.y0; y < u.y1; ++y)
        for (int x = u.x0; x < u.x1; ++x) {
          size_t k = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
          for (int c = 0; c < 3; ++c) diff += std::abs(int(shots[a][k + c]) - int(shots[b][k + c]));
        }
      diff /= 3.0 * std::max(1, u.area());
      EXPECT_GT(diff, 8.0) << game::BusCatalogue()[a].name << " looks like " << game::BusCatalogue()[b].name
                           << " (mean channel difference " << diff << ")";
    }
}

// At half the render scale the shop's 3D view is drawn at half the screen's sides and stretched
// over it; the interface on top is the same to the pixel, and the picture keeps the screen's size.
TEST_F(ShopPicture, AtHalfRenderScaleTheBusIsStretchedUnderTheSameInterface) {
  ASSERT_NO_FATAL_FAILURE(OpenShop());
  struct ScaleBack {
    ~ScaleBack() { game::GraphicsSettings::SetRenderScale(100); }
  } scaleBack;
  std::vector<uint8_t> shots[2];
  for (int k = 0; k < 2; ++k) {
    const int percent = k == 0 ? 100 : 50;
    game::GraphicsSettings::SetRenderScale(percent);
    Frames(2);
    Read();
    EXPECT_EQ(width, Screen::width);
    EXPECT_EQ(height, Screen::height);
    const Renderer::Size scene = Renderer::SceneSize(width, height, static_cast<float>(percent) / 100.f);
    EXPECT_EQ(renderer->stats().sceneWidth, scene.width);
    EXPECT_EQ(renderer->stats().sceneHeight, scene.height);
    char file[96];
    std::snprintf(file, sizeof file, "/shop_scale%d_%dx%d.png", percent, width, height);
    renderer->SaveScreenshot(std::string(BUSGAME_BINARY_DIR) + file);
    shots[k] = pixels;
  }
  // The middle of the BACK button, drawn over the 3D view: the same at either scale.
  GameObject* back = GameObject::Find("BackBtn");
  ASSERT_NE(back, nullptr);
  const Rect r = back->GetComponent<UiRect>()->ComputeScreenRect();
  long buttonDiffers = 0, buttonPixels = 0;
  for (int y = static_cast<int>(r.y + r.height * 0.3f); y < static_cast<int>(r.y + r.height * 0.7f); ++y)
    for (int x = static_cast<int>(r.x + r.width * 0.2f); x < static_cast<int>(r.x + r.width * 0.8f); ++x) {
      const size_t i = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(shots[0][i + c]) - int(shots[1][i + c])) > 2) {
          ++buttonDiffers;
          break;
        }
      ++buttonPixels;
    }
  ASSERT_GT(buttonPixels, 100);
  EXPECT_EQ(buttonDiffers, 0) << "the interface changed with the scale of the 3D view";
  // The bus: about the same picture, but softer.
  const Box box = Clip(ScreenBox(show->buses[static_cast<size_t>(page->index)]), width, height);
  ASSERT_GT(box.area(), 0);
  double mean = 0;
  long softened = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(int(shots[0][i + c]) - int(shots[1][i + c]));
      mean += d / 3.0;
      if (d > 30) ++softened;
    }
  mean /= static_cast<double>(box.area());
  std::printf("half scale at %dx%d: bus box mean channel difference %.1f, %.1f%% of it clearly changed\n", width, height,
              mean, 100.0 * static_cast<double>(softened) / static_cast<double>(box.area()));
  EXPECT_LT(mean, 20.0) << "the stretched view does not show the same bus";
  EXPECT_GT(softened, 0) << "the view was not drawn smaller";
}

}  // namespace
