// The session part of the level scene: the session controller with its head-up display, tutorial,
// drive hint and free-ride panel, and the pause screen. Pictures are made at their size on the
// 1280 x 800 design screen; the components resize them for the real screen when they start.
#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"
#include "engine/render/Texture.h"
#include "engine/ui/ScreenElements.h"
#include "game/core/InGameManager.h"
#include "game/core/PausePage.h"
#include "game/scenes/LevelsScene.h"
#include "game/scenes/UiKit.h"
#include "game/vehicle/VehicleHelpers.h"

namespace game {
using namespace engine;

namespace {

// A picture as authored: its art, its rectangle on the design screen and where it sits.
ScreenPicture* Art(Transform* parent, const std::string& name, const std::string& art, float w, float h,
                   Vector3 at) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->set_position(at);
  auto* p = g->AddComponent<ScreenPicture>();
  p->texture = Texture::Art(art);
  p->pixelInset = {0, 0, w, h};
  return p;
}

void BuildHud(InGameManager& m, LevelSceneParts& parts) {
  Transform* hud = m.transform();
  m.pauseButton = Art(hud, "pauseButton", "pauseButton", 80, 80, {0.05f, 0.845f, 0});
  m.camSymbol = Art(hud, "camSymbol", "hudCamera", 90, 90, {0.88f, 0.86f, 0});
  m.horn = Art(hud, "horn", "hudHorn", 90, 90, {0.88f, 0.58f, 0});
  m.hazard = Art(hud, "hazard", "hudHazardOff", 80, 80, {0.05f, 0.695f, 0});
  m.speedoMeter = Art(hud, "speedoMeter", "hudSpeedometer", 448, 160, {0.325f, 0.f, 5});
  m.leftIndicator = Art(hud, "leftIndicator", "hudLeftOff", 80, 80, {0.01f, 0.545f, 0});
  m.rightIndicator = Art(hud, "rightIndicator", "hudRightOff", 80, 80, {0.11f, 0.545f, 0});
  m.wiper = Art(hud, "wiper", "hudWiperOff", 90, 90, {0.88f, 0.72f, 0});
  m.drive = Art(hud, "drive", "hudDriveOn", 90, 90, {0.88f, 0.44f, 0});
  m.reverse = Art(hud, "reverse", "hudReverseOff", 90, 90, {0.88f, 0.3f, 0});
  // The selected direction's button is lit, the other one unlit ("Drive": 0 forward, 1 reverse).
  auto* d = m.drive->gameObject()->AddComponent<driveScript>();
  d->driveRed = Texture::Art("hudDriveOn");
  d->driveNormal = Texture::Art("hudDriveOff");
  auto* r = m.reverse->gameObject()->AddComponent<reverseScript>();
  r->revRed = Texture::Art("hudReverseOn");
  r->revNormal = Texture::Art("hudReverseOff");

  m.levels = parts.levels;
  m.freeRide = parts.freeRide;
  m.mobileController = parts.mobileController;
  // Under everything else: the cockpit frame of the first alternative camera.
  m.driverView = Art(hud, "driverView", "hudDriverView", 1280, 800, {0.f, 0.f, -1});

  GameObject* health = GameObject::Create("healthPop", hud);
  m.healthPop = health;
  m.healthBG = Art(health->transform(), "healthBG", "hudHealthBg", 240, 50, {0.65f, 0.8f, 4});
  m.bar_1 = Art(health->transform(), "bar_1", "hudHealthBar", 48, 26, {0.699f, 0.815f, 8});
  m.bar_2 = Art(health->transform(), "bar_2", "hudHealthBar", 48, 26, {0.746f, 0.815f, 8});
  m.bar_3 = Art(health->transform(), "bar_3", "hudHealthBar", 48, 26, {0.79f, 0.815f, 8});

  m.freeRidePop = Art(hud, "freeRidePop", "freeRidePop", 640, 440, {0.25f, 0.225f, 10});
  m.yes = Art(hud, "yes", "freeRideYes", 200, 80, {0.3f, 0.27f, 11});
  m.no = Art(hud, "no", "freeRideNo", 200, 80, {0.545f, 0.27f, 11});
  // Closed until the free ride runs out; open, it would hold the HUD back on the first frame.
  for (ScreenPicture* p : {m.freeRidePop, m.yes, m.no}) p->gameObject()->SetActive(false);

  m.tutBoard = Art(hud, "tutBoard", "tutBoard", 640, 480, {0.25f, 0.2f, 7});
  m.tut_1 = Art(hud, "tut_1", "tutCard1", 512, 280, {0.3f, 0.4f, 8});
  m.tut_2 = Art(hud, "tut_2", "tutCard2", 512, 280, {0.3f, 0.42f, 4});
  m.tut_3 = Art(hud, "tut_3", "tutCard3", 512, 280, {0.27f, 0.4f, 4});
  m.tut_4 = Art(hud, "tut_4", "tutCard4", 512, 280, {0.29f, 0.43f, 4});
  m.tut_next = Art(hud, "tut_next", "tutNext", 160, 70, {0.45f, 0.275f, 9});
  m.tut_gotit = Art(hud, "tut_gotit", "tutGotIt", 160, 70, {0.45f, 0.275f, 9});

  GameObject* timer = GameObject::Create("timer", hud);
  timer->transform()->set_position({0.607f, 0.065f, 8});
  m.timer = timer->AddComponent<ScreenText>();
  m.timer->bold = true;
  m.timer->color = ui::kWhite;
  m.timer->fontSize = Screen::width / 46;

  m.wiper_Tex_1 = Texture::Art("hudWiperOff");
  m.wiper_Tex_2 = Texture::Art("hudWiperOn");
  m.left_Tex_1 = Texture::Art("hudLeftOff");
  m.left_Tex_2 = Texture::Art("hudLeftOn");
  m.right_Tex_1 = Texture::Art("hudRightOff");
  m.right_Tex_2 = Texture::Art("hudRightOn");
  m.hazard_Tex_1 = Texture::Art("hudHazardOff");
  m.hazard_Tex_2 = Texture::Art("hudHazardOn");

  m.drive_popUp = Art(hud, "drive_popUp", "drivePopUp", 512, 240, {0.3f, 0.4f, 10});
  m.drive_close = Art(hud, "drive_close", "driveClose", 64, 64, {0.66f, 0.65f, 11});
  m.drive_arrow = Art(hud, "drive_arrow", "driveArrow", 120, 120, {0.8f, 0.1f, 10});
}

PausePage* BuildPauseScreen() {
  GameObject* screen = GameObject::Create("pauseScreen");
  auto* page = screen->AddComponent<PausePage>();
  Transform* t = screen->transform();
  page->pauseFrame = Art(t, "pauseFrame", "pauseFrame", 768, 560, {0.2f, 0.1f, 0});
  page->home = Art(t, "home", "pauseHome", 160, 120, {0.22f, 0.2f, 5});
  page->retry = Art(t, "retry", "pauseRetry", 160, 120, {0.66f, 0.2f, 5});
  page->resume = Art(t, "resume", "pauseResume", 240, 120, {0.44f, 0.2f, 5});
  page->controls = Art(t, "controls", "pauseControls", 72, 120, {0.38f, 0.2f, 5});
  page->steer = Art(t, "steer", "schemeWheel", 180, 180, {0.275f, 0.4f, 5});
  page->tilt = Art(t, "tilt", "schemeTilt", 180, 180, {0.605f, 0.4f, 5});
  page->buttons = Art(t, "buttons", "schemeButtons", 180, 180, {0.435f, 0.4f, 5});
  page->controlsBack = Art(t, "controlsBack", "pauseBack", 200, 100, {0.405f, 0.2f, 5});

  // The cover shown while retry or home waits for the scene change; on its own, so it stays up
  // when the session controller hides the pause screen.
  ScreenPicture* cover = Art(nullptr, "LoadingPanelNew", "pauseLoading", 1280, 800, {0.f, 0.f, 50});
  cover->pixelInset = {0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
  cover->gameObject()->SetActive(false);
  page->LoadingPanelNew = cover->gameObject();
  return page;
}

}  // namespace

void BuildLevelSession(LevelSceneParts& parts) {
  GameObject* root = GameObject::Create("InGameManager");
  auto* manager = root->AddComponent<InGameManager>();
  BuildHud(*manager, parts);
  // Made after the controller, so the controller hides it before it ever wakes.
  manager->pauseScreen = BuildPauseScreen()->gameObject();
  parts.session = manager;
}

}  // namespace game
