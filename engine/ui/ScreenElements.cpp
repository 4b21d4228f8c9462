/*
 * Places HUD pictures and texts from their object's normalized position and tests presses on them.
 * Pictures and texts are registered from Awake to OnDestroy, a shield only while enabled.
 * Rectangles are worked out from the current screen size on each call, whereas DesignLayout stores
 * pixels and has to be applied again when that size changes.
 */
#include "engine/ui/ScreenElements.h"

#include "engine/core/Registry.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"

namespace engine {

void ScreenPicture::Awake() { Registry<ScreenPicture>::Add(this); }
void ScreenPicture::OnDestroy() { Registry<ScreenPicture>::Remove(this); }
void ScreenText::Awake() { Registry<ScreenText>::Add(this); }
void ScreenText::OnDestroy() { Registry<ScreenText>::Remove(this); }

namespace {
Vector2 ScreenPoint(const Component& c) {
  Vector3 p = c.transform()->position();
  return {p.x * static_cast<float>(Screen::width), p.y * static_cast<float>(Screen::height)};
}
}  // namespace

Rect ScreenPicture::ScreenRect() const {
  Vector2 p = ScreenPoint(*this);
  return {p.x + pixelInset.x, p.y + pixelInset.y, pixelInset.width, pixelInset.height};
}

bool ScreenPicture::GetScreenRect(Rect& out) const {
  out = ScreenRect();
  return true;
}

float ScreenPicture::depth() const { return transform()->position().z; }

Rect ScreenText::ScreenRect() const {
  Vector2 p = ScreenPoint(*this) + pixelOffset;
  Vector2 size = Font::Measure(text, fontSize, bold);
  Vector2 f = AnchorFraction(anchor);
  // Steps back from the screen point by the anchor's share of the size: an upper-left text 20 high
  // at y 700 covers 680 to 700.
  return {p.x - size.x * f.x, p.y - size.y * f.y, size.x, size.y};
}

bool ScreenText::GetScreenRect(Rect& out) const {
  out = ScreenRect();
  return true;
}

float ScreenText::depth() const { return transform()->position().z; }

// Each axis scales by itself: 64 x 80 art on a 2560 x 1600 screen becomes 128 x 160. Any earlier
// inset offset is overwritten with 0.
void DesignLayout::Apply(ScreenPicture& picture, float authoredW, float authoredH) {
  picture.pixelInset = {0, 0, authoredW / kWidth * static_cast<float>(Screen::width),
                        authoredH / kHeight * static_cast<float>(Screen::height)};
}

void DesignLayout::Apply(ScreenPicture& picture) {
  if (!picture.texture) return;
  Apply(picture, static_cast<float>(picture.texture->width()), static_cast<float>(picture.texture->height()));
}

bool ScreenButtonPressed(const Component& element) {
  if (!element.gameObject()) return false;
  Rect r;
  if (!element.GetScreenRect(r)) return false;
  return !ScreenButtonShield::up() && PointerPressedIn(r, element.gameObject()->activeInHierarchy());
}

void ScreenButtonShield::OnEnable() { Registry<ScreenButtonShield>::Add(this); }
void ScreenButtonShield::OnDisable() { Registry<ScreenButtonShield>::Remove(this); }
// Shields can overlap; presses stay blocked until the last one is disabled.
bool ScreenButtonShield::up() { return !Registry<ScreenButtonShield>::All().empty(); }

}  // namespace engine
