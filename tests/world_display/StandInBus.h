#pragma once
// The level scene's world with a yellow stand-in for the bus (a kinematic box tagged "Player"), so
// the chase camera frames something without the real buses.
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/SmoothFollow.h"
#include "game/scenes/LevelWorld.h"
#include "game/scenes/LevelsScene.h"

inline engine::GameObject* BuildWorldWithStandInBus(game::LevelSceneParts& parts,
                                                    const std::shared_ptr<game::PreloadedLevels>& data) {
  using namespace engine;
  parts = game::LevelSceneParts{};
  game::BuildLevelWorld(parts, data);
  GameObject* bus = GameObject::Create("StandInBus");
  bus->tag = "Player";
  auto* rb = bus->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  rb->useGravity = false;
  auto* box = bus->AddComponent<BoxCollider>();
  box->size = {2.6f, 3.f, 11.f};
  box->center = {0.f, 1.7f, 0.f};
  GameObject* body = GameObject::Create("Body", bus->transform());
  body->transform()->localPosition = {0, 1.7f, 0};
  body->AddComponent<MeshRenderer>(Mesh::Box({2.6f, 3.f, 11.f}), Material::Create({1.f, 0.76f, 0.03f}));
  parts.buses.push_back(bus);
  parts.follow->buses = parts.buses;
  return bus;
}
