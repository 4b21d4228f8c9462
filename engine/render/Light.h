#pragma once
// The sun (directional) and lamps (point: indicators, rear lamps, signals). The renderer takes the
// sun and up to Renderer::kMaxPointLights point lights nearest the camera each frame.
#include <vector>

#include "engine/core/Component.h"

namespace engine {

enum class LightType { Directional, Point };

class Light : public Component {
  BUSGAME_COMPONENT(Light)
 public:
  Light();
  explicit Light(LightType t);
  Light(const Light& o);
  Light& operator=(const Light&) = delete;
  ~Light() override;

  LightType type = LightType::Point;
  Color color = Color::white();
  float intensity = 1.f;
  float range = 10.f;  // point lights reach zero at this distance
  float shadowStrength = 0.6f;  // the sun: share of its light that its shadows take away

  static const std::vector<Light*>& All();  // live ones, creation order
};

enum class Sky { Rain, Snow, ClearDay, ClearEvening };
enum class FogMode { Linear, Exponential, ExponentialSquared };

// Scene-wide look: ambient light, fog and the sky. Switchable at any time.
struct RenderSettings {
  static Color ambientLight;
  static bool fog;
  static FogMode fogMode;
  static Color fogColor;
  static float fogDensity;        // exponential modes
  static float fogStartDistance;  // linear mode
  static float fogEndDistance;
  static Sky skybox;
  static Light* sun;  // null: the first active directional light
  static void Reset();
  // The sun the renderer uses this frame: `sun` when set and active, else the first active
  // directional light, else null.
  static Light* ActiveSun();
};

}  // namespace engine
