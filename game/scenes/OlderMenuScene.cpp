/*
 * Builds the older menu in a fixed sequence: the sounds, the Menu object, the shared 3D world with
 * two viewpoints, then five pages of pictures and texts. The page builders store what they create
 * in Menu's fields and lists, which is how Menu reaches its elements. Positions are screen
 * fractions, so an element at -1.5 or 1.5 begins outside the screen, while one between 0 and 1
 * begins at a visible place. Lists are filled in index order, and that order ties levels to locks
 * and buses to their speed pictures.
 */
#include "game/scenes/OlderMenuScene.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundBank.h"
#include "engine/platform/Input.h"
#include "engine/render/Texture.h"
#include "engine/ui/ScreenElements.h"
#include "game/scenes/MenuScene.h"
#include "game/scenes/OlderKit.h"
#include "game/ui/WatchToUnlockWeapon.h"
#include "game/ui/older/Menu.h"
#include "game/world/Sounds.h"

namespace game {
using namespace engine;
using older::Pic;
using older::Txt;

namespace {

// Buses 2, 3 and 4 can be had for rewarded videos too (bus index, videos needed in one visit).
constexpr int kVideoBuses[3][2] = {{1, 2}, {2, 3}, {3, 4}};

// Both sources are children of the bank's object, and the bank's fields are set only once each
// source is fully configured.
void BuildSounds() {
  GameObject* bankObj = GameObject::Create("Sounds");
  auto* bank = bankObj->AddComponent<Sounds>();
  auto source = [&](const std::string& name, const std::string& clip, bool loop, float volume, bool play) {
    auto* s = GameObject::Create(name, bankObj->transform())->AddComponent<AudioSource>();
    s->clip = SoundBank::Get(clip);
    s->loop = loop;
    s->volume = volume;
    // True for the music alone; the click starts silent.
    s->playOnAwake = play;
    s->ignoreListenerPause = true;
    return s;
  };
  bank->button = source("button", "click", false, 1.f, false);
  bank->menuBG = source("menuBG", "music_menu", true, 1.f, true);
}

// A camera pose as an empty object the glide moves toward.
Transform* Viewpoint(const std::string& name, Vector3 at, Vector3 lookAt) {
  // The position is set before LookAt because the direction is worked out from where the object
  // stands. With no parent given, the pose is in world space.
  GameObject* g = GameObject::Create(name);
  g->transform()->set_position(at);
  g->transform()->LookAt(lookAt);
  return g->transform();
}

// Several elements share a starting point, such as start_Career and start_FreeRide at 0.4, -1.5,
// so these coordinates are not a finished layout. Layers order the page: bar and buttons at 5 to
// 6, the quit board at 15, the title at 20, the bonus board at 22.
void BuildMainPage(Menu& m, Transform* root) {
  // The title screen on top of everything; it fades away after a second.
  m.title_Page = Pic(root, "title_Page", "olderTitlePage", 0.f, 0.f, 20);
  m.Menutitle = Pic(root, "Menutitle", "olderMenuTitle", 0.22f, 0.55f, 21);
  m.start_TopBar = Pic(root, "start_TopBar", "olderTopBar", 0.f, 1.5f, 5);
  m.start_TotalCoins = Txt(root, "start_TotalCoins", "0", 0.84f, 1.5f, 6, 28, older::kWhite);
  m.start_PresentLevel = Txt(root, "start_PresentLevel", "1", 0.28f, 1.5f, 6, 38, older::kWhite);
  m.start_Facebook = Pic(root, "start_Facebook", "olderShare", -1.f, 0.75f, 6);
  m.googleSignIn = Pic(root, "googleSignIn", "olderSignIn", -1.f, 0.64f, 6);
  m.start_Career = Pic(root, "start_Career", "olderCareer", 0.4f, -1.5f, 6);
  m.start_FreeRide = Pic(root, "start_FreeRide", "olderFreeRide", 0.4f, -1.5f, 6);
  m.start_Achievement = Pic(root, "start_Achievement", "olderAchievements", -1.5f, 0.05f, 6);
  m.start_LeaderBoard = Pic(root, "start_LeaderBoard", "olderLeaderboard", -1.5f, 0.05f, 6);
  m.start_Settings = Pic(root, "start_Settings", "olderSettings", 1.5f, 0.05f, 6);
  m.start_MoreGames = Pic(root, "start_MoreGames", "olderMoreGames", 1.5f, 0.05f, 6);

  // The quit board and its buttons are created active at on-screen places, one layer apart so that
  // the buttons lie over the board.
  m.quitPopUp = Pic(root, "quitPopUp", "olderQuitBoard", 0.25f, 0.28f, 15);
  m.yes = Pic(root, "yes", "olderYes", 0.3f, 0.33f, 16);
  m.no = Pic(root, "no", "olderNo", 0.56f, 0.33f, 16);

  // The seven-day bonus board, over the title screen.
  m.dayBg = Pic(root, "dayBg", "olderDayBoard", 0.11f, 0.125f, 22);
  // Holds the addresses of the seven fields so the loop can fill them by number. For d = 2 it
  // writes m.day3 with art olderDay3 at x = 0.145 + 0.21 = 0.355.
  Menu::Picture** days[] = {&m.day1, &m.day2, &m.day3, &m.day4, &m.day5, &m.day6, &m.day7};
  for (int d = 0; d < 7; ++d)
    *days[d] = Pic(root, "day" + std::to_string(d + 1), "olderDay" + std::to_string(d + 1), 0.145f + 0.105f * d, 0.3f, 23);
}

void BuildLevelPage(Menu& m, Transform* root) {
  m.levels_selectLevelBoard = Pic(root, "levels_selectLevelBoard", "olderLevelBoard", -1.5f, 0.12f, 6);
  m.levelselTitle = Txt(root, "levelselTitle", "SELECT LEVEL", 1.5f, 0.83f, 8, 36, older::kNavy);
  // The arrows and all the level sets hang under this object, so they can be switched together;
  // the board and the heading stay outside it.
  m.LsObj = GameObject::Create("LsObj", root);
  Transform* ls = m.LsObj->transform();
  m.LSprev = Pic(ls, "LSprev", "olderArrowPrev", 0.14f, 0.38f, 8);
  m.LSNext = Pic(ls, "LSNext", "olderArrowNext", 0.8f, 0.38f, 8);
  const float tileX[3] = {0.24f, 0.43f, 0.62f};
  // Ten sets of three give 30 levels. Set s = 2 with j = 1 gives i = 7: the object is Level7 and
  // its text shows 8. Every set uses the same three tile places, so sets that are active together
  // overlap.
  for (int s = 0; s < 10; ++s) {
    GameObject* set = GameObject::Create("LevelSet" + std::to_string(s + 1), ls);
    m.LevelSets.push_back(set);
    for (int j = 0; j < 3; ++j) {
      const int i = 3 * s + j;
      Menu::Picture* tile = Pic(set->transform(), "Level" + std::to_string(i), "olderLevelTile", tileX[j], 0.25f, 7);
      m.levels.push_back(tile);
      // The number and the lock ride with their tile (offsets from the tile's corner).
      ScreenText* number = Txt(tile->transform(), "Level" + std::to_string(i) + "Text", std::to_string(i + 1),
                               100.f / 1280.f, 100.f / 800.f, 1, Screen::width / 14, older::kNavy);
      // Centres the text on its point, so one and two digit numbers both sit in the middle. Its
      // font size is taken from the screen width at build time: 1280 gives 91.
      number->anchor = TextAnchor::MiddleCenter;
      // One lock is added for each tile in the same pass, so locks[i] belongs to levels[i]. Layers
      // add to the parent's: tile 7, number 8, lock 9.
      m.locks.push_back(Pic(tile->transform(), "Level" + std::to_string(i) + "Lock", "olderLock", 140.f / 1280.f,
                            170.f / 800.f, 2));
    }
  }
}

// Needs the world already built, since the bus list is copied from it. The list keeps the world's
// order, which the zero-based indexes in kVideoBuses also follow.
void BuildBusPage(Menu& m, Transform* root, const MenuWorld& world) {
  m.bus_ = world.buses;
  m.bus_Selection_Title = Pic(root, "bus_Selection_Title", "olderBusTitle", 0.3f, 1.5f, 7);
  m.bus_Selection_Left = Pic(root, "bus_Selection_Left", "olderBusLeft", -1.5f, 0.4f, 8);
  m.bus_Selection_Right = Pic(root, "bus_Selection_Right", "olderBusRight", 1.5f, 0.405f, 8);
  // The locked and owned marks share one place, as they stand for two states of the same bus.
  m.bus_Selection_Locked = Pic(root, "bus_Selection_Locked", "olderBusLocked", 1.5f, 0.6f, 8);
  m.bus_Selection_UnLocked = Pic(root, "bus_Selection_UnLocked", "olderBusOwned", 1.5f, 0.6f, 8);
  // Entry i carries art number i + 1, so the first entry uses olderBusSpeed1. Adding a bus means
  // extending this loop and its art too.
  for (int i = 0; i < 10; ++i)
    m.bus_Selection_speed.push_back(Pic(root, "bus_Selection_speed" + std::to_string(i + 1),
                                        "olderBusSpeed" + std::to_string(i + 1), 0.01f, -1.5f, 7));
  m.bus_Selection_Select = Pic(root, "bus_Selection_Select", "olderPlay", 0.82f, -1.5f, 8);
  m.bus_Selection_patch = Pic(root, "bus_Selection_patch", "olderPricePatch", -1.5f, 0.2f, 8);
  m.bus_Selection_Buy = Pic(root, "bus_Selection_Buy", "olderBuy", -1.5f, 0.1f, 8);
  m.bus_Selection_Cost = Txt(root, "bus_Selection_Cost", "", -1.5f, 0.26f, 10, 36, older::kYellow);
  // Kept as a game object because it is switched as a whole. It stands at an on-screen place, so
  // being inactive is what hides it at the start.
  m.getcoins = Pic(root, "getcoins", "olderGetCoins", 0.36f, 0.69f, 7)->gameObject();
  m.getcoins->SetActive(false);

  // The video offers stand apart from the menu's own pictures: each sizes itself for the screen.
  GameObject* videos = GameObject::Create("BusVideos");
  // Row v here must match row v of kVideoBuses: the first column takes the picture's object, the
  // second its counter.
  GameObject** panels[3][2] = {{&m.Bus2Vid, &m.Bus2VidText}, {&m.Bus3Vid, &m.Bus3VidText}, {&m.Bus4Vid, &m.Bus4VidText}};
  for (int v = 0; v < 3; ++v) {
    // Turns the zero-based bus index into the one-based number used in names and in GunNum. Row
    // {3, 4} gives number 4, so Bus4Vid asks for four videos.
    const int number = kVideoBuses[v][0] + 1;
    // Bottom left, clear of the bus; the counter sits on the panel's dark half.
    Menu::Picture* pic = Pic(videos->transform(), "Bus" + std::to_string(number) + "Vid", "olderWatchVideo", 0.02f, 0.1f, 9);
    ScreenText* text = Txt(videos->transform(), "Bus" + std::to_string(number) + "VidText", "", 0.02f + 205.f / 1280.f,
                           0.1f + 80.f / 800.f, 10, 21, older::kWhite);
    auto* unlock = pic->gameObject()->AddComponent<WatchToUnlockWeapon>();
    unlock->TotalViews = kVideoBuses[v][1];
    unlock->GunNum = number;
    // The counter is a sibling of the picture, not its child, so the component needs this link to
    // reach it.
    unlock->WatchText = text;
    *panels[v][0] = pic->gameObject();
    *panels[v][1] = text->gameObject();
    // All three offers occupy the same spot, so they start hidden. Picture and counter are
    // separate objects, and switching one leaves the other as it was.
    pic->gameObject()->SetActive(false);
    text->gameObject()->SetActive(false);
  }
}

// The four weather pictures start at one shared point, with the evening one a layer above the
// rest. The three roads are spaced 0.2 apart across the screen, from 0.225 to 0.625.
void BuildFreeRidePage(Menu& m, Transform* root) {
  m.freeRide_Board = Pic(root, "freeRide_Board", "olderFreeRideBoard", 0.2f, 1.5f, 5);
  m.freeRide_Evening = Pic(root, "freeRide_Evening", "olderEvening", -1.5f, 0.38f, 7);
  m.freeRide_Rain = Pic(root, "freeRide_Rain", "olderRain", -1.5f, 0.38f, 6);
  m.freeRide_Snow = Pic(root, "freeRide_Snow", "olderSnow", -1.5f, 0.38f, 6);
  m.freeRide_Sun = Pic(root, "freeRide_Sun", "olderSun", -1.5f, 0.38f, 6);
  m.freeRide_Hudson = Pic(root, "freeRide_Hudson", "olderRoadTown", 0.225f, -1.5f, 7);
  m.freeRide_Oakland = Pic(root, "freeRide_Oakland", "olderRoadCounty", 0.425f, -1.5f, 7);
  m.freeRide_Berlin = Pic(root, "freeRide_Berlin", "olderRoadSnow", 0.625f, -1.5f, 7);
}

void BuildSettingsPage(Menu& m, Transform* root) {
  m.settings_Board = Pic(root, "settings_Board", "olderSettingsBoard", 0.25f, 1.5f, 5);
  m.settings_Home = Pic(root, "settings_Home", "olderTabHome", 1.5f, 0.05f, 7);
  m.settings_Info = Pic(root, "settings_Info", "olderTabInfo", 1.5f, 0.05f, 7);
  m.settings_QuestionMark = Pic(root, "settings_QuestionMark", "olderTabHelp", 1.5f, 0.05f, 7);
  m.settings_SoundsText = Pic(root, "settings_SoundsText", "olderSettingsLabels", -1.5f, 0.25f, 8);
  m.settings_Left = Pic(root, "settings_Left", "olderSmallLeft", 1.5f, 0.46f, 8);
  m.settings_Right = Pic(root, "settings_Right", "olderSmallRight", 1.5f, 0.46f, 8);
  // The three steering pictures overlap at nearly the same on-screen place, one for each control
  // scheme.
  m.settings_Steering = Pic(root, "settings_Steering", "olderSchemeWheel", 0.592f, 0.47f, 8);
  m.settings_LeftRightButtons = Pic(root, "settings_LeftRightButtons", "olderSchemeButtons", 0.592f, 0.47f, 8);
  m.settings_Tilt = Pic(root, "settings_Tilt", "olderSchemeTilt", 0.583f, 0.445f, 8);
  m.settings_OnOff_Sound = Pic(root, "settings_OnOff_Sound", "olderSwitchTrack", 1.5f, 0.355f, 8);
  // Each knob is a separate picture one layer above its track, so it can slide without moving the
  // track. Knobs start at an on-screen x, the tracks at 1.5.
  m.settings_OnOff_Sound_Btn = Pic(root, "settings_OnOff_Sound_Btn", "olderSwitchKnob", 0.565f, 0.3625f, 9);
  m.settings_OnOff_Music = Pic(root, "settings_OnOff_Music", "olderSwitchTrack", 1.5f, 0.245f, 8);
  m.settings_OnOff_Music_Btn = Pic(root, "settings_OnOff_Music_Btn", "olderSwitchKnob", 0.565f, 0.255f, 9);
  m.settings_HelpText = Pic(root, "settings_HelpText", "olderHelpText", 0.29f, 1.5f, 0);
  m.settings_AboutText = Pic(root, "settings_AboutText", "olderAboutText", 0.27f, 1.5f, 0);
  m.settings_LiveMenu = Pic(root, "settings_LiveMenu", "olderLiveMenu", -1.5f, 0.195f, 8);
}

}  // namespace

void BuildOlderMenuScene(Scene&, const std::shared_ptr<void>&) {
  // The sound bank first: the menu's start sets the music and master volume on it.
  BuildSounds();
  // The menu next, so that it wakes before anything reads the level mark it creates.
  GameObject* root = GameObject::Create("Menu");
  auto* m = root->AddComponent<Menu>();

  // Must come before the bus page, which takes its models from here.
  MenuWorld world = BuildMenuWorld();
  m->menuSelection = Viewpoint("menuSelection", {0.f, 6.4f, -26.f}, {0.f, 1.2f, 0.f});
  m->busSelection = Viewpoint("busSelection", {-6.f, 3.8f, -19.f}, {0.f, 1.4f, 0.f});
  // The camera starts high above the street and glides down to the menu view.
  if (world.camera) {
    // Position first, then LookAt, as for the viewpoints. Without a camera this step is skipped
    // and the pages are still built.
    world.camera->set_position({0.f, 16.f, -44.f});
    world.camera->LookAt(Vector3{0.f, 1.2f, 0.f});
  }

  // All pages hang from the Menu object. Their fields are filled after AddComponent has returned,
  // so code running inside that call cannot count on them. No page builder reads a field that
  // another one fills.
  Transform* r = root->transform();
  BuildMainPage(*m, r);
  BuildLevelPage(*m, r);
  BuildBusPage(*m, r, world);
  BuildFreeRidePage(*m, r);
  BuildSettingsPage(*m, r);
}

}  // namespace game
