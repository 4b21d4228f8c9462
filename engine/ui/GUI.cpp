/*
 * Runs the immediate-mode interface: a call works out its rectangle, GuiQuad carries it through
 * GUI::matrix into bottom-left pixels, and Emit adds the quad to the current draw list. Calls
 * belong between BeginPass and EndPass, which reset the matrix, the colour and the push stack.
 * Buttons have no identity beyond their place in the order of calls, and a press is remembered
 * from pass to pass in PassState until the pointer is up.
 */
#include "engine/ui/GUI.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/Input.h"

namespace engine {

Color GUI::color = Color::white();
glm::mat3 GUI::matrix{1.f};
bool GUI::drawQuads = true;

namespace {

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

struct PassState {
  bool inPass = false;
  std::vector<std::pair<glm::mat3, Color>> stack;
  // Counts the button calls of the pass. Each one takes a number whether hit or not, so the
  // numbers match between frames as long as the same buttons are called in the same order.
  int nextControl = 0;
  // The button the pointer went down on, kept until the pointer comes up.
  int hotControl = -1;
  Rect hotRect;
  bool unbalancedReported = false;
};

PassState& P() {
  static PassState s;
  return s;
}

float H() { return static_cast<float>(Screen::height); }

// glm matrices are indexed by column, so m[2] is the translation.
glm::mat3 Translation(Vector2 t) {
  glm::mat3 m(1.f);
  m[2] = glm::vec3(t.x, t.y, 1.f);
  return m;
}

void Emit(const Rect& r, std::shared_ptr<Texture> tex, Color c, Rect uv = {0, 0, 1, 1}) {
  if (c.a <= 0.f || !GUI::drawQuads) return;
  DrawQuad q = GuiQuad(r, GUI::matrix);
  q.texture = std::move(tex);
  q.color = c;
  q.uv = uv;
  UiDrawList::Current().Add(q);
}

void EmitText(const Rect& r, const std::string& text, const GUIStyle& style, Color tint) {
  if (text.empty() || !GUI::drawQuads) return;
  // A wrap of 0 would mean no wrapping, so a width of 0.4, cut to 0, is raised to 1.
  int wrap = style.wordWrap ? std::max(1, static_cast<int>(r.width)) : 0;
  auto tex = Font::Render(text, style.fontSize, style.bold, wrap, AlignmentOf(style.alignment));
  if (!tex) return;
  Vector2 size{static_cast<float>(tex->width()), static_cast<float>(tex->height())};
  Vector2 f = AnchorFraction(style.alignment);
  // Top-left space: the anchor's "upper" is the smaller y.
  float x = std::round(r.x + (r.width - size.x) * f.x);
  // Anchor fractions count from the bottom, hence 1 - f.y: a lower anchor has f.y 0, so a text 20
  // high in a box 100 high starts 80 down. Rounding puts unrotated, unscaled text on whole pixels.
  float y = std::round(r.y + (r.height - size.y) * (1.f - f.y));
  Emit({x, y, size.x, size.y}, tex, Mul(style.textColor, tint));
}

}  // namespace

GUIStyle GUIStyle::BoxStyle() {
  GUIStyle s;
  s.alignment = TextAnchor::UpperCenter;
  s.background = {0.f, 0.f, 0.f, 0.6f};
  return s;
}

GUIStyle GUIStyle::ButtonStyle() {
  GUIStyle s;
  s.alignment = TextAnchor::MiddleCenter;
  s.background = {0.16f, 0.2f, 0.33f, 0.9f};
  return s;
}

// Splits the matrix into what a quad can hold: the centre is transformed as a point, the lengths
// of the two axis columns give the scale, and the direction of the x axis gives the angle. A
// quarter turn clockwise has x axis (0, 1), so atan2 yields 90 and the quad gets -90.
DrawQuad GuiQuad(const Rect& r, const glm::mat3& m) {
  glm::vec3 c = m * glm::vec3(r.x + r.width * 0.5f, r.y + r.height * 0.5f, 1.f);
  glm::vec2 ax(m[0][0], m[0][1]);
  glm::vec2 ay(m[1][0], m[1][1]);
  float sx = glm::length(ax), sy = glm::length(ay);
  // Angle of the x axis in top-left space: positive turns clockwise on screen.
  float clockwise = std::atan2(ax.y, ax.x) * Mathf::Rad2Deg;
  float w = r.width * sx, h = r.height * sy;
  Vector2 centre{c.x, H() - c.y};
  DrawQuad q;
  q.rect = {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
  q.rotationDegrees = std::fabs(clockwise) < 1e-4f ? 0.f : -clockwise;
  q.pivot = centre;
  return q;
}

void GUI::DrawTexture(const Rect& r, const std::shared_ptr<Texture>& tex, ScaleMode mode) {
  // Besides skipping what cannot show, this keeps zeros out of the aspect divisions below.
  if (!tex || tex->width() <= 0 || tex->height() <= 0 || r.width <= 0 || r.height <= 0) return;
  float texAspect = static_cast<float>(tex->width()) / static_cast<float>(tex->height());
  float rectAspect = r.width / r.height;
  Rect dst = r;
  Rect uv{0, 0, 1, 1};
  if (mode == ScaleMode::ScaleToFit) {
    // A 200 x 100 texture in a 100 x 100 rectangle has aspect 2 against 1, so the height becomes
    // 50 and y moves down 25.
    if (texAspect > rectAspect) {
      dst.height = r.width / texAspect;
      dst.y = r.y + (r.height - dst.height) * 0.5f;
    } else {
      dst.width = r.height * texAspect;
      dst.x = r.x + (r.width - dst.width) * 0.5f;
    }
  } else if (mode == ScaleMode::ScaleAndCrop) {
    if (texAspect > rectAspect) {
      // The same texture, cropped, keeps the rectangle whole and shows the middle half: uv.width
      // 0.5, uv.x 0.25.
      uv.width = rectAspect / texAspect;
      uv.x = (1.f - uv.width) * 0.5f;
    } else {
      uv.height = texAspect / rectAspect;
      uv.y = (1.f - uv.height) * 0.5f;
    }
  }
  Emit(dst, tex, color, uv);
}

void GUI::Label(const Rect& r, const std::string& text, const GUIStyle& style) { EmitText(r, text, style, color); }

void GUI::Box(const Rect& r, const std::string& text, const GUIStyle& style) {
  if (style.background.a > 0.f) Emit(r, nullptr, Mul(style.background, color));
  EmitText(r, text, style, color);
}

bool GUI::ButtonBehaviour(const Rect& r) {
  PassState& s = P();
  int id = s.nextControl++;
  glm::vec2 g = GUIUtility::ScreenToGUIPoint(Input::mousePosition());
  // Takes the pointer back through the matrix instead of moving the rectangle, so rotated and
  // scaled buttons are tested in their own space. The matrix must be invertible.
  glm::vec3 local = glm::inverse(matrix) * glm::vec3(g, 1.f);
  bool inside = r.Contains({local.x, local.y});
  // Only a free press can be claimed, so where buttons overlap the first one called gets it.
  if (Input::GetMouseButtonDown(0) && inside && s.hotControl < 0) {
    s.hotControl = id;
    s.hotRect = r;
  }
  // The number alone could belong to another button if the set of calls changed during the press,
  // so the rectangle must match as well. A button that changes its rectangle while held therefore
  // gives no click.
  return Input::GetMouseButtonUp(0) && inside && s.hotControl == id && s.hotRect == r;
}

bool GUI::Button(const Rect& r, const std::string& text, const GUIStyle& style) {
  PassState& s = P();
  // Read before ButtonBehaviour moves the counter on, so this is the number that call will take.
  int id = s.nextControl;
  bool clicked = ButtonBehaviour(r);
  Color bg = style.background;
  if (s.hotControl == id && Input::GetMouseButton(0)) bg = Mul(bg, {0.75f, 0.75f, 0.75f, 1.f});
  if (bg.a > 0.f) Emit(r, nullptr, Mul(bg, color));
  EmitText(r, text, style, color);
  return clicked;
}

bool GUI::Button(const Rect& r, const std::shared_ptr<Texture>& tex) {
  PassState& s = P();
  int id = s.nextControl;
  bool clicked = ButtonBehaviour(r);
  Color keep = color;
  // DrawTexture takes its tint from GUI::color, so the darkening goes through it and is undone
  // afterwards.
  if (s.hotControl == id && Input::GetMouseButton(0)) color = Mul(color, {0.75f, 0.75f, 0.75f, 1.f});
  DrawTexture(r, tex, ScaleMode::ScaleToFit);
  color = keep;
  return clicked;
}

void GUI::PushMatrix() { P().stack.emplace_back(matrix, color); }

void GUI::PopMatrix() {
  PassState& s = P();
  if (s.stack.empty()) {
    Log::Error("GUI: PopMatrix without a PushMatrix");
    return;
  }
  matrix = s.stack.back().first;
  color = s.stack.back().second;
  s.stack.pop_back();
}

// Leaves hotControl alone, because a press usually lasts over several passes.
void GUI::BeginPass() {
  PassState& s = P();
  s.inPass = true;
  s.stack.clear();
  s.nextControl = 0;
  color = Color::white();
  matrix = glm::mat3(1.f);
}

// The press is dropped here and not earlier because the buttons of this pass still need hotControl
// to recognise a release. An unbalanced push is logged once, then discarded.
void GUI::EndPass() {
  PassState& s = P();
  if (!s.stack.empty() && !s.unbalancedReported) {
    s.unbalancedReported = true;
    Log::Error("GUI: a PushMatrix was left without its PopMatrix this frame");
  }
  s.stack.clear();
  // The press is over once the pointer is up, wherever it came up.
  if (!Input::GetMouseButton(0)) s.hotControl = -1;
  s.inPass = false;
  color = Color::white();
  matrix = glm::mat3(1.f);
}

bool GUI::inPass() { return P().inPass; }

void GUIUtility::RotateAroundPivot(float angleDegrees, Vector2 pivot) {
  float a = angleDegrees * Mathf::Deg2Rad;
  glm::mat3 r(1.f);
  // Top-left space, y down: this matrix turns the x axis towards +y, clockwise on screen.
  r[0] = glm::vec3(std::cos(a), std::sin(a), 0.f);
  r[1] = glm::vec3(-std::sin(a), std::cos(a), 0.f);
  // Read from right to left: the matrix so far applies first, then the pivot moves to the origin,
  // the turn is made and the pivot moves back. The pivot is thus a point of the pass, not of the
  // already transformed space.
  GUI::matrix = Translation(pivot) * r * Translation(-pivot) * GUI::matrix;
}

void GUIUtility::ScaleAroundPivot(Vector2 scale, Vector2 pivot) {
  glm::mat3 s(1.f);
  s[0][0] = scale.x;
  s[1][1] = scale.y;
  GUI::matrix = Translation(pivot) * s * Translation(-pivot) * GUI::matrix;
}

// Flipping y undoes itself, so both directions share one formula: at height 800, 100 becomes 700
// and back.
Vector2 GUIUtility::GUIToScreenPoint(Vector2 p) { return {p.x, H() - p.y}; }
Vector2 GUIUtility::ScreenToGUIPoint(Vector2 p) { return {p.x, H() - p.y}; }

}  // namespace engine
