#include "game/services/GaAnalyticsManager.h"

#include <string>

#include "engine/core/Log.h"

namespace game {

GaAnalyticsManager* GaAnalyticsManager::instance = nullptr;

void GaAnalyticsManager::LevelStart(int n) { engine::Log::Write("GaAnalyticsManager: start Levelstart" + std::to_string(n)); }
void GaAnalyticsManager::LevelComplete(int n) { engine::Log::Write("GaAnalyticsManager: complete Level" + std::to_string(n)); }
void GaAnalyticsManager::LevelFail(int n) { engine::Log::Write("GaAnalyticsManager: fail Level" + std::to_string(n)); }

}  // namespace game
