#pragma once
// A level scene with only what the session needs: thirty level roots (the chosen one active), the
// free-ride world, a bus with its wiper blade, the driving controls, a sound bank and, when asked,
// stand-ins for the banner and analytics services. The other scenes are the game's own.
#include <string>
#include <vector>

#include "../game/GameFixture.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/ui/ScreenElements.h"
#include "game/core/InGameManager.h"
#include "game/core/Loading.h"
#include "game/core/PausePage.h"
#include "game/scenes/LevelsScene.h"
#include "game/world/Sounds.h"
#include "game/services/AdController.h"
#include "game/services/GaAnalyticsManager.h"
#include "game/services/bannerAd.h"

struct TestLevel {
  int level = 1;            // career level made active (0: none)
  bool freeRide = false;
  bool world = true;        // false: the session alone, as before the world and buses exist
  bool services = false;    // banner and analytics stand-ins
  static inline TestLevel* current = nullptr;
  static inline game::LevelSceneParts parts;
};

inline void BuildTestLevels(engine::Scene&, const std::shared_ptr<void>&) {
  using namespace engine;
  TestLevel& s = *TestLevel::current;
  game::LevelSceneParts parts;
  if (s.world) {
    for (int i = 1; i <= 30; ++i) {
      GameObject* root = GameObject::Create("Level" + std::to_string(i));
      root->SetActive(!s.freeRide && i == s.level);
      parts.levels.push_back(root);
    }
    parts.freeRide = GameObject::Create("FreeRide");
    parts.freeRide->SetActive(s.freeRide);
    GameObject* bus = GameObject::Create("Bus");
    bus->tag = "Player";
    GameObject::Create("Wiper", bus->transform());
    parts.mobileController = GameObject::Create("mobileController");

    GameObject* bank = GameObject::Create("Sounds");
    auto* sounds = bank->AddComponent<game::Sounds>();
    auto clip = AudioClip::FromFloat("tone", 8000, std::vector<float>(8000, 0.1f));
    auto source = [&](const char* name) {
      auto* src = GameObject::Create(name, bank->transform())->AddComponent<AudioSource>();
      src->clip = clip;
      src->playOnAwake = false;
      return src;
    };
    sounds->cityTraffic = source("cityTraffic");
    sounds->playBG = source("playBG");
    sounds->busHorn = source("busHorn");
    sounds->wiper = source("wiperSound");
    parts.sounds = sounds;
  }
  if (s.services) {
    GameObject* svc = GameObject::Create("Services");
    svc->AddComponent<game::AdController>();
    svc->AddComponent<game::bannerAd>();
    svc->AddComponent<game::GaAnalyticsManager>();
  }
  game::BuildLevelSession(parts);
  TestLevel::parts = parts;
}

class SessionFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    auto list = game::BuildList();
    for (auto& def : list)
      if (def.name == "Levels") def.build = BuildTestLevels;
    engine::SceneManager::SetBuildList(list);
    TestLevel::current = &level;
    engine::AudioListener::volume = 1.f;
    engine::Screen::width = 1280;
    engine::Screen::height = 800;
    engine::Screen::fullScreen = false;
    game::InGameManager::camSelection = 0;
    game::Loading::levelName = "Levels";
  }
  void TearDown() override {
    GameFixture::TearDown();
    TestLevel::current = nullptr;
    TestLevel::parts = {};
    engine::Screen::width = 1280;
    engine::Screen::height = 800;
    engine::AudioListener::volume = 1.f;
  }
  // Loads the level scene and runs its first frame.
  void StartLevel() {
    engine::SceneManager::LoadScene("Levels");
    engine::SceneManager::ProcessPendingLoad();
    Frames(1);
  }
  game::InGameManager* Mgr() const { return engine::GameObject::FindObjectOfType<game::InGameManager>(); }
  game::PausePage* Pause() const {
    return TestLevel::parts.session && TestLevel::parts.session->pauseScreen
               ? TestLevel::parts.session->pauseScreen->GetComponent<game::PausePage>()
               : nullptr;
  }
  static bool Shown(const engine::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
  static bool Shown(const engine::GameObject* g) { return g && g->activeInHierarchy(); }
  // Taps a screen picture as a player does: down on its rectangle for a frame, then up.
  void Tap(const std::string& objectName) { Click(objectName); }
  // A single back-key press.
  void Back() {
    engine::Input::FeedKey(engine::KeyCode::Escape, true);
    Frames(1);
    engine::Input::FeedKey(engine::KeyCode::Escape, false);
    Frames(1);
  }
  static int Key(const char* k) { return engine::PlayerPrefs::GetInt(k); }
  TestLevel level;
};
