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

// Which texels of an interface picture show at all (alpha above zero), and the parts of the
// picture a quad of it must cover to draw them. Most of the interface's pictures are round buttons,
// dials and lines of text with see-through margins; what lies over those margins is left as it
// was, so the pass can leave them out.
struct PictureShape {
  int width = 0, height = 0;
  bool whole = true;  // every texel shows
  bool none = false;  // no texel shows
  // Texel space: x from the left edge, y down from the top edge, a unit a texel. Boxes that share
  // no point, outside which a bilinear look-up (clamped at the edges) reads no texel that shows; a
  // box at the picture's edge reaches on without end (a quad may read past its edge). Bands of
  // rows, joined while a band's box holds no more than `kJoinTexels` texels the rows leave out.
  struct Part {
    float x0, y0, x1, y1;
  };
  std::vector<Part> parts;
  static constexpr long kJoinTexels = 512;
  static constexpr size_t kMostParts = 8;
  static PictureShape Of(int width, int height, const std::vector<uint8_t>& rgba);
};

// The parts of its own rectangle a quad of a picture of this shape must cover to draw every pixel
// it changes, as fractions (s, t) of the rectangle from its bottom-left corner (x, y, width,
// height of a Rect); the whole rectangle for a picture that shows everywhere, one part for a turned
// quad, none for a picture that shows nothing.
void ShownParts(const DrawQuad& q, const PictureShape& shape, std::vector<Rect>& out);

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
