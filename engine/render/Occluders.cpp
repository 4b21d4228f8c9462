/*
 * Live components enter a registry when built or copied and leave it when destroyed, so each
 * Gather walks them without searching the scene. It refills the caller's list from the active and
 * enabled ones. Boxes are put into world space and cached per component, while ground rectangles
 * are handed over as they stand.
 */
#include "engine/render/Occluders.h"

#include <algorithm>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"

namespace engine {

Occluders::Occluders() { Registry<Occluders>::Add(this); }
// The placement cache is not copied, so the copy places its boxes itself.
Occluders::Occluders(const Occluders& o) : Component(o), boxes(o.boxes) { Registry<Occluders>::Add(this); }
Occluders::~Occluders() { Registry<Occluders>::Remove(this); }
const std::vector<Occluders*>& Occluders::All() { return Registry<Occluders>::All(); }

void Occluders::Gather(std::vector<OccluderBox>& into) {
  into.clear();
  for (const Occluders* o : Registry<Occluders>::All()) {
    if (!o->isActiveAndEnabled()) continue;
    // Placed again only when the object moved or the boxes changed (a town's stay put).
    const unsigned long v = o->transform()->version();
    // Comparing bytes notices direct edits of the public boxes. The empty test comes first because
    // data() may then be null, which memcmp must not be given.
    const bool same = v == o->placedVersion_ && o->placedFrom_.size() == o->boxes.size() &&
                      (o->boxes.empty() ||
                       std::memcmp(o->placedFrom_.data(), o->boxes.data(), o->boxes.size() * sizeof(OccluderBox)) == 0);
    if (!same) {
      const glm::mat4 m = o->transform()->localToWorldMatrix();
      o->placedFrom_ = o->boxes;
      o->placedVersion_ = v;
      o->world_.clear();
      for (const OccluderBox& b : o->boxes) o->world_.push_back(b.Placed(m));
    }
    into.insert(into.end(), o->world_.begin(), o->world_.end());
  }
}

SolidGround::SolidGround() { Registry<SolidGround>::Add(this); }
SolidGround::SolidGround(const SolidGround& o) : Component(o), ground(o.ground) { Registry<SolidGround>::Add(this); }
SolidGround::~SolidGround() { Registry<SolidGround>::Remove(this); }

void SolidGround::Gather(std::vector<GroundRect>& into) {
  into.clear();
  for (const SolidGround* g : Registry<SolidGround>::All())
    if (g->isActiveAndEnabled()) into.push_back(g->ground);
}

}  // namespace engine
