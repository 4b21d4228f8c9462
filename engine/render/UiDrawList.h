#pragma once
// What the interface layers hand to the renderer each frame: textured or plain quads in screen
// pixels (origin bottom-left), in the order they must be drawn. Text arrives already rasterised
// into a texture, so the renderer only ever draws quads.
//
// Who fills it and when, within Engine::Frame:
//   UiSystem::Render (order -50) clears the list and adds the retained layers: screen pictures and
//     texts by depth, then the canvases by sortingOrder;
//   the OnGUI calls between BeginGUI and EndGUI append the immediate-mode quads on top;
//   the renderer draws the 3D scene in its Render and this list in its EndFrame (high order, after
//     EndGUI), then presents. So every quad is drawn in the frame that made it.
// The renderer leaves the list as it is after drawing (tests and screenshots read it); the next
// UiSystem::Render clears it. Textures are the CPU pictures of Texture.h: rows top first, so uv
// v = 1 is the top row of the picture.
#include <memory>
#include <vector>

#include "engine/core/Mathf.h"
#include "engine/render/Texture.h"

namespace engine {

struct DrawQuad {
  Rect rect;                          // pixels, bottom-left origin
  std::shared_ptr<Texture> texture;   // null: plain colour
  Color color = Color::white();       // tint and alpha
  Rect uv{0, 0, 1, 1};                // part of the texture, 0..1, v up
  float rotationDegrees = 0.f;        // counter-clockwise on screen, about `pivot`
  Vector2 pivot{0, 0};                // pixels
  Rect clip{0, 0, 0, 0};              // scissor in pixels; empty means none
};

class UiDrawList {
 public:
  // The list for the frame being drawn; the interface layers fill it, the renderer drains it.
  static UiDrawList& Current();
  void Clear() { quads_.clear(); }
  void Add(const DrawQuad& q) { quads_.push_back(q); }
  const std::vector<DrawQuad>& quads() const { return quads_; }

 private:
  std::vector<DrawQuad> quads_;
};

}  // namespace engine
