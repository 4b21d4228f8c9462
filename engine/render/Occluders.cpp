#include "engine/render/Occluders.h"

#include <algorithm>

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
    const glm::mat4 m = o->transform()->localToWorldMatrix();
    for (const OccluderBox& b : o->boxes) into.push_back(b.Placed(m));
  }
}

}  // namespace engine
