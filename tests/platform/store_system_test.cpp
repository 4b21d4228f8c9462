// When the frame loop commits the store: frames that change a key that matters, scene changes,
// and at least once a second for the per-frame keys; a kill loses nothing else.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/StoreSystem.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// What another program reading the file sees now.
std::optional<std::string> OnDisk(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  std::optional<std::string> out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    std::string sql = "SELECT coalesce(ival, fval, sval) FROM prefs WHERE key=?";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(s) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      sqlite3_finalize(s);
    }
  }
  sqlite3_close(db);
  return out;
}

class StoreSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    char tmpl[] = "/tmp/busgame-storesys-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir + "/save.sqlite";
    ASSERT_TRUE(store.Open(path));
    PlayerPrefs::Use(&store);
    Engine::Reset();
    StoreSystem::Get().Reset();
    Engine::AddSystem(&StoreSystem::Get());
  }
  void TearDown() override {
    Engine::Reset();
    PlayerPrefs::Use(nullptr);
    store.Close();
    fs::remove_all(dir);
  }
  std::string dir, path;
  PersistentStore store;
};

TEST_F(StoreSystemTest, PerFrameKeysWaitUpToASecondOtherKeysGoAtOnce) {
  constexpr float dt = 0.05f;  // 20 frames a second, as a level runs
  // The clock alone: written every frame, on disk only once a second has gone by.
  int framesUntilOnDisk = 0;
  for (int f = 1; f <= 40 && !OnDisk(path, "Time"); ++f) {
    PlayerPrefs::SetFloat("Time", 60.f - f * dt);
    Engine::Frame(dt);
    framesUntilOnDisk = f;
  }
  ASSERT_TRUE(OnDisk(path, "Time"));
  EXPECT_GE(framesUntilOnDisk, 19);
  EXPECT_LE(framesUntilOnDisk, 21);  // 1 s of 0.05 s frames, give or take the float sum

  // A key that matters is on disk the frame it changes, and takes the pending clock with it.
  PlayerPrefs::SetFloat("Time", 12.5f);
  Engine::Frame(dt);
  EXPECT_NE(OnDisk(path, "Time"), std::optional<std::string>("12.5"));
  PlayerPrefs::SetFloat("Time", 12.25f);
  PlayerPrefs::SetInt("Total_Coins", 700);
  Engine::Frame(dt);
  EXPECT_EQ(OnDisk(path, "Total_Coins"), std::optional<std::string>("700"));
  EXPECT_EQ(OnDisk(path, "Time"), std::optional<std::string>("12.25"));
  EXPECT_EQ(store.PendingCount(), 0u);

  // The second is counted from that commit: the clock waits again.
  PlayerPrefs::SetFloat("Time", 12.f);
  for (int f = 0; f < 10; ++f) Engine::Frame(dt);
  EXPECT_EQ(OnDisk(path, "Time"), std::optional<std::string>("12.25"));
  for (int f = 0; f < 11; ++f) Engine::Frame(dt);
  EXPECT_EQ(OnDisk(path, "Time"), std::optional<std::string>("12.0"));
}

TEST_F(StoreSystemTest, SceneChangeCommitsThePerFrameKeys) {
  PlayerPrefs::SetFloat("Time", 33.f);
  Engine::Frame(0.05f);
  EXPECT_FALSE(OnDisk(path, "Time"));
  Scene scene("Level", 1);
  Engine::NotifySceneUnloading(scene);
  EXPECT_EQ(OnDisk(path, "Time"), std::optional<std::string>("33.0"));
}

TEST_F(StoreSystemTest, PerFrameKeysCanBeChosen) {
  StoreSystem::Get().SetPerFrameKeys({"Time", "Speed"});
  PlayerPrefs::SetFloat("Speed", 3.f);
  Engine::Frame(0.05f);
  EXPECT_FALSE(OnDisk(path, "Speed"));
  StoreSystem::Get().SetPerFrameKeys({});
  PlayerPrefs::SetFloat("Time", 1.f);
  Engine::Frame(0.05f);
  EXPECT_EQ(OnDisk(path, "Time"), std::optional<std::string>("1.0"));
  StoreSystem::Get().SetPerFrameKeys({"Time"});
}

}  // namespace
