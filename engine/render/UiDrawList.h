#pragma once
// What the interface layers hand to the renderer each frame: textured or plain quads in screen
// pixels (origin bottom-left), in the order they must be drawn. Text arrives already rasterised
// into a texture, so the renderer only ever draws quads.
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
