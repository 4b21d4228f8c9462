#pragma once
// The level's sound bank: shared audio sources of the level scene.
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"

namespace game {

class Sounds : public engine::Behaviour {
  BUSGAME_COMPONENT(Sounds)
 public:
  // The bank of the level scene now running.
  static Sounds* soundsNew;

  // Each on its own object of the scene; any may be missing.
  engine::AudioSource* button = nullptr;
  engine::AudioSource* cityTraffic = nullptr;
  engine::AudioSource* fail = nullptr;
  engine::AudioSource* menuBG = nullptr;
  engine::AudioSource* playBG = nullptr;
  engine::AudioSource* LevelComplete = nullptr;
  engine::AudioSource* busHorn = nullptr;
  engine::AudioSource* kidsScream = nullptr;
  engine::AudioSource* wiper = nullptr;
  engine::AudioSource* indicator = nullptr;
  engine::AudioSource* parking = nullptr;
  engine::AudioSource* trainPass = nullptr;
  engine::AudioSource* kidsScream2 = nullptr;

  void Start() override { soundsNew = this; }
  // A bank that is gone is no bank: users test the reference before playing.
  void OnDestroy() override {
    if (soundsNew == this) soundsNew = nullptr;
  }
};

}  // namespace game
