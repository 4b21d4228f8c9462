#pragma once
// How a surface looks. Shared: every renderer holding the same material changes together when
// its colour or texture changes (the road theme swaps one texture for the whole town).
#include <memory>
#include <string>

#include "engine/core/Mathf.h"
#include "engine/render/Texture.h"

namespace engine {

class Material {
 public:
  explicit Material(Color c = Color::white(), std::shared_ptr<Texture> tex = nullptr, std::string n = "")
      : name(std::move(n)), color(c), mainTexture(std::move(tex)) {}
  static std::shared_ptr<Material> Create(Color c = Color::white(), std::shared_ptr<Texture> tex = nullptr,
                                          const std::string& name = "") {
    return std::make_shared<Material>(c, std::move(tex), name);
  }

  std::string name;
  Color color = Color::white();
  std::shared_ptr<Texture> mainTexture;  // may be null: plain colour
  Vector2 mainTextureScale{1.f, 1.f};
  Vector2 mainTextureOffset{0.f, 0.f};
  Color emissionColor{0.f, 0.f, 0.f, 1.f};  // added unlit (lamps glow at night and in rain)
  bool unlit = false;                        // colour as is, no sun, no lamps
  bool transparent = false;                  // alpha-blended, drawn after the solid objects

  void SetTexture(std::shared_ptr<Texture> t) { mainTexture = std::move(t); }
  void SetColor(Color c) { color = c; }
};

}  // namespace engine
