#pragma once
// Page panels: the live menus. A Canvas root covers the screen; UiRect children lay themselves out
// inside their parent's rectangle by anchors, pivot, position and size. Sizes and positions are in
// canvas units (reference pixels of the 1280 × 800 design screen), multiplied by the canvas scale:
//   scale = (W / 1280)^(1 - m) · (H / 800)^m, with m = matchWidthOrHeight (0.5: geometric mean),
// so a panel keeps its proportions on any screen and 1280 × 800 is one to one.
// Draw order is hierarchy order (a parent before its children, later siblings on top); canvases
// draw by sortingOrder, higher on top. The top-most element under the pointer takes a click.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fadeable.h"
#include "engine/core/Operations.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"

namespace engine {

class Canvas : public Component {
  BUSGAME_COMPONENT(Canvas)
 public:
  int sortingOrder = 0;
  Vector2 referenceResolution{1280, 800};
  bool scaleWithScreenSize = true;  // false: one canvas unit is one pixel
  float matchWidthOrHeight = 0.5f;
  // The whole design screen fits inside the real one, whatever its shape: the smaller of the two
  // side ratios (by the height on screens wider than the design, by the width on narrower ones), in
  // place of matchWidthOrHeight. Pages laid out for the design's full height stay whole on a wide
  // phone and on a 4:3 tablet alike.
  bool fitWhole = false;

  float scaleFactor() const;
  // The whole screen, bottom-left pixels.
  Rect pixelRect() const;
  bool GetScreenRect(Rect& out) const override;
  void Awake() override;
  void OnDestroy() override;
};

class UiRect : public Component {
  BUSGAME_COMPONENT(UiRect)
 public:
  // Fractions of the parent rectangle; equal min and max pin a point, different ones stretch.
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};          // fraction of this rectangle that sits on the anchored position
  Vector2 anchoredPosition{0, 0};     // canvas units, from the anchor reference point
  Vector2 sizeDelta{100, 100};        // canvas units added to the anchors' span

  // Bottom-left pixels, from the parent's rectangle (the screen for a child of the canvas).
  Rect ComputeScreenRect() const;
  bool GetScreenRect(Rect& out) const override;
  Canvas* canvas() const;
  float scale() const;

  // Helpers for scene builders.
  void SetStretch(float left = 0, float bottom = 0, float right = 0, float top = 0);  // margins, canvas units
  void SetAnchored(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivotAt = {0.5f, 0.5f});
};

enum class ImageType { Simple, Sliced };

// Draws a picture, or a plain rectangle of its colour when it has none.
class UiImage : public Component, public Fadeable {
  BUSGAME_COMPONENT(UiImage)
 public:
  std::shared_ptr<Texture> sprite;
  Color color = Color::white();
  bool preserveAspect = false;
  ImageType type = ImageType::Simple;
  // Sliced: edges that keep their size, in the picture's pixels (left, bottom, right, top); drawn at
  // the canvas scale, so a 20-pixel corner of a design-size picture stays 20 design pixels.
  Vector4 border{0, 0, 0, 0};
  bool raycastTarget = true;  // blocks clicks to what is under it

  bool GetScreenRect(Rect& out) const override;
  float GetAlpha() const override { return color.a; }
  void SetAlpha(float a) override { color.a = a; }
};

class UiText : public Component, public Fadeable {
  BUSGAME_COMPONENT(UiText)
 public:
  std::string text;
  int fontSize = 32;  // canvas units
  Color color = Color::white();
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bold = false;
  bool wrap = true;  // wrap words at the rectangle's width
  bool raycastTarget = true;

  int pixelFontSize() const;
  bool GetScreenRect(Rect& out) const override;
  float GetAlpha() const override { return color.a; }
  void SetAlpha(float a) override { color.a = a; }
};

// Base of clickable controls: tints its object's image by state and takes clicks.
class UiSelectable : public Component {
 public:
  bool interactable = true;
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  bool isHovered() const { return hovered_; }
  bool isPressed() const { return pressed_; }
  // The state tint for the current pointer state.
  Color stateTint() const;
  bool GetScreenRect(Rect& out) const override;
  // A click delivered by the pointer (or by Click()).
  virtual void OnClick() = 0;

 private:
  friend class UiSystem;
  bool hovered_ = false;
  bool pressed_ = false;
};

class UiButton : public UiSelectable {
  BUSGAME_COMPONENT(UiButton)
 public:
  std::vector<std::function<void()>> onClick;
  void AddListener(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
  void RemoveAllListeners() { onClick.clear(); }
  // Runs the listeners as a click would; a non-interactable or inactive button ignores it.
  void Click();
  void OnClick() override { Click(); }
  static void RegisterOperations(OperationTable<UiButton>& t) { t.Add("Click", &UiButton::Click); }
};

class UiToggle : public UiSelectable {
  BUSGAME_COMPONENT(UiToggle)
 public:
  std::vector<std::function<void(bool)>> onValueChanged;
  // Shown while on (a check mark); may be null.
  GameObject* graphic = nullptr;

  bool isOn() const { return isOn_; }
  // Sets the value; listeners hear of a change.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void AddListener(std::function<void(bool)> fn) { onValueChanged.push_back(std::move(fn)); }
  void Toggle();
  void OnClick() override { Toggle(); }
  void RemapReferences(GameObject* originalRoot, GameObject* copyRoot) override;
  static void RegisterOperations(OperationTable<UiToggle>& t) { t.Add("Toggle", &UiToggle::Toggle); }

 private:
  bool isOn_ = false;
};

}  // namespace engine
