#pragma once
// Which of the two menu interfaces the player chose: the live page menu or the older tween-animated
// one. The choice is kept in the save as "OlderMenu" (int, 1 = the older interface); the menu and
// result scenes build whichever was chosen, so every way back to the menu leads to the chosen one.
namespace game {

inline constexpr const char* kOlderMenuKey = "OlderMenu";

bool OlderInterfaceChosen();
void ChooseOlderInterface(bool older);

}  // namespace game
