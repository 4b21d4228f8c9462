#include "game/ui/LevelButton.h"

#include <string>

#include "engine/platform/PlayerPrefs.h"
#include "game/world/LevelSet.h"

namespace game {

void LevelButton::Awake() {
  levelText = GetComponentInChildren<engine::UiText>(true);
  if (levelText) levelText->text = std::to_string(levelNum);
  // Worked out once, when the grid first appears in this visit of the menu.
  // A level whose data failed to load stays locked whatever the progress.
  if (Lock)
    Lock->SetActive(engine::PlayerPrefs::GetInt("Unlock_Levels") < levelNum || !AvailableLevels().Playable(levelNum));
}

}  // namespace game
