#include "engine/render/Occluders.h"

#include <algorithm>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
std::vector<Occluders*>& Registry() {
  static std::vector<Occluders*> all;
  return all;
}
}  // namespace

Occluders::Occluders() { Registry().push_back(this); }
Occluders::Occluders(const Occluders& o) : Component(o), boxes(o.boxes) { Registry().push_back(this); }
Occluders::~Occluders() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}
const std::vector<Occluders*>& Occluders::All() { return Registry(); }

void Occluders::Gather(std::vector<OccluderBox>& into) {
  into.clear();
  for (const Occluders* o : Registry()) {
    if (!o->isActiveAndEnabled()) continue;
    // Placed again only when the object moved or the boxes changed (a town's stay put).
    const unsigned long v = o->transform()->version();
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

namespace {
std::vector<SolidGround*>& Grounds() {
  static std::vector<SolidGround*> all;
  return all;
}
}  // namespace

SolidGround::SolidGround() { Grounds().push_back(this); }
SolidGround::SolidGround(const SolidGround& o) : Component(o), ground(o.ground) { Grounds().push_back(this); }
SolidGround::~SolidGround() {
  auto& r = Grounds();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void SolidGround::Gather(std::vector<GroundRect>& into) {
  into.clear();
  for (const SolidGround* g : Grounds())
    if (g->isActiveAndEnabled()) into.push_back(g->ground);
}

}  // namespace engine
