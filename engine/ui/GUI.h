#pragma once
// The immediate-mode pass, called from behaviours' OnGUI: pixels, origin at the TOP-left, y down.
// Every call appends quads to the frame's draw list in call order (converted to bottom-left
// pixels), so later calls draw on top. GUI::matrix transforms the rectangles; rotations from
// GUIUtility::RotateAroundPivot turn clockwise on screen for positive angles, as y points down.
#include <glm/mat3x3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Mathf.h"
#include "engine/render/Texture.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Font.h"

namespace engine {

enum class ScaleMode { StretchToFill, ScaleAndCrop, ScaleToFit };

struct GUIStyle {
  int fontSize = 16;  // pixels
  Color textColor = Color::white();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool bold = false;
  bool wordWrap = false;
  // Box and button backgrounds; clear draws none.
  Color background = Color::clear();

  static GUIStyle LabelStyle() { return {}; }
  static GUIStyle BoxStyle();
  static GUIStyle ButtonStyle();
};

class GUI {
 public:
  // Multiplies everything drawn after it is set; reset to white at every pass.
  static Color color;
  // Top-left pixel space to top-left pixel space; identity at every pass.
  static glm::mat3 matrix;
  // False where nothing shows the interface (headless, the renderer drops the list unread): the
  // passes still run every control and hit test, only the quads and their text pictures are not
  // made, for the immediate calls here and for the retained pages (UiSystem).
  static bool drawQuads;

  static void DrawTexture(const Rect& r, const std::shared_ptr<Texture>& tex,
                          ScaleMode mode = ScaleMode::StretchToFill);
  static void Label(const Rect& r, const std::string& text, const GUIStyle& style = GUIStyle::LabelStyle());
  static void Box(const Rect& r, const std::string& text, const GUIStyle& style = GUIStyle::BoxStyle());
  // True in the frame the pointer comes up inside the button after going down inside it.
  static bool Button(const Rect& r, const std::string& text, const GUIStyle& style = GUIStyle::ButtonStyle());
  static bool Button(const Rect& r, const std::shared_ptr<Texture>& tex);

  // Saves and restores GUI::matrix (and GUI::color with it).
  static void PushMatrix();
  static void PopMatrix();

  // Engine side, called by UiSystem around the OnGUI calls.
  static void BeginPass();
  static void EndPass();
  static bool inPass();

 private:
  static bool ButtonBehaviour(const Rect& r);
};

// Restores GUI::matrix and GUI::color when it goes out of scope.
class GUIMatrixScope {
 public:
  GUIMatrixScope() { GUI::PushMatrix(); }
  ~GUIMatrixScope() { GUI::PopMatrix(); }
  GUIMatrixScope(const GUIMatrixScope&) = delete;
  GUIMatrixScope& operator=(const GUIMatrixScope&) = delete;
};

struct GUIUtility {
  // Rotates everything drawn after it about a top-left pixel point, clockwise on screen.
  static void RotateAroundPivot(float angleDegrees, Vector2 pivot);
  static void ScaleAroundPivot(Vector2 scale, Vector2 pivot);
  // Between the pass's top-left pixels and the bottom-left pixels of the screen and the pointer.
  static Vector2 GUIToScreenPoint(Vector2 guiPoint);
  static Vector2 ScreenToGUIPoint(Vector2 screenPoint);
};

// The quad a top-left rectangle becomes under a matrix (no shear): bottom-left pixels, rotation
// counter-clockwise about the pivot, as the draw list wants it.
DrawQuad GuiQuad(const Rect& topLeftRect, const glm::mat3& m);

}  // namespace engine
