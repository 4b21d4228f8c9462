#pragma once
// The sound of a menu or result screen: its music (looping) or jingle (once), and a click for
// every button and toggle of the scene. The player's settings hold: "Music" 1 silences the music
// and the jingle, "Sound" 1 silences the screen altogether; the master volume of the live settings
// page applies on top, as for every sound.
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"

namespace game {

class InterfaceSounds : public engine::Behaviour {
  BUSGAME_COMPONENT(InterfaceSounds)
 public:
  std::string music;   // sound bank name of the looping music; empty: none
  std::string jingle;  // sound bank name played once when the screen opens; empty: none
  float musicVolume = 0.6f;
  float jingleVolume = 0.9f;
  float clickVolume = 1.f;

  engine::AudioSource* musicSource = nullptr;
  engine::AudioSource* clickSource = nullptr;

  void Awake() override;
  void Start() override;
  void Update() override;
  // The click of a pressed control.
  void Click();

 private:
  void ApplySettings();
};

}  // namespace game
