// The choice between the two interfaces: where it is made, that it is kept, that every way back to
// the menu leads to the chosen one, the runner's option, and a control scheme chosen in the older
// settings reaching the bus of the next level.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "OlderFixture.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/core/Loading.h"
#include "game/ui/LevelcompleteNew.h"
#include "game/ui/MenuNew.h"
#include "game/ui/levelfailNew.h"
#include "game/ui/older/LevelComplete.h"
#include "game/ui/older/LevelFailed.h"
#include "game/vehicle/CarControllerV22.h"

using namespace engine;

namespace {

class OlderFlow : public OlderFixture {};

TEST_F(OlderFlow, TheLiveSettingsPageSwitchesToTheOlderMenuAndBack) {
  // The fixture's SetUp has already chosen the older interface, so the test first switches back in
  // order to begin on the live menu.
  game::ChooseOlderInterface(false);
  Open("MenuManager");
  ASSERT_NE(game::MenuNew::instance, nullptr);
  game::MenuNew::instance->settings();
  Click("OlderMenuBtn");
  EXPECT_EQ(Int(game::kOlderMenuKey), 1);
  EXPECT_EQ(Scene(), "MenuManager");
  Frames(40);
  auto* older = GameObject::FindObjectOfType<game::Menu>();
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(game::MenuNew::instance, nullptr);
  EXPECT_TRUE(older->menuActive) << "the older menu opens on its main page";

  Click("start_Settings");
  Frames(50);
  Click("settings_LiveMenu");
  EXPECT_EQ(Int(game::kOlderMenuKey), 0);
  Frames(1);
  EXPECT_NE(game::MenuNew::instance, nullptr);
  EXPECT_EQ(GameObject::FindObjectOfType<game::Menu>(), nullptr);
}

TEST_F(OlderFlow, MenuAndResultScenesComeInTheChosenInterface) {
  for (bool older : {true, false}) {
    SCOPED_TRACE(older);
    game::ChooseOlderInterface(older);
    // The choice is made before the scene is opened, since the interface is picked as a scene
    // loads. Each pair of checks wants one controller present and the other absent, so a scene
    // that built both would fail too.
    Open("LevelComplete");
    EXPECT_EQ(GameObject::FindObjectOfType<game::LevelComplete>() != nullptr, older);
    EXPECT_EQ(GameObject::FindObjectOfType<game::LevelcompleteNew>() != nullptr, !older);
    Open("LevelFailed");
    EXPECT_EQ(GameObject::FindObjectOfType<game::LevelFailed>() != nullptr, older);
    EXPECT_EQ(GameObject::FindObjectOfType<game::levelfailNew>() != nullptr, !older);
    // Home from the pause screen or a result screen: the loading screen on to the menu.
    game::Loading::levelName = "MenuManager";
    // The page number is static and outlives a scene change, so it is set again before each trip
    // through the loading screen.
    game::Menu::menuNumber = 1;
    Open("Loading");
    ASSERT_TRUE(RunUntilScene("MenuManager", 5.0));
    Frames(1);
    EXPECT_EQ(GameObject::FindObjectOfType<game::Menu>() != nullptr, older);
    EXPECT_EQ(game::MenuNew::instance != nullptr, !older);
  }
}

TEST_F(OlderFlow, TheSteeringChosenInTheOlderSettingsReachesTheBus) {
  PhysicsWorld::Install();
  PlayerPrefs::SetInt("Started", 1);
  OpenMenu(1);
  Click("start_Settings");
  Frames(50);
  // The stored scheme starts at 0, and a step left from 0 wraps to 2, the last of the three.
  Click("settings_Left");  // from the wheel round to tilt
  ASSERT_EQ(Int("Steering"), 2);
  Key(KeyCode::Escape);
  Frames(50);
  Click("start_Career");
  Frames(50);
  // Tile i stands for level i + 1, so this tap is what makes "CurrentLevel" 1 at the end.
  Click("Level0");
  Frames(45);
  Click("bus_Selection_Select");
  ASSERT_TRUE(RunUntilScene("Levels", 60.0));
  Frames(10);
  auto* bus = GameObject::FindObjectOfType<game::CarControllerV22>();
  ASSERT_NE(bus, nullptr);
  EXPECT_TRUE(bus->useAccelerometerForSteer);
  EXPECT_FALSE(bus->steeringWheelControl);
  EXPECT_EQ(Int("CurrentLevel"), 1);
  EXPECT_EQ(Int("Steering"), 2);
}

// The code stays -1 if the process could not be started, so a check for 0 fails in that case as
// well.
struct RunResult {
  int code = -1;
  std::string output;
  std::string store;
};

// Runs the game as a separate process and waits for it to end. The save lives under `dir`, so two
// calls with the same `dir` share one save, while the store dump is written to the same path each
// time.
RunResult RunGame(const std::string& args, const std::filesystem::path& dir) {
  RunResult r;
  std::string cmd = std::string(BUSGAME_EXE) + " --headless --scene MenuManager --frames 5 --save-dir " +
                    (dir / "save").string() + " --dump-store " + (dir / "store.json").string() + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (fgets(buf, sizeof buf, p)) r.output += buf;
  // Closing the pipe waits for the game to exit, so the dump is read only afterwards. The result
  // is a wait status and not the bare exit code: 0 still means a clean exit, but other values need
  // decoding.
  r.code = pclose(p);
  std::ifstream in(dir / "store.json");
  // With a null character as delimiter the whole file is read, line breaks included; if there is
  // no file, the string stays empty.
  std::getline(in, r.store, '\0');
  return r;
}

TEST(OlderRunner, TheOlderMenuOptionIsKeptInTheSave) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(BUSGAME_BINARY_DIR) / "tmp" / "older_runner";
  // A save left by an earlier run could already hold the older choice, and the test would then
  // pass without the option doing anything.
  fs::remove_all(dir);
  fs::create_directories(dir);
  RunResult first = RunGame("--older-menu", dir);
  ASSERT_EQ(first.code, 0) << first.output;
  // With exceptions off, bad or empty text gives a discarded value, which the object check below
  // turns into an ordinary test failure.
  auto store = nlohmann::json::parse(first.store, nullptr, false);
  ASSERT_TRUE(store.is_object()) << first.store;
  EXPECT_EQ(store.value("OlderMenu", 0), 1);
  EXPECT_NE(first.output.find("CUrrentBus0"), std::string::npos) << "the older menu ran";
  // The next start without the option keeps the older menu.
  RunResult second = RunGame("", dir);
  ASSERT_EQ(second.code, 0) << second.output;
  EXPECT_NE(second.output.find("CUrrentBus0"), std::string::npos);
  EXPECT_EQ(second.output.find("menupage"), std::string::npos) << "the live menu ran";
}

}  // namespace
