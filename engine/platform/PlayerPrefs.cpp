#include "engine/platform/PlayerPrefs.h"

#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {

PersistentStore& BuiltIn() {
  // Starts in memory; the app opens the save file on it. A failed Open leaves it working in
  // memory too, so it is only set up once here and never reset behind the caller's back.
  // The log is made first so that it outlives the store, which may still log while it
  // commits and closes at exit.
  static const bool logFirst = (Log::Lines(), true);
  (void)logFirst;
  static PersistentStore store;
  static const bool ready = (store.OpenInMemory(), true);
  (void)ready;
  return store;
}

PersistentStore* g_current = nullptr;

}  // namespace

PersistentStore& PlayerPrefs::Store() {
  if (g_current) return *g_current;
  return BuiltIn();
}

void PlayerPrefs::Use(PersistentStore* store) { g_current = store; }

int PlayerPrefs::GetInt(const std::string& key, int def) { return Store().GetInt(key, def); }
float PlayerPrefs::GetFloat(const std::string& key, float def) { return Store().GetFloat(key, def); }
std::string PlayerPrefs::GetString(const std::string& key, std::string def) {
  return Store().GetString(key, std::move(def));
}
void PlayerPrefs::SetInt(const std::string& key, int value) { Store().SetInt(key, value); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { Store().SetFloat(key, value); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Store().SetString(key, value); }
bool PlayerPrefs::HasKey(const std::string& key) { return Store().HasKey(key); }
void PlayerPrefs::Save() { Store().Commit(); }

}  // namespace engine
