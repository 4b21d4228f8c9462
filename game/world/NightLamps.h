#pragma once
// Lamps and windows that light up when the level is dark: in the evening, in rain and in snow, the
// cars' head and tail lamps and the bus's windows glow; in clear daylight they do not. Each entry
// is a material of its own (a lamp's glass, a bus's windows, the parked cars' lamps of the town)
// and the colour it glows; the materials are only written when day turns to dark or back.
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Transform.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"

namespace game {

class NightLamps : public engine::Behaviour {
  BUSGAME_COMPONENT(NightLamps)
 public:
  struct Glow {
    std::shared_ptr<engine::Material> material;
    engine::Color color;  // its emission after dark
    // Glass of several colours in one material (vertex colours): after dark it is drawn in its own
    // colours at full strength, unlit, instead of taking an emission.
    bool ownColours = false;
  };
  std::vector<Glow> glows;

  // Dark: no sun, a dim sun (clouds, rain, snow) or a low one (evening).
  static bool LightIsDark() {
    engine::Light* sun = engine::RenderSettings::ActiveSun();
    if (!sun || sun->intensity < kDimSun) return true;
    // The sun's height above the horizon: its light points down by that angle.
    const float down = -sun->transform()->forward().y;
    return down < kLowSunSine;
  }

  void Start() override { Apply(LightIsDark()); }
  void LateUpdate() override {
    const bool dark = LightIsDark();
    if (dark != dark_) Apply(dark);
  }
  void Apply(bool dark) {
    dark_ = dark;
    for (const Glow& g : glows) {
      if (!g.material) continue;
      if (g.ownColours)
        g.material->unlit = dark;
      else
        g.material->emissionColor = dark ? engine::Color(g.color.r, g.color.g, g.color.b, 1.f) : engine::Color(0.f, 0.f, 0.f, 1.f);
    }
  }
  bool lit() const { return dark_; }

  static constexpr float kDimSun = 0.8f;
  static constexpr float kLowSunSine = 0.342f;  // 20 degrees

 private:
  bool dark_ = false;
};

}  // namespace game
