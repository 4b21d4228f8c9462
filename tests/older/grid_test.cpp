// The older level page: which tiles are open, which set opens first, the set arrows and what a
// tile tap stores.
#include "OlderFixture.h"
#include "game/ui/older/Menu.h"

using namespace engine;
using game::Menu;

namespace {

class OlderGrid : public OlderFixture {};

TEST_F(OlderGrid, TilesOpenUpToTheHighestStartableLevelAndNoFurther) {
  // "Unlock_Levels" is the highest level the player may start; tile i is level i + 1.
  struct Case {
    int unlock;  // -1: a save without the key
    int firstLocked;  // first tile with a lock badge
  } cases[] = {{-1, 1}, {1, 1}, {2, 2}, {8, 8}, {29, 29}, {30, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unlock);
    store.OpenInMemory();
    game::ChooseOlderInterface(true);
    if (c.unlock >= 0) PlayerPrefs::SetInt("Unlock_Levels", c.unlock);
    Menu* m = OpenMenu(2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Int("Unlock_Levels"), c.unlock < 0 ? 1 : c.unlock);
    for (int i = 0; i < 30; ++i)
      EXPECT_EQ(m->locks[static_cast<size_t>(i)]->gameObject()->activeSelf(), i >= c.firstLocked) << "tile " << i;
  }
}

TEST_F(OlderGrid, TheLastOpenTileStartsItsLevelAndTheFirstLockedOneDoesNothing) {
  struct Case {
    int unlock, set, open, locked;
  } cases[] = {{1, 1, 0, 1}, {2, 1, 1, 2}, {8, 3, 7, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unlock);
    store.OpenInMemory();
    game::ChooseOlderInterface(true);
    PlayerPrefs::SetInt("Unlock_Levels", c.unlock);
    PlayerPrefs::SetInt("SelectLevel", 0);
    Menu* m = OpenMenu(2);
    EXPECT_EQ(m->CurLevelSet, c.set);
    EXPECT_TRUE(m->levelSelActive);
    Click("Level" + std::to_string(c.locked));
    EXPECT_EQ(Int("SelectLevel"), 0) << "a locked tile started a level";
    EXPECT_TRUE(m->levelSelActive);
    Click("Level" + std::to_string(c.open));
    EXPECT_EQ(Int("SelectLevel"), c.open + 1);
    EXPECT_TRUE(m->selectBus);
    EXPECT_FALSE(m->levelSelActive);
    // The bus page comes in 1.2 s later and its title settles at y 0.8.
    Frames(45);
    EXPECT_TRUE(m->busSelectionTrue);
    EXPECT_NEAR(At("bus_Selection_Title").y, 0.8f, 1e-4f);
  }
}

TEST_F(OlderGrid, ProgressNumberFollowsTheLevelsCompleted) {
  // Levels completed = "Unlock_Levels" - 1; 1 to 3 completed keep the scene's number.
  const std::pair<int, std::string> cases[] = {{1, "1"}, {4, "1"}, {5, "2"}, {8, "2"}, {9, "3"},
                                               {28, "7"}, {29, "8"}, {30, "9"}, {31, "10"}};
  for (auto& [unlock, shown] : cases) {
    SCOPED_TRACE(unlock);
    PlayerPrefs::SetInt("Unlock_Levels", unlock);
    OpenMenu(1);
    EXPECT_EQ(TextOf("start_PresentLevel"), shown);
  }
}

TEST_F(OlderGrid, SetArrowsStopAtBothEnds) {
  PlayerPrefs::SetInt("Unlock_Levels", 30);
  Menu* m = OpenMenu(2);
  EXPECT_EQ(m->CurLevelSet, 10);
  Click("LSNext");
  EXPECT_EQ(m->CurLevelSet, 10);
  for (int s = 9; s >= 1; --s) {
    Click("LSprev");
    EXPECT_EQ(m->CurLevelSet, s);
    EXPECT_TRUE(Shown("LevelSet" + std::to_string(s)));
    EXPECT_FALSE(Shown("LevelSet" + std::to_string(s + 1)));
  }
  Click("LSprev");
  EXPECT_EQ(m->CurLevelSet, 1);
  // A tile of a hidden set does not start: only the shown set takes taps.
  Click("LSNext");
  EXPECT_EQ(m->CurLevelSet, 2);
  PlayerPrefs::SetInt("SelectLevel", 0);
  Click("Level4");
  EXPECT_EQ(Int("SelectLevel"), 5);
}

TEST_F(OlderGrid, BackKeyLeavesTheLevelPageOnlyOnceItHasMovedIn) {
  Menu* m = OpenMenu(1);
  Click("start_Career");
  EXPECT_EQ(Int("FreeRide"), 0);
  // The level page is still on its way in: the back key does nothing yet.
  Frames(26);
  Key(KeyCode::Escape);
  EXPECT_EQ(LogCount("TweenMenu"), 0);
  Frames(20);
  EXPECT_TRUE(m->levelSelActive);
  Key(KeyCode::Escape);
  EXPECT_EQ(LogCount("TweenMenu"), 1);
  EXPECT_FALSE(m->levelSelActive);
  Frames(40);
  EXPECT_TRUE(m->menuActive);
  EXPECT_NEAR(At("start_Career").y, 0.17f, 1e-4f);
}

}  // namespace
