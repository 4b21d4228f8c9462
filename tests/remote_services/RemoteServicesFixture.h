#pragma once
// A headless game whose services read the configuration: from the bundled file host by default,
// or from the loopback host of a test.
#include <cstdlib>

#include "../game/GameFixture.h"
#include "LocalHost.h"
#include "engine/platform/WebRequest.h"
#include "game/services/AdManager.h"
#include "game/services/ServiceSettings.h"

inline const std::string kFileHostRoot = std::string(BUSGAME_BINARY_DIR) + "/filehost";

class RemoteServicesFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    setenv("BUSGAME_FILEHOST_DIR", kFileHostRoot.c_str(), 1);
    for (auto kind : {engine::WebRequest::Kind::Text, engine::WebRequest::Kind::Picture}) {
      engine::WebRequest::Limits(kind).connectTimeoutMs = 800;
      engine::WebRequest::Limits(kind).totalTimeoutMs = 1500;
    }
    menuLoads = 0;
    menuLoadToken_ = engine::SceneManager::AddSceneLoaded([this](engine::Scene& s, engine::LoadSceneMode) {
      if (s.name() == "MenuManager") ++menuLoads;
    });
  }
  void TearDown() override {
    engine::SceneManager::RemoveSceneLoaded(menuLoadToken_);
    unsetenv("BUSGAME_FILE_HOST");
    engine::WebRequest::ResetLimits();
    game::ServiceSettings::networkOverride.reset();
    GameFixture::TearDown();
  }
  // The documents and pictures come from `base` ("http://127.0.0.1:port/ok/").
  static void UseHost(const std::string& base) { setenv("BUSGAME_FILE_HOST", base.c_str(), 1); }
  static game::AdManager& Ads() { return *game::AdManager::instance; }
  // Frames until every request of the run is over (for runs that do not wait for them).
  void FramesUntilRequestsEnd(double wallSeconds = 10.0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (engine::WebRequest::OpenCount() > 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Frames(1);
    }
    Frames(3);  // let the routines take what arrived
  }
  bool Shown(const std::string& name) {
    engine::GameObject* g = engine::GameObject::Find(name);
    return g && g->activeInHierarchy();
  }
  LocalHost host{kFileHostRoot};
  int menuLoads = 0;  // loads of the menu scene in this test

 private:
  int menuLoadToken_ = 0;
};
