/*
 * Gives a screen two audio sources, one for music or jingle and one for clicks. Awake creates
 * both, so Start can hook up the controls and begin playback. Update then reapplies the saved
 * settings each frame, so a changed switch is heard at once.
 */
#include "game/ui/InterfaceSounds.h"

#include "engine/audio/SoundBank.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Canvas.h"

namespace game {
using namespace engine;

namespace {
AudioSource* Voice(GameObject* owner, const std::string& name) {
  auto* s = GameObject::Create(name, owner->transform())->AddComponent<AudioSource>();
  s->playOnAwake = false;
  // Fully 2D, so the distance to the listener does not matter.
  s->spatialBlend = 0.f;
  // Heard on a paused screen too.
  s->ignoreListenerPause = true;
  return s;
}
bool MusicOn() { return PlayerPrefs::GetInt("Music") != 1 && PlayerPrefs::GetInt("Sound") != 1; }
bool SoundOn() { return PlayerPrefs::GetInt("Sound") != 1; }
}  // namespace

void InterfaceSounds::Awake() {
  musicSource = Voice(gameObject(), "musicSource");
  clickSource = Voice(gameObject(), "clickSource");
  clickSource->clip = SoundBank::Get("click");
}

void InterfaceSounds::Start() {
  // Every control of the scene, on any page, shown or not.
  if (Scene* scene = gameObject()->scene())
    for (const auto& o : scene->objects()) {
      // The listeners hold this object's pointer, so it must outlive the controls' use.
      if (auto* b = o->GetComponent<UiButton>()) b->AddListener([this] { Click(); });
      if (auto* t = o->GetComponent<UiToggle>()) t->AddListener([this](bool) { Click(); });
    }
  // Music takes precedence; the jingle is used only when no music is named.
  if (!music.empty()) {
    musicSource->clip = SoundBank::Get(music);
    musicSource->loop = true;
  } else if (!jingle.empty()) {
    musicSource->clip = SoundBank::Get(jingle);
    musicSource->loop = false;
  }
  // Volumes are set before Play so a muted screen starts silent.
  ApplySettings();
  if (musicSource->clip) musicSource->Play();
}

void InterfaceSounds::Update() { ApplySettings(); }

void InterfaceSounds::ApplySettings() {
  // Muting only lowers the volume, so playback continues underneath.
  musicSource->volume = MusicOn() ? (music.empty() ? jingleVolume : musicVolume) : 0.f;
  clickSource->volume = SoundOn() ? clickVolume : 0.f;
}

void InterfaceSounds::Click() {
  if (!SoundOn() || !clickSource->clip) return;
  clickSource->PlayOneShot(clickSource->clip, 1.f);
}

}  // namespace game
