/*
 * Each builder makes one game object under the given parent, sets its local place, attaches a
 * single component and returns that component, so a caller can store it or go on to its object.
 */
#include "game/scenes/OlderKit.h"

#include "engine/render/Texture.h"

namespace game::older {
using namespace engine;

ScreenPicture* Pic(Transform* parent, const std::string& name, const std::string& art, float x, float y,
                   float layer) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->set_localPosition({x, y, layer});
  auto* p = g->AddComponent<ScreenPicture>();
  // The inset depends on the texture's size, so the art comes first. Without a texture the inset
  // keeps its default.
  p->texture = Texture::Art(art);
  if (p->texture)
    p->pixelInset = {0, 0, static_cast<float>(p->texture->width()), static_cast<float>(p->texture->height())};
  return p;
}

ScreenText* Txt(Transform* parent, const std::string& name, const std::string& text, float x, float y, float layer,
                int fontSize, Color color, bool bold) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->set_localPosition({x, y, layer});
  auto* t = g->AddComponent<ScreenText>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  t->bold = bold;
  return t;
}

}  // namespace game::older
