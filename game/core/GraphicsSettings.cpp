/*
 * Reads two picture settings from PlayerPrefs and copies them onto the live renderer. A setter
 * stores its value first and then calls Apply, which reads everything back through the getters, so
 * a run's own scale in g_runRenderScale wins over the saved one for as long as it is above 0.
 */
#include "game/core/GraphicsSettings.h"

#include <algorithm>

#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Renderer.h"

namespace game {
namespace {
int g_runRenderScale = 0;  // 0: none set for the run
int Clamped(int percent) { return std::clamp(percent, GraphicsSettings::kMinRenderScale, 100); }
}  // namespace

bool GraphicsSettings::Shadows() { return engine::PlayerPrefs::GetInt("Shadows", 1) != 0; }

void GraphicsSettings::SetShadows(bool on) {
  engine::PlayerPrefs::SetInt("Shadows", on ? 1 : 0);
  Apply();
}

int GraphicsSettings::RenderScale() {
  if (g_runRenderScale > 0) return g_runRenderScale;
  return Clamped(engine::PlayerPrefs::GetInt("RenderScale", 100));
}

void GraphicsSettings::SetRenderScale(int percent) {
  // Cleared before Apply, or RenderScale would go on returning the run's own value and the new
  // choice would not show.
  g_runRenderScale = 0;
  engine::PlayerPrefs::SetInt("RenderScale", Clamped(percent));
  Apply();
}

int GraphicsSettings::NextRenderScale(int percent) {
  // The first choice below the current one; from the smallest (or below it) back to full size.
  for (int s : kRenderScales)
    if (s < percent) return s;
  return kRenderScales[0];
}

void GraphicsSettings::SetRenderScaleForRun(int percent) {
  g_runRenderScale = percent > 0 ? Clamped(percent) : 0;
  Apply();
}

void GraphicsSettings::Apply() {
  if (engine::Renderer* r = engine::Renderer::instance()) {
    r->shadows = Shadows();
    r->renderScale = static_cast<float>(RenderScale()) / 100.f;
  }
}

}  // namespace game
