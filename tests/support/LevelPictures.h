#pragma once
// The level scene's world drawn for real in a window, for the display tests of the town, its
// traffic and its signals: the window and renderer, a store in memory, physics, the level scene
// built from the checked-in data with a stand-in for the bus (a kinematic box tagged "Player", so
// the chase camera frames something without the real buses), and the picture read back.
//
// A test fixture derives from its gtest base and from LevelPictures, opens the window in SetUp
// and closes it in TearDown:
//   void SetUp() override { ASSERT_TRUE(OpenLevelWindow("town", 960, 600)) << "no display"; }
//   void TearDown() override { CloseLevelWindow(); }
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "game/core/SmoothFollow.h"
#include "game/scenes/LevelWorld.h"
#include "game/scenes/LevelsScene.h"

namespace testsupport {

// The level scene's world with the stand-in bus; `body` gives it a yellow box to be seen by.
inline engine::GameObject* BuildWorldWithStandInBus(game::LevelSceneParts& parts,
                                                    const std::shared_ptr<game::PreloadedLevels>& data,
                                                    bool body = true) {
  using namespace engine;
  parts = game::LevelSceneParts{};
  game::BuildLevelWorld(parts, data);
  GameObject* bus = GameObject::Create("StandInBus");
  bus->tag = "Player";
  auto* rb = bus->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  rb->useGravity = false;
  auto* box = bus->AddComponent<BoxCollider>();
  box->set_size({2.6f, 3.f, 11.f});
  box->set_center({0.f, 1.7f, 0.f});
  if (body) {
    GameObject* b = GameObject::Create("Body", bus->transform());
    b->transform()->set_localPosition({0, 1.7f, 0});
    b->AddComponent<MeshRenderer>(Mesh::Box({2.6f, 3.f, 11.f}), Material::Create({1.f, 0.76f, 0.03f}));
  }
  parts.buses.push_back(bus);
  parts.follow->buses = parts.buses;
  return bus;
}

class LevelPictures {
 protected:
  // Read once for every test of the executable.
  static std::shared_ptr<game::PreloadedLevels> Data() {
    static auto data = game::PreloadLevelWorld(std::string(BUSGAME_SOURCE_DIR) + "/assets", {});
    return data;
  }

  // A fresh engine with a window of that size and the level scene in the build list; false when
  // there is no display or the level data failed.
  bool OpenLevelWindow(const std::string& title, int w, int h,
                       engine::Window::Api api = engine::Window::Api::DesktopGL, bool busBody = true) {
    using namespace engine;
    Engine::Reset();
    RenderSettings::Reset();
    Screen::fullScreen = false;
    if (!window.Open(title, w, h, false, api)) return false;
    renderer = &Renderer::Install(&window);
    store.OpenInMemory();
    PlayerPrefs::Use(&store);
    PhysicsWorld::Install();
    SceneManager::deterministicLoads = true;
    if (!Data()->ok) return false;
    SceneManager::SetBuildList({{"Levels", [this, busBody](Scene&, const std::shared_ptr<void>&) {
                                   bus = BuildWorldWithStandInBus(parts, Data(), busBody);
                                 }, nullptr}});
    return true;
  }
  void CloseLevelWindow() {
    using namespace engine;
    Renderer::Uninstall();
    Engine::Reset();
    PlayerPrefs::Use(nullptr);
    window.Close();
  }
  // The level scene of the stored "SelectLevel" (or the free ride), built at once.
  void LoadLevels() {
    engine::SceneManager::LoadScene("Levels");
    engine::SceneManager::ProcessPendingLoad();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Frame(0.05f);
  }
  // The last frame into `pixels` (RGBA, top row first).
  bool Read() { return renderer->ReadPixels(pixels, width, height); }
  // Reads the last frame and saves it in the build folder as `file` (".png" included).
  bool Shoot(const std::string& file) {
    if (!Read()) return false;
    return renderer->SaveScreenshot(std::string(BUSGAME_BINARY_DIR) + "/" + file);
  }
  const uint8_t* Pixel(int x, int y) const {
    return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
  }
  // Share of the pixels of a box (top-left origin, clipped to the picture) that pass a colour test.
  template <class Test>
  double Share(float x0, float y0, float x1, float y1, Test test) const {
    long hit = 0, n = 0;
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(height, static_cast<int>(y1)); ++y)
      for (int x = std::max(0, static_cast<int>(x0)); x < std::min(width, static_cast<int>(x1)); ++x) {
        const uint8_t* p = Pixel(x, y);
        if (test(p[0], p[1], p[2])) ++hit;
        ++n;
      }
    return n ? static_cast<double>(hit) / static_cast<double>(n) : 0.0;
  }

  engine::Window window;
  engine::Renderer* renderer = nullptr;
  engine::PersistentStore store;
  game::LevelSceneParts parts;
  engine::GameObject* bus = nullptr;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
};

}  // namespace testsupport
