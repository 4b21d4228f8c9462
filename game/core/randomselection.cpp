/*
 * Hides the whole cast, then shows one of four fixed groups of four figures.
 */
#include "game/core/randomselection.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"

namespace game {
using namespace engine;

void randomselection::Awake() {
  // Clearing everyone first keeps figures already active from joining the drawn group.
  for (GameObject* g : {G1, G2, B1, B2, sitchar1, sitchar2, sitchar3, sitchar4})
    if (g) g->SetActive(false);
  const int r = Random::Range(0, 10);
  auto show = [](std::initializer_list<GameObject*> cast) {
    for (GameObject* g : cast)
      if (g) g->SetActive(true);
  };
  // A draw of 4 gives the second group; 7 to 9 fall through to the last.
  if (r <= 2)
    show({G1, B1, sitchar1, sitchar3});
  else if (r <= 4)
    show({G2, B2, sitchar1, sitchar4});
  else if (r <= 6)
    show({G1, B2, sitchar2, sitchar4});
  else
    show({B1, B2, sitchar3, sitchar4});
}

}  // namespace game
