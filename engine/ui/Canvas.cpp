/*
 * Turns the canvas tree into screen rectangles and runs the state of its controls. A rectangle is
 * computed on demand by recursing up through the parents to the canvas or the screen, with no
 * caching, so a change to an anchor, transform or screen size shows in the next call. Images,
 * texts and controls take their area from the UiRect on their own object. Buttons and toggles run
 * copies of their listener lists, after their own state has been updated.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Registry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"

namespace engine {

void Canvas::Awake() { Registry<Canvas>::Add(this); }
void Canvas::OnDestroy() { Registry<Canvas>::Remove(this); }

// With the 1280 x 800 reference, a 2560 x 800 screen has side ratios 2 and 1. At m = 0.5 the logs
// 1 and 0 blend to 0.5, a scale of about 1.41; fitWhole would give 1.
float Canvas::scaleFactor() const {
  if (!scaleWithScreenSize || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.f;
  float sx = static_cast<float>(Screen::width) / referenceResolution.x;
  float sy = static_cast<float>(Screen::height) / referenceResolution.y;
  if (fitWhole) return std::min(sx, sy);
  float m = Mathf::Clamp01(matchWidthOrHeight);
  // Blend in log space so that halving one side and doubling the other leaves the scale at one.
  return std::exp2(Mathf::LerpUnclamped(std::log2(sx), std::log2(sy), m));
}

Rect Canvas::pixelRect() const {
  return {0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
}

bool Canvas::GetScreenRect(Rect& out) const {
  out = pixelRect();
  return true;
}

Canvas* UiRect::canvas() const { return GetComponentInParent<Canvas>(); }

float UiRect::scale() const {
  Canvas* c = canvas();
  return c ? c->scaleFactor() : 1.f;
}

Rect UiRect::ComputeScreenRect() const {
  // The canvas itself spans the screen.
  if (Canvas* own = GetComponent<Canvas>()) return own->pixelRect();
  Rect parentRect{0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
  // A parent with neither a UiRect nor a Canvas leaves the whole screen as the parent rectangle.
  Transform* p = transform()->parent();
  if (p) {
    if (UiRect* pr = p->gameObject()->GetComponent<UiRect>()) {
      parentRect = pr->ComputeScreenRect();
    } else if (Canvas* pc = p->gameObject()->GetComponent<Canvas>()) {
      parentRect = pc->pixelRect();
    }
  }
  float s = scale();
  // The object's transform moves and scales the rectangle too (local position in canvas units,
  // scale about the pivot, inherited by the children), so tweens slide and grow panels.
  Vector3 lp = transform()->localPosition();
  Vector3 ls = transform()->localScale();
  Vector2 inherited{1, 1};
  // Gathers the scales of the unbroken run of UiRect ancestors. They apply only to sizes and
  // offsets in canvas units, because parentRect already has them in its pixels.
  for (Transform* t = transform()->parent(); t && t->gameObject()->GetComponent<UiRect>(); t = t->parent())
    inherited *= Vector2(t->localScale().x, t->localScale().y);
  float x0 = parentRect.x + anchorMin.x * parentRect.width;
  float x1 = parentRect.x + anchorMax.x * parentRect.width;
  float y0 = parentRect.y + anchorMin.y * parentRect.height;
  float y1 = parentRect.y + anchorMax.y * parentRect.height;
  // Own scale multiplies the full size, anchors' span included. In a 1280-pixel parent at x = 0,
  // with both anchors and the pivot at 0.5, sizeDelta 100, canvas scale 1 and own scale 2, w is
  // 200, px is 640 and the left edge is 540.
  float w = ((x1 - x0) + sizeDelta.x * s * inherited.x) * ls.x;
  float h = ((y1 - y0) + sizeDelta.y * s * inherited.y) * ls.y;
  float px = x0 + (x1 - x0) * pivot.x + (anchoredPosition.x + lp.x) * s * inherited.x;
  float py = y0 + (y1 - y0) * pivot.y + (anchoredPosition.y + lp.y) * s * inherited.y;
  return {px - w * pivot.x, py - h * pivot.y, w, h};
}

bool UiRect::GetScreenRect(Rect& out) const {
  out = ComputeScreenRect();
  return true;
}

// Turns margins into a size and a centre offset. Left 10 and right 30 give sizeDelta -40 and
// position -10: in a parent 100 wide, at scale 1, the rectangle runs from 10 to 70.
void UiRect::SetStretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  sizeDelta = {-(left + right), -(bottom + top)};
  anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

void UiRect::SetAnchored(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivotAt) {
  anchorMin = anchorMax = anchor;
  anchoredPosition = position;
  sizeDelta = size;
  pivot = pivotAt;
}

namespace {
// Without a UiRect on the same object the answer is false and `out` is left as it was.
bool RectOf(const Component& c, Rect& out) {
  if (UiRect* r = c.GetComponent<UiRect>()) return r->GetScreenRect(out);
  return false;
}
}  // namespace

bool UiImage::GetScreenRect(Rect& out) const { return RectOf(*this, out); }

int UiText::pixelFontSize() const {
  UiRect* r = GetComponent<UiRect>();
  float s = r ? r->scale() : 1.f;
  // Never below one pixel, however small the canvas scale.
  return std::max(1, Mathf::RoundToInt(static_cast<float>(fontSize) * s));
}

bool UiText::GetScreenRect(Rect& out) const { return RectOf(*this, out); }

bool UiSelectable::GetScreenRect(Rect& out) const { return RectOf(*this, out); }

Color UiSelectable::stateTint() const {
  // The order is the priority: disabled hides pressed, and pressed hides hovered.
  if (!interactable) return disabledColor;
  if (pressed_) return pressedColor;
  if (hovered_) return highlightedColor;
  return normalColor;
}

void UiButton::Click() {
  if (!interactable || !isActiveAndEnabled()) return;
  // A listener may add or remove listeners (or destroy the panel); run the ones there now.
  auto listeners = onClick;
  for (auto& fn : listeners)
    if (fn) fn();
}

void UiToggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  if (graphic) graphic->SetActive(on);
}

void UiToggle::SetIsOn(bool on) {
  // Setting the value it already has does nothing, so a listener that sets the same value back
  // does not start a loop.
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  auto listeners = onValueChanged;
  for (auto& fn : listeners)
    if (fn) fn(on);
}

void UiToggle::Toggle() {
  if (!interactable || !isActiveAndEnabled()) return;
  SetIsOn(!isOn_);
}

// After a hierarchy is copied, moves `graphic` from the original's object to its counterpart in
// the copy; otherwise the copied toggle would show and hide the original's check mark.
void UiToggle::RemapReferences(GameObject* originalRoot, GameObject* copyRoot) {
  if (!graphic || !originalRoot || !copyRoot) return;
  // The same place under the copy: walk the child indices from the original root down.
  std::vector<int> path;
  for (Transform* t = graphic->transform(); t && t != originalRoot->transform(); t = t->parent()) {
    Transform* parent = t->parent();
    if (!parent) return;  // outside the copied hierarchy: keep pointing at the original
    const auto& kids = parent->children();
    path.push_back(static_cast<int>(std::find(kids.begin(), kids.end(), t) - kids.begin()));
  }
  Transform* at = copyRoot->transform();
  // The path was gathered from the graphic upwards, so it is walked backwards: child 2 of the
  // root's child 0 is stored as 2, 0 and followed as 0, 2. An empty path means the graphic is the
  // root itself.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    // If the copy has no child at that place, `graphic` stays as it was.
    if (*it >= at->childCount()) return;
    at = at->GetChild(*it);
  }
  graphic = at->gameObject();
}

}  // namespace engine
