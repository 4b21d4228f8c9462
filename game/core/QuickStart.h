#pragma once
// Starting a drive straight from the command line, as if the player had tapped it in the menu:
// the start scene's services are up, the choice goes into the store and the loading screen opens.
#include <string>

namespace game {

// What the menu does each time it starts: on the first start of an installation the level grid's
// "Unlock_Levels" is created as 1, and the first bus is always owned ("BusStatus1" = 1). The quick
// starts below do the same, so a drive started from the command line is rewarded and unlocks as
// one started from the menu.
void MenuStartKeys();

void StartCareerLevel(int level);
// Keeps the weather and road theme the free-ride page last stored.
void StartFreeRide();
// Goes straight to a scene (a result screen, the menu...) with the start scene's services up.
void StartInScene(const std::string& scene);

}  // namespace game
