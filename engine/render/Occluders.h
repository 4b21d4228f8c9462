#pragma once
// Solid boxes of an object's scenery (a town's buildings) that the renderer may leave out what
// stands wholly behind, as seen from the camera: what such a box hides is never seen, so the
// picture is the same without it. Each box must be closed by opaque drawn faces where its `drawn`
// says so (see OccluderBox), and it is taken only while this component is active and enabled.
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Culling.h"

namespace engine {

class Occluders : public Component {
  BUSGAME_COMPONENT(Occluders)
 public:
  Occluders();
  Occluders(const Occluders& o);
  Occluders& operator=(const Occluders&) = delete;
  ~Occluders() override;

  std::vector<OccluderBox> boxes;  // in the object's own space

  // Every live one, in creation order.
  static const std::vector<Occluders*>& All();
  // The boxes of the active ones, in the world.
  static void Gather(std::vector<OccluderBox>& into);

 private:
  // The boxes in the world as last placed, and what they were placed from.
  mutable std::vector<OccluderBox> placedFrom_, world_;
  mutable unsigned long placedVersion_ = ~0ul;
};

// The scene's flat ground (a town's grass, see GroundRect): the sky is then drawn only where lines
// of sight can miss it. It must be drawn, opaque and whole, wherever it is in view while this
// component is active and enabled; in the world, its own object's place aside.
class SolidGround : public Component {
  BUSGAME_COMPONENT(SolidGround)
 public:
  SolidGround();
  SolidGround(const SolidGround& o);
  SolidGround& operator=(const SolidGround&) = delete;
  ~SolidGround() override;

  GroundRect ground;

  // The active ones' grounds.
  static void Gather(std::vector<GroundRect>& into);
};

}  // namespace engine
