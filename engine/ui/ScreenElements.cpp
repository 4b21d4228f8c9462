#include "engine/ui/ScreenElements.h"

#include "engine/core/Registry.h"

#include <algorithm>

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
  if (designSize.x > 0.f && designSize.y > 0.f) {
    Vector2 s = DesignLayout::Scale();
    return {p.x + pixelInset.x, p.y + pixelInset.y, designSize.x * s.x, designSize.y * s.y};
  }
  return {p.x + pixelInset.x, p.y + pixelInset.y, pixelInset.width, pixelInset.height};
}

Vector2 ScreenPicture::DesignPointOnScreen(Vector2 designPoint) const {
  Rect r = ScreenRect();
  // The picture's own stretch: the design size to the drawn size; plain-pixel pictures by the screen.
  Vector2 s = DesignLayout::Scale();
  if (designSize.x > 0.f && designSize.y > 0.f) s = {r.width / designSize.x, r.height / designSize.y};
  return {r.x + designPoint.x * s.x, r.y + designPoint.y * s.y};
}

bool ScreenPicture::GetScreenRect(Rect& out) const {
  out = ScreenRect();
  return true;
}

float ScreenPicture::depth() const { return transform()->position().z; }

namespace {
// The box's area on screen now, bottom-left pixels.
Rect BoxAreaOnScreen(const ScreenPicture& box, const Rect& area) {
  if (area.width <= 0.f || area.height <= 0.f) return box.ScreenRect();
  Vector2 a = box.DesignPointOnScreen({area.x, area.y});
  Vector2 b = box.DesignPointOnScreen({area.x + area.width, area.y + area.height});
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}
// Share of the box a boxed text may fill, so it never touches the frame.
constexpr float kBoxFillWidth = 0.9f;
constexpr float kBoxFillHeight = 0.8f;
}  // namespace

int ScreenText::drawnFontSize() const {
  if (!box) return fontSize;
  Rect area = BoxAreaOnScreen(*box, boxArea);
  if (area.width <= 0.f || area.height <= 0.f) return 1;
  // Start from the size the area's height allows; a text too wide shrinks by its measured width.
  // Line height is about 1.17 of the font size for our face.
  int px = std::max(1, static_cast<int>(area.height * kBoxFillHeight / 1.17f));
  if (text.empty()) return px;
  for (int tries = 0; tries < 4 && px > 1; ++tries) {
    Vector2 size = Font::Measure(text, px, bold);
    if (size.x <= area.width * kBoxFillWidth && size.y <= area.height) break;
    float k = std::min(area.width * kBoxFillWidth / std::max(1.f, size.x), area.height / std::max(1.f, size.y));
    px = std::max(1, std::min(px - 1, static_cast<int>(static_cast<float>(px) * k)));
  }
  return px;
}

Rect ScreenText::ScreenRect() const {
  if (box) {
    Rect area = BoxAreaOnScreen(*box, boxArea);
    area.x += pixelOffset.x;
    area.y += pixelOffset.y;
    // The anchor names the same point of the text and of the area (middle on middle, ...).
    return PlaceInRect(area, Font::Measure(text, drawnFontSize(), bold), anchor);
  }
  Vector2 p = ScreenPoint(*this) + pixelOffset;
  Vector2 size = Font::Measure(text, fontSize, bold);
  Vector2 f = AnchorFraction(anchor);
  return {p.x - size.x * f.x, p.y - size.y * f.y, size.x, size.y};
}

bool ScreenText::GetScreenRect(Rect& out) const {
  out = ScreenRect();
  return true;
}

float ScreenText::depth() const { return transform()->position().z; }

Vector2 DesignLayout::Scale() {
  return {static_cast<float>(Screen::width) / kWidth, static_cast<float>(Screen::height) / kHeight};
}

float DesignLayout::UniformScale() {
  Vector2 s = Scale();
  return std::min(s.x, s.y);
}

void DesignLayout::Apply(ScreenPicture& picture, float authoredW, float authoredH) {
  picture.designSize = {authoredW, authoredH};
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
bool ScreenButtonShield::up() { return !Registry<ScreenButtonShield>::All().empty(); }

}  // namespace engine
