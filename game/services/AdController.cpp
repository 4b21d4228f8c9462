#include "game/services/AdController.h"

#include "engine/core/Log.h"

namespace game {

AdController* AdController::instance = nullptr;

void AdController::ShowMediumBanner() { engine::Log::Write("AdController.ShowMediumBanner: no advertising network; nothing shown"); }
void AdController::ShowBanner() { engine::Log::Write("AdController.ShowBanner: no advertising network; nothing shown"); }
void AdController::ShowVexaAd() { engine::Log::Write("AdController.ShowVexaAd: no advertising network; nothing shown"); }
void AdController::HideMediumBanner() { engine::Log::Write("AdController.HideMediumBanner"); }

}  // namespace game
