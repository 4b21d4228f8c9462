#pragma once
// The older HUD style: pictures and texts placed by their object's position in normalized screen
// coordinates (x, y from the bottom-left, 0..1) plus a pixel offset; z is the depth, higher on top.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fadeable.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"

namespace engine {

class ScreenPicture : public Component, public Fadeable {
  BUSGAME_COMPONENT(ScreenPicture)
 public:
  std::shared_ptr<Texture> texture;  // nothing is drawn without one
  Rect pixelInset{0, 0, 0, 0};       // pixels, added to the object's screen point
  Color color = Color::white();      // plain multiply tint; white draws the art as drawn

  // (x·W + inset.x, y·H + inset.y, inset.w, inset.h), bottom-left pixels.
  Rect ScreenRect() const;
  bool GetScreenRect(Rect& out) const override;
  float depth() const;
  float GetAlpha() const override { return color.a; }
  void SetAlpha(float a) override { color.a = a; }
  void Awake() override;
  void OnDestroy() override;
};

class ScreenText : public Component, public Fadeable {
  BUSGAME_COMPONENT(ScreenText)
 public:
  std::string text;
  int fontSize = 24;  // pixels
  bool bold = false;
  Color color = Color::white();
  // Which point of the text's box sits on the object's screen point.
  TextAnchor anchor = TextAnchor::UpperLeft;
  // How the lines of a multi-line text line up.
  TextAlignment alignment = TextAlignment::Left;
  Vector2 pixelOffset{0, 0};

  // The text's box on screen (bottom-left pixels); zero-sized for empty text or a missing font.
  Rect ScreenRect() const;
  bool GetScreenRect(Rect& out) const override;
  float depth() const;
  float GetAlpha() const override { return color.a; }
  void SetAlpha(float a) override { color.a = a; }
  void Awake() override;
  void OnDestroy() override;
};

// Sizes HUD pictures drawn for the 1280 × 800 design screen to the real screen.
struct DesignLayout {
  static constexpr float kWidth = 1280.f;
  static constexpr float kHeight = 800.f;
  // pixelInset = (0, 0, authoredW / 1280 × Screen.width, authoredH / 800 × Screen.height).
  static void Apply(ScreenPicture& picture, float authoredW, float authoredH);
  // The same with the picture's own size, which for our art is its size on the design screen.
  static void Apply(ScreenPicture& picture);
};

// Pressed in this frame: the primary pointer went down this frame inside the element's screen rect
// and the element's object is active, and no shield is up.
bool ScreenButtonPressed(const Component& element);

// Put on a page that covers the screen pictures (an advert, a pop-up): while its object is active,
// presses do not reach the screen pictures drawn under it.
class ScreenButtonShield : public Component {
  BUSGAME_COMPONENT(ScreenButtonShield)
 public:
  void OnEnable() override;
  void OnDisable() override;
  static bool up();
};

}  // namespace engine
