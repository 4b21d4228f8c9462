#pragma once
// Runs the three interface layers inside the frame (see engine/core/Engine.h for the frame order):
//   BeginFrame (order -50, just after input at -100): pointer hits for page-panel buttons and
//     toggles, so a click's listeners run before this frame's Update sees the result;
//   Render: clears the frame's UiDrawList and fills it with the retained layers, after LateUpdate
//     so positions are final: screen pictures and texts first (by depth, higher on top), then the
//     canvases (by sortingOrder, each in hierarchy order);
//   BeginGUI / EndGUI: the immediate-mode pass; OnGUI calls append on top of everything else.
// The renderer draws the list in its EndFrame, after EndGUI, so nothing lags a frame.
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/UiDrawList.h"

namespace engine {

class Canvas;
class Component;
class GameObject;
class UiSelectable;

class UiSystem : public EngineSystem {
 public:
  static UiSystem& Instance();
  // Adds the system to the engine (again after Engine::Reset).
  static void Install();

  void BeginFrame() override;
  void Render() override;
  void BeginGUI() override;
  void EndGUI() override;
  void OnSceneUnloading(Scene& scene) override;
  int order() const override { return -50; }

  // The pictures the retained layers would draw now (texts rasterised on the way), once each, in
  // drawing order: what a scene's first frame shows, handed to the renderer when the scene has
  // been built so that frame does not wait for them.
  std::vector<std::shared_ptr<Texture>> PicturesShown();

  // The pieces, callable on their own (tools, tests).
  void ProcessPointer();
  void EmitRetained(UiDrawList& list);
  // The page-panel selectable a click at this point would reach (null: none, or something
  // that blocks clicks is on top).
  UiSelectable* SelectableAt(Vector2 screenPixels);
  // Canvas elements that can be hit, bottom first, with their rectangles.
  struct Target {
    GameObject* object;
    Rect rect;
  };
  std::vector<Target> HitTargets();

 private:
  static UiSelectable* SelectableIn(const std::vector<Target>& targets, Vector2 screenPixels);
  UiSelectable* pressed_ = nullptr;
  UiSelectable* hovered_ = nullptr;
  int sceneLoaded_ = -1;
};

}  // namespace engine
