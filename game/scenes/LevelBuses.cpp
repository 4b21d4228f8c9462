// The ten buses of the level scene and the on-screen driving controls they share.
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Texture.h"
#include "engine/ui/ScreenElements.h"
#include "game/scenes/LevelsScene.h"
#include "game/vehicle/BusCatalogue.h"
#include "game/vehicle/BusRecovery.h"
#include "game/vehicle/CarControllerV22.h"
#include "game/vehicle/PlayerBus.h"

namespace game {

namespace {

engine::ScreenPicture* Picture(engine::Transform* parent, const std::string& name, const std::string& art,
                               engine::Vector2 at, float depth) {
  engine::GameObject* g = engine::GameObject::Create(name, parent);
  g->transform()->set_localPosition({at.x, at.y, depth});
  auto* p = g->AddComponent<engine::ScreenPicture>();
  p->texture = engine::Texture::Art(art);
  if (p->texture) engine::DesignLayout::Apply(*p);
  return p;
}

struct Controls {
  engine::GameObject* root = nullptr;
  engine::ScreenPicture *gas = nullptr, *brake = nullptr, *left = nullptr, *right = nullptr, *handBrake = nullptr;
};

// Pedals on the right, arrows on the left (the steering wheel is drawn there in wheel mode), the
// handbrake between the speedometer and the pedals.
Controls BuildControls() {
  Controls c;
  c.root = engine::GameObject::Create("mobileController");
  engine::Transform* t = c.root->transform();
  c.gas = Picture(t, "gasPedal", "gasUp", {0.915f, 0.03f}, 6);
  c.brake = Picture(t, "brakePedal", "breakUp", {0.81f, 0.03f}, 6);
  c.left = Picture(t, "leftArrow", "leftArrow", {0.02f, 0.05f}, 6);
  c.right = Picture(t, "rightArrow", "rightArrow", {0.13f, 0.05f}, 6);
  c.handBrake = Picture(t, "handBrakeGui", "handBrake", {0.70f, 0.04f}, 6);
  return c;
}

}  // namespace

void BuildPlayerBuses(LevelSceneParts& parts) {
  Controls controls = BuildControls();
  parts.mobileController = controls.root;
  parts.buses.clear();

  const std::vector<LaneLine> lanes = BusRecovery::LanesOf(parts.roadCentres, parts.laneWidth);
  const int selected = engine::PlayerPrefs::GetInt("SelectBus");
  const int count = static_cast<int>(BusCatalogue().size());
  if (count == 0) {
    engine::Log::Error("Levels: there is no bus to drive (the bus list is empty or unreadable)");
    engine::Application::Fail(1);
  }
  for (int i = 0; i < count; ++i) {
    // Only the chosen bus is built: the set-up shows it and no other, so the other nine are empty
    // bodies kept for their places in the list.
    if (i != selected) {
      engine::GameObject* unused = engine::GameObject::Create("Bus" + std::to_string(i + 1));
      unused->SetActive(false);
      parts.buses.push_back(unused);
      continue;
    }
    CarControllerV22* car = BuildPlayerBus(i, nullptr);
    if (!car) continue;
    car->gasPedal = controls.gas;
    car->brakePedal = controls.brake;
    car->leftArrow = controls.left;
    car->rightArrow = controls.right;
    car->handBrakeGui = controls.handBrake;
    car->gasUp = engine::Texture::Art("gasUp");
    car->gasDown = engine::Texture::Art("gasDown");
    car->breakUp = engine::Texture::Art("breakUp");
    car->breakDown = engine::Texture::Art("breakDown");
    car->steeringWheelTexture = engine::Texture::Art("steeringWheel");
    car->speedOMeterNeedle = engine::Texture::Art("dashNeedle");
    car->kiloMeterNeedle = engine::Texture::Art("dashNeedle");
    car->freeRide = parts.freeRide;
    car->Levels = parts.levels;
    // The scene's one drop-off cast, which the world moves to the active level's bay.
    engine::GameObject** drop[] = {&car->dropChar1, &car->dropChar2, &car->dropChar3, &car->dropChar4, &car->dropChar5};
    for (size_t k = 0; k < 5 && k < parts.dropChars.size(); ++k) *drop[k] = parts.dropChars[k];
    car->guiHeight = 0.f;
    car->gameObject()->AddComponent<BusRecovery>()->lanes = lanes;
    parts.buses.push_back(car->gameObject());
  }
}

}  // namespace game
