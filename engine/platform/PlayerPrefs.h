#pragma once
// The name the game code uses for the save file: PlayerPrefs::GetInt("Total_Coins").
// Everything goes to one process-wide store. Until the app opens the save file (or a test
// points it elsewhere with Use) that store lives in memory only, so reads and writes always work.
#include <string>

#include "engine/platform/PersistentStore.h"

namespace engine {

struct PlayerPrefs {
  static int GetInt(const std::string& key, int def = 0);
  static float GetFloat(const std::string& key, float def = 0.f);
  static std::string GetString(const std::string& key, std::string def = "");
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  // Commits the pending changes now (the frame loop's StoreSystem chooses when otherwise).
  static void Save();

  static PersistentStore& Store();
  // Points the facade at `store`; nullptr goes back to the built-in store. The caller keeps
  // the store alive while it is in use.
  static void Use(PersistentStore* store);
};

}  // namespace engine
