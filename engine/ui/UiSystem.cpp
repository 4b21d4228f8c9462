/*
 * Builds the draw list for the retained interface and turns pointer input into hover, press and
 * click on canvas controls. Drawing and hit testing share one traversal: root canvases sorted
 * bottom first, each walked parent before child, so a later entry lies above an earlier one.
 * Drawing appends quads in that order, while hit testing reads its targets backwards to meet the
 * top one first. Between frames the system holds raw pointers to the hovered and pressed controls,
 * which are checked against the current page before use and dropped when a scene unloads.
 */
#include "engine/ui/UiSystem.h"

#include "engine/core/Registry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Renderer.h"
#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GUI.h"
#include "engine/ui/ScreenElements.h"

namespace engine {

namespace {

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Root canvases of the loaded scenes, bottom first. A canvas inside another canvas simply belongs to
// its parent's hierarchy.
std::vector<Canvas*> RootCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : Registry<Canvas>::All()) {
    GameObject* o = c->gameObject();
    if (c->destroyed() || !c->enabled() || !o->activeInHierarchy()) continue;
    Transform* p = o->transform()->parent();
    // The search starts at the parent, since starting at the canvas's own object would find the
    // canvas itself.
    if (p && p->gameObject()->GetComponentInParent<Canvas>()) continue;
    out.push_back(c);
  }
  // Stable, so canvases with equal sortingOrder keep their registry order from frame to frame
  // instead of swapping places.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

// An inactive or destroyed object cuts off its whole subtree. Visiting the parent before its
// children is what puts children on top.
template <class F> void Walk(GameObject* o, F& fn) {
  if (!o->activeSelf() || o->destroyed()) return;
  fn(o);
  for (Transform* c : o->transform()->children()) Walk(c->gameObject(), fn);
}

template <class F> void ForEachCanvasObject(F&& fn) {
  for (Canvas* c : RootCanvases()) Walk(c->gameObject(), fn);
}

template <class T> T* Enabled(GameObject* o) {
  T* t = o->GetComponent<T>();
  return t && t->enabled() ? t : nullptr;
}

// Cuts the sprite into a 3 by 3 grid: corners keep their scaled border size, while edges and
// centre stretch. The border holds left, low-y, right and high-y widths in x, y, z, w.
void EmitSliced(UiDrawList& list, const Rect& r, const UiImage& img, Color c, float scale) {
  const Texture& t = *img.sprite;
  float tw = static_cast<float>(t.width()), th = static_cast<float>(t.height());
  float l = img.border.x * scale, b = img.border.y * scale, rr = img.border.z * scale, tp = img.border.w * scale;
  // A rectangle smaller than its edges squeezes them rather than overlapping them.
  if (l + rr > r.width && l + rr > 0) {
    // With borders of 10 at scale 2 in a rectangle 30 wide, l + rr is 40, so k is 0.75 and both
    // sides become 15, leaving no middle column.
    float k = r.width / (l + rr);
    l *= k;
    rr *= k;
  }
  if (b + tp > r.height && b + tp > 0) {
    float k = r.height / (b + tp);
    b *= k;
    tp *= k;
  }
  float xs[4] = {r.x, r.x + l, r.x + r.width - rr, r.x + r.width};
  float ys[4] = {r.y, r.y + b, r.y + r.height - tp, r.y + r.height};
  // Texture coordinates use the unscaled border, so squeezing or scaling changes the size on
  // screen but not the part of the sprite sampled: a border of 10 on a 40 pixel sprite is always
  // 0.25.
  float us[4] = {0, img.border.x / tw, 1 - img.border.z / tw, 1};
  float vs[4] = {0, img.border.y / th, 1 - img.border.w / th, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      float w = xs[i + 1] - xs[i], h = ys[j + 1] - ys[j];
      if (w <= 0 || h <= 0) continue;
      DrawQuad q;
      q.rect = {xs[i], ys[j], w, h};
      q.texture = img.sprite;
      q.color = c;
      q.uv = {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]};
      list.Add(q);
    }
}

