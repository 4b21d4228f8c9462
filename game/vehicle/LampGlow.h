#pragma once
// Makes a lamp's glass glow with its light: the material's emission follows the light's colour
// times its intensity, so an indicator blinks on the model as well as on the road. A lamp with a
// `darkShare` glows at least that much while the level is dark (tail lamps at night).
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "game/world/NightLamps.h"

namespace game {

class LampGlow : public engine::Behaviour {
  BUSGAME_COMPONENT(LampGlow)
 public:
  std::shared_ptr<engine::Material> glass;  // this lamp's own material
  float gain = 1.5f;
  float darkShare = 0.f;

  void LateUpdate() override { Apply(); }
  void Apply() {
    auto* light = GetComponent<engine::Light>();
    if (!light || !glass) return;
    float on = engine::Mathf::Clamp01(light->intensity);
    if (darkShare > on && NightLamps::LightIsDark()) on = darkShare;
    float k = on * gain;
    glass->emissionColor = {light->color.r * k, light->color.g * k, light->color.b * k, 1.f};
  }
};

}  // namespace game
