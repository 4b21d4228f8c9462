#pragma once
// The head-up display's minimap and the distance to the next bay. The map sits in the top-left
// corner beside the pause and hazard buttons: the town's roads around the bus (the bus in the
// middle, pointing up), the route still to drive to the next bay, the bay itself (at the map's
// edge when it lies further away) and the traffic as dots. The distance is written under the
// guidance arrow over the bus. Both follow the HUD: they show only while `hudAnchor` is shown,
// and each can be switched off in the settings ("MiniMap", "BayDistance": 1 = off).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/Texture.h"

namespace engine {
class ScreenPicture;
}

namespace game {

class RouteGuide;

class RouteMap : public engine::Behaviour {
  BUSGAME_COMPONENT(RouteMap)
 public:
  // The town's road centrelines, world x and z.
  std::vector<std::vector<engine::Vector2>> roads;
  // Drawn only while this HUD picture is shown (the pause button: shown exactly while playing).
  engine::ScreenPicture* hudAnchor = nullptr;
  // Tags of the traffic cars drawn as dots.
  std::vector<std::string> trafficTags{"AI_1", "AI_2", "AI_3", "AI_4", "AI_5"};
  // The map's top-left corner on the 1280 x 800 design screen (from the bottom-left) and its side;
  // the side takes the screen's smaller scale, so the map stays square at any shape.
  engine::Vector2 designCorner{160.f, 785.f};
  float designSide = 190.f;
  float radiusMetres = 110.f;  // from the bus to the map's edge

  // What the map shows now, in map pixels from its centre (bus at (0, 0), heading up); for tests.
  struct Dot {
    engine::Vector2 at;
    bool onEdge = false;  // the bay lies beyond the map and is held at its edge
  };
  bool mapShown() const { return mapShown_; }
  bool distanceShown() const { return distanceShown_; }
  const std::string& distanceText() const { return distanceText_; }
  engine::Rect mapRect() const { return mapRect_; }          // top-left GUI pixels
  engine::Rect distanceRect() const { return distanceRect_; }  // top-left GUI pixels
  const std::vector<Dot>& trafficDots() const { return traffic_; }
  Dot bayDot() const { return bay_; }
  size_t roadSegmentsDrawn() const { return roadSegments_; }
  size_t routeSegmentsDrawn() const { return routeSegments_; }

  // Distance as shown: "85 m", "1.2 km".
  static std::string FormatDistance(float metres);

  void Awake() override;
  void OnGUI() override;

 private:
  RouteGuide* ActiveGuide() const;
  void DrawMap(engine::Transform* bus, RouteGuide* guide);
  void DrawDistance(RouteGuide* guide);

  std::shared_ptr<engine::Texture> white_, frame_, busMark_, bayMark_;
  bool mapShown_ = false, distanceShown_ = false;
  std::string distanceText_;
  engine::Rect mapRect_{0, 0, 0, 0}, distanceRect_{0, 0, 0, 0};
  std::vector<Dot> traffic_;
  Dot bay_;
  size_t roadSegments_ = 0, routeSegments_ = 0;
};

}  // namespace game