void EmitImage(UiDrawList& list, GameObject* o, const UiImage& img, const Rect& r, float scale) {
  Color c = img.color;
  if (auto* sel = Enabled<UiSelectable>(o)) c = Mul(c, sel->stateTint());
  // Leaving here on an empty rectangle also keeps the r.width / r.height below from dividing by
  // zero.
  if (c.a <= 0.f || r.width <= 0 || r.height <= 0) return;
  if (img.sprite && img.type == ImageType::Sliced && img.border != Vector4(0.f)) {
    EmitSliced(list, r, img, c, scale);
    return;
  }
  DrawQuad q;
  q.rect = r;
  q.texture = img.sprite;
  q.color = c;
  if (img.sprite && img.preserveAspect && img.sprite->height() > 0) {
    float aspect = static_cast<float>(img.sprite->width()) / static_cast<float>(img.sprite->height());
    // The tighter side decides the size. A square sprite in a 200 by 100 rectangle has aspect 1
    // against 2, so height limits it and it becomes 100 by 100, centred.
    Vector2 size = r.width / r.height > aspect ? Vector2(r.height * aspect, r.height) : Vector2(r.width, r.width / aspect);
    q.rect = PlaceInRect(r, size, TextAnchor::MiddleCenter);
  }
  list.Add(q);
}

// The rendered texture is placed at its own pixel size, never stretched to the area, so long text
// can extend past it.
void EmitText(UiDrawList& list, const std::string& text, int px, bool bold, int wrap, TextAnchor anchor,
              TextAlignment lines, const Rect& area, Color c) {
  if (text.empty() || c.a <= 0.f) return;
  auto tex = Font::Render(text, px, bold, wrap, lines);
  if (!tex) return;
  Rect at = PlaceInRect(area, {static_cast<float>(tex->width()), static_cast<float>(tex->height())}, anchor);
  // Whole pixels keep the glyphs sharp.
  at.x = std::round(at.x);
  at.y = std::round(at.y);
  DrawQuad q;
  q.rect = at;
  q.texture = tex;
  q.color = c;
  list.Add(q);
}

}  // namespace

UiSystem& UiSystem::Instance() {
  static UiSystem s;
  return s;
}

void UiSystem::Install() {
  UiSystem& ui = Instance();
  Engine::AddSystem(&ui);
  // Dropping the previous subscription first keeps repeated installs from stacking up listeners.
  SceneManager::RemoveSceneLoaded(ui.sceneLoaded_);
  ui.sceneLoaded_ = SceneManager::AddSceneLoaded([&ui](Scene&, LoadSceneMode) {
    Renderer* r = Renderer::instance();
    if (GUI::drawQuads && r && !r->headless()) r->PreparePictures(ui.PicturesShown());
  });
}

std::vector<std::shared_ptr<Texture>> UiSystem::PicturesShown() {
  // A private list, so collecting pictures leaves the current frame's list untouched.
  UiDrawList list;
  EmitRetained(list);
  std::vector<std::shared_ptr<Texture>> pictures;
  for (const DrawQuad& q : list.quads())
    if (q.texture && std::find(pictures.begin(), pictures.end(), q.texture) == pictures.end()) pictures.push_back(q.texture);
  return pictures;
}

void UiSystem::BeginFrame() { ProcessPointer(); }

void UiSystem::Render() {
  UiDrawList& list = UiDrawList::Current();
  // Cleared even when quads are switched off, otherwise the previous frame's entries would remain.
  list.Clear();
  if (GUI::drawQuads) EmitRetained(list);
}

void UiSystem::BeginGUI() { GUI::BeginPass(); }
void UiSystem::EndGUI() { GUI::EndPass(); }

void UiSystem::OnSceneUnloading(Scene&) { pressed_ = hovered_ = nullptr; }

std::vector<UiSystem::Target> UiSystem::HitTargets() {
  std::vector<Target> out;
  ForEachCanvasObject([&](GameObject* o) {
    UiRect* r = o->GetComponent<UiRect>();
    if (!r) return;
    // A selectable counts as a target even when not interactable, so a disabled button still
    // blocks what lies beneath it.
    bool hit = Enabled<UiSelectable>(o) != nullptr;
    if (auto* img = Enabled<UiImage>(o)) hit = hit || img->raycastTarget;
    if (auto* txt = Enabled<UiText>(o)) hit = hit || (txt->raycastTarget && !txt->text.empty());
    if (hit) out.push_back({o, r->ComputeScreenRect()});
  });
  return out;
}

UiSelectable* UiSystem::SelectableAt(Vector2 p) { return SelectableIn(HitTargets(), p); }

