#pragma once
// The game's real scenes with the older interface chosen in the save, the services root when a test
// needs it, a settable wall clock and helpers to tap the older screens' pictures.
#include <chrono>

#include "../menu/MenuFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/ScreenElements.h"
#include "game/services/AdManager.h"
#include "game/ui/older/Clock.h"
#include "game/ui/older/Interface.h"
#include "game/ui/older/Menu.h"

class OlderFixture : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    // The build list as the game has it: each scene in the interface the save names.
    engine::SceneManager::SetBuildList(game::BuildList());
    game::ChooseOlderInterface(true);
    game::Menu::menuNumber = 1;
    engine::AudioListener::volume = 1.f;
    // Noon of a fixed day, so that no test depends on the machine's date.
    SetClock(2026, 3, 10, 12, 0);
  }
  void TearDown() override {
    game::UtcClock::UseSystem();
    engine::AudioListener::volume = 1.f;
    game::Menu::menuNumber = 0;
    MenuFixture::TearDown();
  }
  static void SetClock(int y, unsigned mo, unsigned d, int h, int mi) {
    using namespace std::chrono;
    const sys_days date = year_month_day{year{y}, month{mo}, day{d}};
    game::UtcClock::Set(date + hours{h} + minutes{mi});
  }
  // The older menu on the page `menuNumber` names, with its pages settled.
  game::Menu* OpenMenu(int page = 1) {
    game::Menu::menuNumber = page;
    engine::SceneManager::LoadScene("MenuManager");
    Frames(1);
    EXPECT_EQ(Scene(), "MenuManager");
    Frames(40);
    return engine::GameObject::FindObjectOfType<game::Menu>();
  }
  static engine::Vector3 At(const std::string& name) {
    engine::GameObject* g = engine::GameObject::Find(name);
    return g ? g->transform()->position() : engine::Vector3(-99.f);
  }
  static std::string TextOf(const std::string& name) {
    engine::GameObject* g = engine::GameObject::Find(name);
    auto* t = g ? g->GetComponent<engine::ScreenText>() : nullptr;
    return t ? t->text : "<none>";
  }
  static int Int(const std::string& key) { return engine::PlayerPrefs::GetInt(key); }
};
