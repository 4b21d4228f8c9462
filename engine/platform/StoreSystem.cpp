#include "engine/platform/StoreSystem.h"

#include "engine/platform/PlayerPrefs.h"

namespace engine {

StoreSystem& StoreSystem::Get() {
  static StoreSystem s;
  return s;
}

void StoreSystem::EndFrame() { PlayerPrefs::Store().Commit(); }

}  // namespace engine
