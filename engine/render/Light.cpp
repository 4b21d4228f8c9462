/*
 * Keeps a list of the live lights and the scene-wide look settings, both as static data. Each
 * constructor path adds a light to the list once and the destructor takes it out, so ActiveSun can
 * search the list when no usable sun is set.
 */
#include "engine/render/Light.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {
namespace {
std::vector<Light*>& Registry() {
  // Built on first use, so a light made during static start-up still finds a ready list.
  static std::vector<Light*> all;
  return all;
}
}  // namespace

Light::Light() { Registry().push_back(this); }
Light::Light(LightType t) : Light() { type = t; }
Light::Light(const Light& o)
    : Component(o), type(o.type), color(o.color), intensity(o.intensity), range(o.range), shadowStrength(o.shadowStrength) {
  Registry().push_back(this);
}
Light::~Light() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  // Without this, ActiveSun would read a destroyed light.
  if (RenderSettings::sun == this) RenderSettings::sun = nullptr;
}
const std::vector<Light*>& Light::All() { return Registry(); }

Color RenderSettings::ambientLight{0.4f, 0.42f, 0.46f, 1.f};
bool RenderSettings::fog = false;
FogMode RenderSettings::fogMode = FogMode::ExponentialSquared;
Color RenderSettings::fogColor{0.5f, 0.5f, 0.5f, 1.f};
float RenderSettings::fogDensity = 0.01f;
float RenderSettings::fogStartDistance = 0.f;
float RenderSettings::fogEndDistance = 300.f;
Sky RenderSettings::skybox = Sky::ClearDay;
Light* RenderSettings::sun = nullptr;

// Repeats the starting values above; change both together.
void RenderSettings::Reset() {
  ambientLight = {0.4f, 0.42f, 0.46f, 1.f};
  fog = false;
  fogMode = FogMode::ExponentialSquared;
  fogColor = {0.5f, 0.5f, 0.5f, 1.f};
  fogDensity = 0.01f;
  fogStartDistance = 0.f;
  fogEndDistance = 300.f;
  skybox = Sky::ClearDay;
  sun = nullptr;
}

Light* RenderSettings::ActiveSun() {
  // A sun that is set but inactive, or not directional, falls through to the search.
  if (sun && sun->isActiveAndEnabled() && sun->type == LightType::Directional) return sun;
  for (Light* l : Light::All())
    if (l->type == LightType::Directional && l->isActiveAndEnabled()) return l;
  return nullptr;
}

}  // namespace engine
