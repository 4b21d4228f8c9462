#include "game/core/PausePage.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/InGameManager.h"
#include "game/core/Loading.h"
#include "game/ui/older/Menu.h"

namespace game {
using namespace engine;

namespace {
void Show(Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}
void Place(Component* c, float x, float y, float depth) {
  if (c) c->transform()->set_position({x, y, depth});
}
bool Active(const Component* c) { return c && c->gameObject()->activeInHierarchy(); }
}  // namespace

bool PausePage::Pressed(Picture* p) const { return p && ScreenButtonPressed(*p); }

void PausePage::ShowMainButtons(bool show) {
  Show(home, show);
  Show(retry, show);
  Show(resume, show);
  Show(controls, show);
  Show(steer, !show);
  Show(tilt, !show);
  Show(buttons, !show);
  Show(controlsBack, !show);
}

void PausePage::LeavePause() {
  AudioListener::volume = 1.f;
  PlayerPrefs::SetInt("Pause", 0);
}

// The back press that opened the screen in this frame must not also close it.
void PausePage::OnEnable() { openedFrame_ = Time::frameCount; }

void PausePage::Start() {
  allTextures = gameObject()->GetComponentsInChildren<Picture>(true);
  // The authored rectangle scaled by width ÷ 1280 and height ÷ 800; the picture keeps its design
  // size, so it keeps the rule when the screen changes shape later (the switch to full screen).
  for (Picture* p : allTextures)
    DesignLayout::Apply(*p, p->pixelInset.width * DesignLayout::kWidth / buildTexPageWidth,
                        p->pixelInset.height * DesignLayout::kHeight / buildTexPageHeight);
  Show(steer, false);
  Show(tilt, false);
  Show(buttons, false);
  Show(controlsBack, false);
  Place(pauseFrame, 0.2f, 0.1f, 0);
  Place(home, 0.22f, 0.2f, 5);
  Place(resume, 0.44f, 0.2f, 5);
  Place(controls, 0.38f, 0.2f, 5);
  Place(retry, 0.66f, 0.2f, 5);
  Place(steer, 0.275f, 0.4f, 5);
  Place(buttons, 0.435f, 0.4f, 5);
  Place(tilt, 0.605f, 0.4f, 5);
  Place(controlsBack, 0.405f, 0.2f, 5);
}

void PausePage::Update() {
  bool backKey = Input::GetKeyDown(KeyCode::Escape) && Time::frameCount != openedFrame_;
  // Whether the scheme choice was open as the frame began, so one back press does one thing.
  bool onSchemes = Active(steer);

  if (Pressed(resume) || (backKey && Active(resume))) {
    LeavePause();
    Time::timeScale = 1.f;
    services::ShowBanner();
  }
  if (Pressed(retry)) {
    LeavePause();
    Time::timeScale = 1.f;
    services::RunPageActions(services::kPageLF, 1, 0);
    if (LoadingPanelNew) LoadingPanelNew->SetActive(true);
    Invoke("GotoRetry", kLeaveDelay);
  }
  if (Pressed(home)) {
    LeavePause();
    Menu::menuNumber = 1;
    Time::timeScale = 1.f;
    services::RunPageActions(services::kPageLF, 1, 0);
    if (LoadingPanelNew) LoadingPanelNew->SetActive(true);
    Invoke("GotoHome", kLeaveDelay);
  }
  if (Pressed(controls)) ShowMainButtons(false);

  if (Pressed(steer)) PlayerPrefs::SetInt("Steering", 0);
  if (Pressed(tilt)) PlayerPrefs::SetInt("Steering", 2);
  if (Pressed(buttons)) PlayerPrefs::SetInt("Steering", 1);

  if (onSchemes && (Pressed(controlsBack) || backKey)) ShowMainButtons(true);

  // The current scheme stands out at full strength; the other two are greyed and half faded.
  Picture* current = nullptr;
  switch (PlayerPrefs::GetInt("Steering")) {
    case 0: current = steer; break;
    case 1: current = buttons; break;
    case 2: current = tilt; break;
    default: return;
  }
  for (Picture* p : {steer, buttons, tilt})
    if (p) p->color = p == current ? Color::white() : Color{0.5f, 0.5f, 0.5f, 0.5f};
}

void PausePage::GotoRetry() { SceneManager::LoadScene("Loading"); }

void PausePage::GotoHome() {
  Loading::levelName = "MenuManager";
  SceneManager::LoadScene("Loading");
}

void PausePage::RegisterOperations(OperationTable<PausePage>& t) {
  t.Add("GotoRetry", &PausePage::GotoRetry);
  t.Add("GotoHome", &PausePage::GotoHome);
}

}  // namespace game
