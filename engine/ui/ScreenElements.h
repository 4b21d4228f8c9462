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
  // The picture's size on the 1280 × 800 design screen once DesignLayout has sized it; zero for a
  // picture sized in plain pixels. A design-sized picture keeps the layout rule live: when the
  // screen changes shape after it was sized (the switch to full screen, a rotation), its size
  // follows, so pictures placed together on the design screen stay together on every screen.
  Vector2 designSize{0, 0};

  // (x·W + inset.x, y·H + inset.y, inset.w, inset.h), bottom-left pixels; for a design-sized
  // picture the size is designSize scaled by W / 1280 and H / 800 of the screen as it is now.
  Rect ScreenRect() const;
  // A point given in design pixels from the picture's bottom-left corner, on the screen now
  // (bottom-left pixels): how the parts of a composite element (a needle on its dial, a label on
  // its button) stay on their picture.
  Vector2 DesignPointOnScreen(Vector2 designPoint) const;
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
  // The picture the text belongs in (the timer in its window on the dashboard, a label on its
  // button). When set, the text is placed by `anchor` inside `boxArea` of that picture, follows
  // the picture wherever it is drawn, and takes the largest font size, up to what the area's
  // height allows, at which it fits the area: the box, not the screen's width, sizes it. Its own
  // position then only gives its depth.
  const ScreenPicture* box = nullptr;
  // Design pixels of the box picture, from its bottom-left corner; zero size: the whole picture.
  Rect boxArea{0, 0, 0, 0};

  // The font size the text is drawn at: fontSize, or the boxed size.
  int drawnFontSize() const;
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
  // The screen's scale against the design screen, each axis, as it is now.
  static Vector2 Scale();
  // The one scale for things that must keep their shape (a needle, a glyph, a dot): the smaller axis.
  static float UniformScale();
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
