#include "game/core/GraphicsSettings.h"

#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Renderer.h"

namespace game {

bool GraphicsSettings::Shadows() { return engine::PlayerPrefs::GetInt("Shadows", 1) != 0; }

void GraphicsSettings::SetShadows(bool on) {
  engine::PlayerPrefs::SetInt("Shadows", on ? 1 : 0);
  Apply();
}

void GraphicsSettings::Apply() {
  if (engine::Renderer* r = engine::Renderer::instance()) r->shadows = Shadows();
}

}  // namespace game
