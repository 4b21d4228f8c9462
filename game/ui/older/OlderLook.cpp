/*
 * Lets the older screens place, show, slide and query elements they may not have: a null element
 * is ignored or answers false. Slide starts a move and Settled tells when it has ended.
 */
#include "game/ui/older/OlderLook.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"
#include "engine/ui/ScreenElements.h"

namespace game::older {
using namespace engine;

void Show(Component* c, bool on) {
  if (c && c->gameObject()) c->gameObject()->SetActive(on);
}

void Show(GameObject* g, bool on) {
  if (g) g->SetActive(on);
}

bool Shown(const Component* c) { return c && c->gameObject() && c->gameObject()->activeInHierarchy(); }

void Place(Component* c, float x, float y, float layer) {
  if (c) c->transform()->set_position({x, y, layer});
}

bool Tapped(const Component* c) { return c && ScreenButtonPressed(*c); }

void Slide(Component* c, const char* axis, float to, float time, float delay, const char* ease) {
  if (!c) return;
  GameObject* g = c->gameObject();
  if (!g->activeInHierarchy()) {
    // A hidden element does not wait to move: it stands where its page puts it when it is shown.
    Tween::Stop(g, "move");
    // Any axis other than "x" counts as y; the other coordinate and the layer keep their values.
    Vector3 p = c->transform()->position();
    (std::string(axis) == "x" ? p.x : p.y) = to;
    c->transform()->set_position(p);
    return;
  }
  Tween::MoveTo(c->gameObject(), Tween::Hash(axis, to, "time", time, "delay", delay, "easetype", ease));
}

bool Settled(const Component* c, int axis, float at) {
  if (!c || !c->gameObject()) return false;
  Vector3 p = c->transform()->position();
  float v = axis == 0 ? p.x : p.y;
  // Position alone is not enough, since an element waiting out a tween's delay may already stand
  // at the target.
  return std::fabs(v - at) < 1e-4f && Tween::Count(c->gameObject()) == 0;
}

void SizeForScreen(Component* c, float w, float h, float refW, float refH) {
  auto* p = dynamic_cast<ScreenPicture*>(c);
  if (!p) return;
  // Width and height scale separately: 640 x 400 authored on 1280 x 800 becomes 960 x 540 on a
  // 1920 x 1080 screen.
  p->pixelInset = {0, 0, w / refW * static_cast<float>(Screen::width), h / refH * static_cast<float>(Screen::height)};
}

Color OldTint(float r, float g, float b, float a) {
  // 0.25 becomes 0.5, while anything from 0.5 up is held at 1.
  auto twice = [](float v) { return std::clamp(v * 2.f, 0.f, 1.f); };
  return {twice(r), twice(g), twice(b), twice(a)};
}

}  // namespace game::older
