#pragma once
// The player's picture-quality choices, kept in the save and applied to the renderer whenever a
// scene with a 3D view is built. "Shadows": 1 (the default) draws the sun's shadows, 0 leaves them
// out for slow devices.
namespace game {

struct GraphicsSettings {
  static bool Shadows();          // as saved
  static void SetShadows(bool on);  // saves and applies at once
  static void Apply();            // to the installed renderer, if any
};

}  // namespace game
