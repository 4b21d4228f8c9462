/*
 * Creates ready-made UI objects: each builder makes a GameObject or takes one, adds the component
 * it needs, sets its fields and returns it for further changes. Text and Button build on Panel, so
 * they share its anchoring.
 */
#include "game/scenes/UiKit.h"

#include "engine/render/Texture.h"

namespace game::ui {
using namespace engine;

GameObject* Canvas(const std::string& name, int sortingOrder, Transform* parent) {
  GameObject* g = GameObject::Create(name, parent);
  // The engine:: prefix is needed, since inside this namespace plain Canvas means the function
  // above.
  g->AddComponent<engine::Canvas>()->sortingOrder = sortingOrder;
  return g;
}

GameObject* Panel(Transform* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size) {
  GameObject* g = GameObject::Create(name, parent);
  g->AddComponent<UiRect>()->SetAnchored(anchor, pos, size);
  return g;
}

GameObject* FullPanel(Transform* parent, const std::string& name) {
  GameObject* g = GameObject::Create(name, parent);
  g->AddComponent<UiRect>()->SetStretch();
  return g;
}

UiImage* Image(GameObject* on, const std::string& art, Color tint) {
  auto* img = on->AddComponent<UiImage>();
  img->sprite = Texture::Art(art);
  img->color = tint;
  return img;
}

UiImage* Fill(GameObject* on, Color color) {
  auto* img = on->AddComponent<UiImage>();
  img->color = color;
  return img;
}

// The text sits on its own object and takes no raycasts, so a label does not catch clicks meant
// for the button beneath it.
UiText* Text(Transform* parent, const std::string& name, const std::string& text, int size, Vector2 anchor,
             Vector2 pos, Vector2 box, Color color, bool bold) {
  GameObject* g = Panel(parent, name, anchor, pos, box);
  auto* t = g->AddComponent<UiText>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->bold = bold;
  t->raycastTarget = false;
  return t;
}

UiButton* Button(Transform* parent, const std::string& name, const std::string& label, Vector2 anchor, Vector2 pos,
                 Vector2 size, std::function<void()> onClick, const std::string& art) {
  GameObject* g = Panel(parent, name, anchor, pos, size);
  Image(g, art);
  auto* b = g->AddComponent<UiButton>();
  // An empty std::function is not registered, as calling one would throw.
  if (onClick) b->AddListener(std::move(onClick));
  // The label's box is the button's own size, centred, with a font 42 % of the height: a button 50
  // high gets size 21.
  if (!label.empty()) {
    auto* t = Text(g->transform(), name + "Label", label, static_cast<int>(size.y * 0.42f), {0.5f, 0.5f}, {0, 0},
                   size, kNavy, true);
    t->raycastTarget = false;
  }
  return b;
}

ScreenPicture* Picture(const std::string& name, const std::string& art, Vector3 at, Transform* parent) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->set_localPosition(at);
  auto* p = g->AddComponent<ScreenPicture>();
  p->texture = Texture::Art(art);
  // Applied last, when the position and the texture are already set.
  DesignLayout::Apply(*p);
  return p;
}

}  // namespace game::ui
