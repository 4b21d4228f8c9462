#pragma once
// The level's sound bank: shared audio sources of the level scene, each on its own object.
// Users reach the running scene's bank through `soundsNew` and test it before playing; any
// source may be missing.
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"

namespace game {

class Sounds : public engine::Behaviour {
  BUSGAME_COMPONENT(Sounds)
 public:
  // The bank of the level scene now running.
  static Sounds* soundsNew;

  engine::AudioSource* button = nullptr;         // older menu clicks
  engine::AudioSource* cityTraffic = nullptr;    // city ambience, looping
  engine::AudioSource* fail = nullptr;
  engine::AudioSource* menuBG = nullptr;         // older menu music
  engine::AudioSource* playBG = nullptr;         // level music, looping; the bus sets its volume
  engine::AudioSource* LevelComplete = nullptr;
  engine::AudioSource* busHorn = nullptr;
  engine::AudioSource* kidsScream = nullptr;
  engine::AudioSource* wiper = nullptr;          // looping while the wipers run
  engine::AudioSource* indicator = nullptr;
  engine::AudioSource* parking = nullptr;
  engine::AudioSource* trainPass = nullptr;      // trains at the crossings
  engine::AudioSource* kidsScream2 = nullptr;

  void Start() override { soundsNew = this; }
  // A bank that is gone is no bank: the next scene's users see null until its bank starts.
  void OnDestroy() override {
    if (soundsNew == this) soundsNew = nullptr;
  }
};

}  // namespace game
