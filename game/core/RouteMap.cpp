/*
 * Draws the heading-up minimap and the distance label afresh in each GUI pass. OnGUI clears what
 * the getters report, looks up the bus and the active guide, and hands them to DrawMap and
 * DrawDistance. DrawMap turns world x and z into pixels from the map's centre, cuts lines at the
 * border and paints from the back to the front. DrawDistance projects a point below the guide's
 * arrow onto the screen and writes the rounded distance there.
 */
#include "game/core/RouteMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/Font.h"
#include "engine/ui/GUI.h"
#include "engine/ui/ScreenElements.h"
#include "game/world/RouteGuide.h"

namespace game {
using namespace engine;

namespace {

constexpr Color kRoad{0.62f, 0.66f, 0.74f, 0.85f};
constexpr Color kRoute{1.f, 0.76f, 0.03f, 1.f};
constexpr Color kBay{0.25f, 0.9f, 0.35f, 1.f};
constexpr Color kTraffic{1.f, 0.3f, 0.25f, 1.f};

// Clips the segment a..b to the square |x|, |y| <= h (Liang-Barsky); false when nothing is left.
bool ClipToSquare(Vector2& a, Vector2& b, float h) {
  // t0 and t1 are the fractions of the segment where the kept piece begins and ends; each side of
  // the square can only narrow them. With h = 91, a line from (0, 0) to (200, 0) gets t1 = 91 /
  // 200 = 0.455 and ends at (91, 0).
  float t0 = 0.f, t1 = 1.f;
  const Vector2 d = b - a;
  const float p[4] = {-d.x, d.x, -d.y, d.y};
  const float q[4] = {a.x + h, h - a.x, a.y + h, h - a.y};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this side, so there is no crossing to divide for. It is either
    // wholly outside, when q is negative, or not limited by this side.
    if (p[i] == 0.f) {
      if (q[i] < 0.f) return false;
      continue;
    }
    float r = q[i] / p[i];
    if (p[i] < 0.f)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  // Both ends are measured from the old a, which the next line overwrites.
  Vector2 a0 = a;
  a = a0 + d * t0;
  b = a0 + d * t1;
  return true;
}

// A line of the given thickness between two top-left GUI points.
void Segment(Vector2 a, Vector2 b, float thickness, const std::shared_ptr<Texture>& tex) {
  // The piece is laid out as a level rectangle centred on its midpoint and then turned about that
  // point. The factor 57.29578 converts radians to degrees. Pieces under half a pixel are skipped.
  Vector2 d = b - a;
  float len = glm::length(d);
  if (len < 0.5f) return;
  Vector2 mid = (a + b) * 0.5f;
  GUIMatrixScope turn;
  GUIUtility::RotateAroundPivot(std::atan2(d.y, d.x) * 57.29578f, mid);
  // A little longer than the piece, so the joints of a polyline close.
  GUI::DrawTexture({mid.x - len / 2.f - thickness / 2.f, mid.y - thickness / 2.f, len + thickness, thickness}, tex);
}

}  // namespace

std::string RouteMap::FormatDistance(float metres) {
  char buf[32];
  // Short distances go to the nearest 5 m, so the label does not flicker with each metre: 87 / 5 =
  // 17.4 rounds to 17 and shows "85 m". A negative distance counts as 0.
  if (metres >= 1000.f)
    std::snprintf(buf, sizeof buf, "%.1f km", static_cast<double>(metres) / 1000.0);
  else
    std::snprintf(buf, sizeof buf, "%d m", static_cast<int>(std::lround(std::max(0.f, metres) / 5.f) * 5));
  return buf;
}

void RouteMap::Awake() {
  white_ = Texture::Solid(4, 4, 255, 255, 255);
  frame_ = Texture::Art("mapFrame");
  busMark_ = Texture::Art("mapBus");
  bayMark_ = Texture::Art("mapDot");
}

RouteGuide* RouteMap::ActiveGuide() const {
  // Each level has its own guide; only the playing level's is active.
  return GameObject::FindObjectOfType<RouteGuide>();
}

void RouteMap::OnGUI() {
  // Cleared before the early return, so a hidden display reports nothing shown and no segments or
  // traffic dots from an earlier pass.
  mapShown_ = distanceShown_ = false;
  traffic_.clear();
  roadSegments_ = routeSegments_ = 0;
  if (!hudAnchor || !hudAnchor->gameObject()->activeInHierarchy()) return;
  GameObject* player = GameObject::FindWithTag("Player");
  RouteGuide* guide = ActiveGuide();
  GUIMatrixScope saved;
  if (player && PlayerPrefs::GetInt("MiniMap") != 1) DrawMap(player->transform(), guide);
  if (guide && PlayerPrefs::GetInt("BayDistance") != 1) DrawDistance(guide);
}

void RouteMap::DrawMap(Transform* bus, RouteGuide* guide) {
  // GUI pixels count down from the top, while designCorner counts up from the bottom. On a 1280 x
  // 800 screen the corner (160, 785) lands at x = 160, y = 15.
  const float H = static_cast<float>(Screen::height);
  const Vector2 s = DesignLayout::Scale();
  const float side = designSide * DesignLayout::UniformScale();
  const float half = side / 2.f;
  // The corner follows the design screen; the side keeps the map square.
  mapRect_ = {designCorner.x * s.x, H - designCorner.y * s.y, side, side};
  const Vector2 centre{mapRect_.x + half, mapRect_.y + half};
  // The margin keeps lines and dots off the frame. At scale 1 the half side is 95, inner is 91,
  // and k is 91 / 110, about 0.83 pixels per metre.
  const float inner = half - 4.f * DesignLayout::UniformScale();
  const float k = inner / radiusMetres;

  const Vector3 p = bus->position();
  Vector3 f3 = bus->forward();
  Vector2 fwd{f3.x, f3.z};
  // A bus pointing straight up or down has no heading on the ground, and normalizing a zero vector
  // would spoil every map point. World +z stands in.
  if (glm::length(fwd) < 1e-4f) fwd = {0.f, 1.f};
  fwd = glm::normalize(fwd);
  // The heading turned a quarter clockwise as seen from above: facing +z, right is +x. A point 10
  // m ahead then maps to about (0, -8.3) at scale 1.
  const Vector2 right{fwd.y, -fwd.x};
  // Map pixels from the centre, y down: the bus's heading points up.
  auto toMap = [&](float x, float z) {
    Vector2 d{x - p.x, z - p.z};
    return Vector2{glm::dot(d, right) * k, -glm::dot(d, fwd) * k};
  };

  if (frame_) GUI::DrawTexture(mapRect_, frame_);
  mapShown_ = true;
  const float u = DesignLayout::UniformScale();

  GUI::color = kRoad;
  for (const auto& road : roads)
    for (size_t i = 0; i + 1 < road.size(); ++i) {
      Vector2 a = toMap(road[i].x, road[i].y), b = toMap(road[i + 1].x, road[i + 1].y);
      if (!ClipToSquare(a, b, inner)) continue;
      Segment(centre + a, centre + b, 4.f * u, white_);
      ++roadSegments_;
    }

  if (guide) {
    std::vector<Vector3> ahead = guide->routeAhead();
    GUI::color = kRoute;
    Vector3 from = p;
    for (const Vector3& q : ahead) {
      Vector2 a = toMap(from.x, from.z), b = toMap(q.x, q.z);
      // Moved on before the clip test, so a piece outside the map does not break the chain: the
      // next one still starts at the right point.
      from = q;
      if (!ClipToSquare(a, b, inner)) continue;
      Segment(centre + a, centre + b, 5.f * u, white_);
      ++routeSegments_;
    }
    // The bay, held at the edge when it lies further than the map reaches.
    Vector3 bay = guide->bay();
    Vector2 at = toMap(bay.x, bay.z);
    // Dividing by the larger coordinate shrinks both by the same factor, which keeps the direction
    // to the bay. With inner = 91, (182, 91) is halved to (91, 45.5).
    float far = std::max(std::fabs(at.x), std::fabs(at.y));
    bay_.onEdge = far > inner;
    if (bay_.onEdge) at *= inner / far;
    bay_.at = at;
    GUI::color = kBay;
    float r = (bay_.onEdge ? 7.f : 9.f) * u;
    GUI::DrawTexture({centre.x + at.x - r, centre.y + at.y - r, 2 * r, 2 * r}, bayMark_ ? bayMark_ : white_);
  }

  GUI::color = kTraffic;
  for (const std::string& tag : trafficTags)
    for (GameObject* car : GameObject::FindGameObjectsWithTag(tag)) {
      Vector3 c = car->transform()->position();
      Vector2 at = toMap(c.x, c.z);
      // Traffic beyond the border is dropped, unlike the bay, which is held at the edge.
      if (std::fabs(at.x) > inner || std::fabs(at.y) > inner) continue;
      traffic_.push_back({at, false});
      float r = 4.f * u;
      GUI::DrawTexture({centre.x + at.x - r, centre.y + at.y - r, 2 * r, 2 * r}, bayMark_ ? bayMark_ : white_);
    }

  // The tint is put back to white, or the bus mark would come out in the traffic colour. The mark
  // needs no turning because the map turns around it.
  GUI::color = Color::white();
  float b = 11.f * u;
  if (busMark_) GUI::DrawTexture({centre.x - b, centre.y - b, 2 * b, 2 * b}, busMark_);
}

void RouteMap::DrawDistance(RouteGuide* guide) {
  Camera* cam = Camera::main();
  if (!cam || !guide->arrow) return;
  // Just under the arrow that floats over the bus.
  Vector3 sp = cam->WorldToScreenPoint(guide->arrow->position() - Vector3(0.f, 0.35f, 0.f));
  // A point behind the camera still yields screen coordinates, so the label is dropped when its
  // depth is not positive.
  if (sp.z <= 0.f) return;
  const float H = static_cast<float>(Screen::height);
  const float u = DesignLayout::UniformScale();
  distanceText_ = FormatDistance(guide->distanceToBay());
  GUIStyle style = GUIStyle::BoxStyle();
  style.fontSize = std::max(8, static_cast<int>(22.f * u));
  style.bold = true;
  style.textColor = Color{1.f, 0.85f, 0.2f, 1.f};
  style.alignment = TextAnchor::MiddleCenter;
  style.background = Color{0.05f, 0.08f, 0.16f, 0.75f};
  Vector2 size = Font::Measure(distanceText_, style.fontSize, true);
  float w = size.x + 18.f * u, h = size.y + 6.f * u;
  // Screen points count up from the bottom, so y is flipped for the GUI. The box is centred across
  // the point and hangs down from it.
  distanceRect_ = {sp.x - w / 2.f, H - sp.y, w, h};
  GUI::Box(distanceRect_, distanceText_, style);
  distanceShown_ = true;
}

}  // namespace game
