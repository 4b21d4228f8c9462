#pragma once
// The player's picture-quality choices, kept in the save and applied to the renderer whenever a
// scene with a 3D view is built. "Shadows": 1 (the default) draws the sun's shadows, 0 leaves them
// out for slow devices. "RenderScale": the share of the screen's pixels, in percent of each side,
// the 3D view is drawn at before it is stretched to the screen (the interface is always sharp);
// 100 (the default) draws it at full size; 75 and 50 leave a slow device 56 % and 25 % of the 3D
// view's pixels to work out.
namespace game {

struct GraphicsSettings {
  static bool Shadows();          // as saved
  static void SetShadows(bool on);  // saves and applies at once

  static constexpr int kRenderScales[] = {100, 75, 50};  // the choices the settings page offers
  static constexpr int kMinRenderScale = 25;
  // In percent, 25 to 100: the one set for this run if any, else the saved choice (a saved value
  // out of range counts as the nearest allowed one).
  static int RenderScale();
  static void SetRenderScale(int percent);  // saves and applies at once; ends a run's own choice
  // The next of kRenderScales after the current one, round again after the last.
  static int NextRenderScale(int percent);
  // For this run only (the runner's --render-scale), not saved; 0 goes back to the saved choice.
  static void SetRenderScaleForRun(int percent);

  static void Apply();            // to the installed renderer, if any
};

}  // namespace game
