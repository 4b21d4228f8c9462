#pragma once
// Starting a drive straight from the command line, as if the player had tapped it in the menu:
// the start scene's services are up, the choice goes into the store and the loading screen opens.
#include <string>

namespace game {

void StartCareerLevel(int level);
// Keeps the weather and road theme the free-ride page last stored.
void StartFreeRide();
// Goes straight to a scene (a result screen, the menu...) with the start scene's services up.
void StartInScene(const std::string& scene);

}  // namespace game
