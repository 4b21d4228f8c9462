/*
 * Reads and writes the saved menu choice; a stored value other than 1 counts as the live menu.
 */
#include "game/ui/older/Interface.h"

#include "engine/platform/PlayerPrefs.h"

namespace game {

bool OlderInterfaceChosen() { return engine::PlayerPrefs::GetInt(kOlderMenuKey) == 1; }

void ChooseOlderInterface(bool older) { engine::PlayerPrefs::SetInt(kOlderMenuKey, older ? 1 : 0); }

}  // namespace game