UiSelectable* UiSystem::SelectableIn(const std::vector<Target>& targets, Vector2 p) {
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    if (!it->rect.Contains(p)) continue;
    // The top-most thing under the pointer takes the click; a label or icon inside a button hands
    // it to the button.
    for (Transform* t = it->object->transform(); t; t = t->parent()) {
      if (auto* sel = Enabled<UiSelectable>(t->gameObject())) return sel;
      // Checked after the selectable test, so a selectable on the canvas object itself is still
      // found before the climb stops.
      if (t->gameObject()->GetComponent<Canvas>()) break;
    }
    return nullptr;
  }
  return nullptr;
}

void UiSystem::ProcessPointer() {
  // Forget controls that went away (destroyed, deactivated) without touching their memory.
  // One look at the page serves both the forgetting and the hit test: clearing the hover and
  // press flags below changes nothing it sees.
  const std::vector<Target> targets = HitTargets();
  std::vector<UiSelectable*> live;
  for (auto& t : targets)
    if (auto* s = Enabled<UiSelectable>(t.object)) live.push_back(s);
  auto alive = [&](UiSelectable* s) { return s && std::find(live.begin(), live.end(), s) != live.end(); };
  if (!alive(pressed_)) pressed_ = nullptr;
  if (!alive(hovered_)) hovered_ = nullptr;
  for (UiSelectable* s : live) s->hovered_ = s->pressed_ = false;

  UiSelectable* hit = SelectableIn(targets, Input::mousePosition());
  hovered_ = hit;
  // Pressing empty space or a non-interactable control clears the press, so releasing over another
  // control later does not click it.
  if (Input::GetMouseButtonDown(0)) pressed_ = hit && hit->interactable ? hit : nullptr;
  if (Input::GetMouseButtonUp(0)) {
    UiSelectable* was = pressed_;
    // Cleared before OnClick runs, because a listener may destroy the control or unload its scene.
    pressed_ = nullptr;
    // A click: down and up on the same control, which can still take it.
    if (was && was == hit && was->interactable && was->isActiveAndEnabled()) was->OnClick();
    // The listeners may have changed the page; read it again next frame.
    return;
  }
  if (hovered_) hovered_->hovered_ = true;
  // Sliding off a held control removes its pressed look but keeps pressed_, so sliding back
  // restores it and a release there still clicks.
  if (pressed_ && pressed_ == hit) pressed_->pressed_ = true;
}

void UiSystem::EmitRetained(UiDrawList& list) {
  // The older HUD: pictures and texts together, by depth, higher on top; ties keep scene order.
  struct Item {
    float depth;
    Component* c;
  };
  std::vector<Item> hud;
  for (ScreenPicture* p : Registry<ScreenPicture>::All())
    if (p->isActiveAndEnabled()) hud.push_back({p->depth(), p});
  for (ScreenText* t : Registry<ScreenText>::All())
    if (t->isActiveAndEnabled()) hud.push_back({t->depth(), t});
  // Pictures were added before texts, so at equal depth a text lands above a picture.
  std::stable_sort(hud.begin(), hud.end(), [](const Item& a, const Item& b) { return a.depth < b.depth; });
  for (auto& item : hud) {
    if (auto* p = dynamic_cast<ScreenPicture*>(item.c)) {
      if (!p->texture || p->color.a <= 0.f) continue;
      DrawQuad q;
      q.rect = p->ScreenRect();
      q.texture = p->texture;
      q.color = p->color;
      list.Add(q);
    } else if (auto* t = dynamic_cast<ScreenText*>(item.c)) {
      Rect box = t->ScreenRect();
      EmitText(list, t->text, t->drawnFontSize(), t->bold, 0, t->anchor, t->alignment, box, t->color);
    }
  }

  ForEachCanvasObject([&](GameObject* o) {
    UiRect* r = o->GetComponent<UiRect>();
    if (!r) return;
    Rect rect = r->ComputeScreenRect();
    float scale = r->scale();
    // Image before text, so an object carrying both shows its text over its image.
    if (auto* img = Enabled<UiImage>(o)) EmitImage(list, o, *img, rect, scale);
    if (auto* txt = Enabled<UiText>(o)) {
      // Zero stands for unwrapped text, so a wrapped rectangle 0.6 pixels wide, which truncates to
      // 0, is raised to 1.
      int wrap = txt->wrap ? std::max(1, static_cast<int>(rect.width)) : 0;
      EmitText(list, txt->text, txt->pixelFontSize(), txt->bold, wrap, txt->alignment,
               AlignmentOf(txt->alignment), rect, txt->color);
    }
  });
}

}  // namespace engine
