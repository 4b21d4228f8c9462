/*
 * Turns level and rating moments into named events for a replaceable client. The public
 * progression methods only build a status and a name; Progression checks the player's switch at
 * each event, so a change counts from the next one on. errorEvent makes the same check itself but
 * writes no log line.
 */
#include "game/services/GaAnalyticsManager.h"

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"

namespace game {
using engine::PlayerPrefs;

GaAnalyticsManager* GaAnalyticsManager::instance = nullptr;

GaAnalyticsManager::GaAnalyticsManager() {
  auto local = std::make_unique<LocalEventLog>();
  // The path is handed over as a function because EventLogFile can only be set after construction.
  // It captures this manager, which owns the client.
  local->path = [this] { return EventLogPath(); };
  client_ = std::move(local);
}

GaAnalyticsManager::~GaAnalyticsManager() = default;

// The stored value is inverted text: only exactly "true" switches analytics off, and a missing
// entry counts as on.
bool GaAnalyticsManager::Enabled() { return PlayerPrefs::GetString("AnalyticsOff", "false") != "true"; }
void GaAnalyticsManager::SetEnabled(bool on) { PlayerPrefs::SetString("AnalyticsOff", on ? "false" : "true"); }

// An explicit file wins; otherwise a save at "data/save.dat" gives "data/analytics.log".
std::string GaAnalyticsManager::EventLogPath() const {
  if (!EventLogFile.empty()) return EventLogFile;
  const std::string& save = PlayerPrefs::Store().Path();
  if (save.empty() || PlayerPrefs::Store().IsInMemory()) return "";
  return (std::filesystem::path(save).parent_path() / "analytics.log").string();
}

void GaAnalyticsManager::Progression(const std::string& status, const std::string& name) {
  if (!Enabled()) {
    engine::Log::Write("GaAnalyticsManager: switched off, " + status + " " + name + " not sent");
    return;
  }
  engine::Log::Write("GaAnalyticsManager: " + status + " " + name);
  if (client_) client_->Progression(status, name);
}

void GaAnalyticsManager::LevelStart(int n) { Progression("start", "Levelstart" + std::to_string(n)); }
void GaAnalyticsManager::LevelComplete(int n) { Progression("complete", "Level" + std::to_string(n)); }
void GaAnalyticsManager::LevelFail(int n) { Progression("fail", "Level" + std::to_string(n)); }
void GaAnalyticsManager::RatePopUp(bool IsOpen) { Progression("start", IsOpen ? "RatePopoupClicked" : "RatePopoupClosed"); }

void GaAnalyticsManager::errorEvent() {
  if (!Enabled()) return;
  if (client_) client_->Error("info", "Error");
}

void GaAnalyticsManager::RegisterOperations(engine::OperationTable<GaAnalyticsManager>& t) {
  t.Add("LevelStart", &GaAnalyticsManager::LevelStart);
  t.Add("LevelComplete", &GaAnalyticsManager::LevelComplete);
  t.Add("LevelFail", &GaAnalyticsManager::LevelFail);
  t.Add("RatePopUp", &GaAnalyticsManager::RatePopUp);
  t.Add("errorEvent", &GaAnalyticsManager::errorEvent);
}

}  // namespace game
