/*
 * Carries out the choices of the settings page: the steering scheme goes to the save and moves the
 * highlight frame, while sound is switched through the global listener volume.
 */
#include "game/ui/settingPage.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/platform/AddressOpener.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/services/ServiceSettings.h"
#include "engine/core/SceneManager.h"
#include "game/ui/older/Interface.h"
#include "game/ui/older/Menu.h"

namespace game {
using engine::PlayerPrefs;

// Clears all frames first so that one at most stays lit; an index out of range or an empty slot
// leaves none lit.
void settingPage::Highlight(int index) {
  for (auto* f : selectRect)
    if (f) f->SetActive(false);
  if (index >= 0 && index < static_cast<int>(selectRect.size()) && selectRect[static_cast<size_t>(index)])
    selectRect[static_cast<size_t>(index)]->SetActive(true);
}

void settingPage::Awake() { Highlight(0); }

void settingPage::OlderMenu() {
  ChooseOlderInterface(true);
  // Being static, this outlives the scene change, so it is set before the load; 1 skips the title
  // and daily bonus.
  Menu::menuNumber = 1;
  engine::SceneManager::LoadScene("MenuManager");
}

void settingPage::controls(int index) {
  PlayerPrefs::SetInt("Steering", index);
  Highlight(index);
}

void settingPage::soundBtn(engine::UiImage* soundImg) {
  if (soundvalue == 1) {
    soundvalue = 0;
    if (soundImg) soundImg->sprite = soundOff;
    engine::AudioListener::volume = 0.f;
  } else {
    if (soundImg) soundImg->sprite = sounOn;
    engine::AudioListener::volume = 1.f;
    soundvalue = 1;
  }
}

void settingPage::soundBtnNamed(std::string imageObject) {
  engine::GameObject* g = engine::GameObject::Find(imageObject);
  // If no such object or image is found, soundBtn gets null and still switches the sound, only
  // without swapping a picture.
  soundBtn(g ? g->GetComponent<engine::UiImage>() : nullptr);
}

void settingPage::Prviacy() { engine::AddressOpener::Open(ServiceSettings::PrivacyPolicyUrl()); }

void settingPage::RegisterOperations(engine::OperationTable<settingPage>& t) {
  t.Add("soundBtn", &settingPage::soundBtnNamed);
  t.Add("Prviacy", &settingPage::Prviacy);
  t.Add("controls", &settingPage::controls);
}

}  // namespace game
