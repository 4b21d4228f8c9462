// Values that live for the whole run and carry a choice from one scene to the next.
#include "game/core/InGameManager.h"
#include "game/ui/MenuNew.h"
#include "game/ui/levelfailNew.h"
#include "game/ui/older/LevelFailed.h"
#include "game/ui/older/Menu.h"
#include "game/world/Sounds.h"

namespace game {

int MenuNew::Menunumber = 1;
int Menu::menuNumber = 0;
std::string levelfailNew::newText;
std::string levelfailNew::newText_2;
std::string LevelFailed::newText;
std::string LevelFailed::newText_2;
int InGameManager::camSelection = 0;
Sounds* Sounds::soundsNew = nullptr;

}  // namespace game
