#pragma once
// The services' own screens, built into the start scene's services root so they last the run:
// the house adverts (interstitial, rewarded clip, banners), the toast, and the leaderboard and
// achievement pages.
#include "engine/core/Transform.h"

namespace game {
void BuildHouseAds(engine::Transform* servicesRoot);
void BuildToast(engine::Transform* servicesRoot);
void BuildPlayServicesPages(engine::Transform* servicesRoot);
}  // namespace game
